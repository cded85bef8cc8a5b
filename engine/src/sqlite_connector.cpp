#include <sqlite3.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "sorvo/connectors.h"
#include "sorvo/detail/byte_words.h"
#include "sorvo/error.h"
#include "sorvo/strict_decimal.h"
#include "sorvo/text.h"
#include "sqlite_real.h"
#include "sqlite_table_read.h"
#include "work_pool.h"

namespace SorvoConnectors {
namespace {

constexpr char kCannotOpen[] = "Cannot open this SQLite database in read-only mode.";
constexpr char kCannotList[] = "Could not read the database tables.";
constexpr char kNoSuchTable[] = "Choose an existing SQLite table.";
constexpr char kCannotPrepare[] = "The selected table could not be read.";
constexpr char kUnreadableNumber[] = "Unreadable SQLite number.";
constexpr char kInvalidText[] = "This table contains invalid UTF-8 text.";
constexpr char kBinary[] = "Binary columns are not supported. Choose a text/numeric table.";
constexpr char kOverLimit[] = "This table exceeds the 20 MB / 100,000-row run limit.";
constexpr char kUnfinished[] = "SQLite could not finish reading the table. No output was published.";
constexpr char kNoColumnName[] = "SQLite could not name a column of the selected table.";

constexpr std::int64_t kCellCost = 16;

// Owns one connection; closes it on every exit.
class Connection {
 public:
  explicit Connection(sqlite3* db) : db_(db) {}
  Connection(Connection&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { sqlite3_close(db_); }
  sqlite3* get() const { return db_; }

 private:
  sqlite3* db_;
};

// Owns one prepared statement; finalizes it before the connection closes
// (declare it after the Connection).
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) { code_ = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt_); }
  bool ok() const { return code_ == SQLITE_OK && stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int code_ = SQLITE_ERROR;
};

// A relative location is taken against the working folder, as a file path
// always is. The absolute form also keeps SQLite from reading the text as a
// "file:" URI with options of its own.
std::string databasePath(const std::string& location) {
  // The empty path is the working folder, never a database; SQLite itself
  // would open a private temporary database for it and list no tables.
  if (location.empty()) throw SorvoError(kCannotOpen);
  std::error_code ec;
  auto absolute = std::filesystem::absolute(std::filesystem::path(location), ec);
  return ec ? location : absolute.string();
}

Connection open(const std::string& location) {
  const std::string path = databasePath(location);
  if (path.find('\0') != std::string::npos) throw SorvoError(kCannotOpen);
  sqlite3* db = nullptr;
  const int code = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  if (code != SQLITE_OK || db == nullptr) {
    if (db != nullptr) sqlite3_close(db);
    throw SorvoError(kCannotOpen);
  }
  Connection connection(db);
  sqlite3_busy_timeout(db, 2000);
  // Best effort: the connection is read-only either way.
  sqlite3_exec(db, "PRAGMA query_only=ON; PRAGMA trusted_schema=OFF;", nullptr, nullptr, nullptr);
  return connection;
}

// A C string as text, ill-formed UTF-8 sequences replaced by U+FFFD.
std::string lossyText(const char* cString) {
  const std::string_view bytes(cString);
  if (SorvoText::isValidUTF8(bytes)) return std::string(bytes);
  UErrorCode status = U_ZERO_ERROR;
  int32_t length16 = 0;
  std::vector<UChar> utf16(bytes.size() + 1);
  u_strFromUTF8WithSub(utf16.data(), static_cast<int32_t>(utf16.size()), &length16, bytes.data(),
                       static_cast<int32_t>(bytes.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return std::string();
  std::string out(static_cast<std::size_t>(length16) * 3, '\0');
  int32_t length8 = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &length8, utf16.data(), length16, &status);
  if (U_FAILURE(status)) return std::string();
  out.resize(static_cast<std::size_t>(length8));
  return out;
}

// "SELECT * FROM "<name, quotes doubled>" LIMIT 100001": the name always
// stands as one quoted identifier.
std::string selectStatement(std::string_view table) {
  std::string sql = "SELECT * FROM \"";
  for (char c : table) {
    sql += c;
    if (c == '"') sql += '"';
  }
  sql += "\" LIMIT 100001";
  return sql;
}

// The first row's value of a one-value statement, or nothing when SQLite
// cannot answer it.
std::optional<std::string> pragmaValue(sqlite3* db, const char* sql) {
  Statement stmt(db, sql);
  if (!stmt.ok() || sqlite3_step(stmt.get()) != SQLITE_ROW) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

// SQLite reads the missing pages of a file cut short as zeros and reports
// no error, which would publish rows of empty cells. The header's page
// count times the page size says how long the file must be; a WAL database
// may keep newer pages in its -wal file, so only other modes are checked.
// A question SQLite cannot answer is left to the read itself.
// Returns the journal mode as SQLite names it, or nothing when it cannot
// say.
std::optional<std::string> refuseTruncated(sqlite3* db, const std::string& path) {
  auto journal = pragmaValue(db, "PRAGMA journal_mode");
  if (!journal || *journal == "wal") return journal;
  const auto pageCount = pragmaValue(db, "PRAGMA page_count");
  const auto pageSize = pragmaValue(db, "PRAGMA page_size");
  if (!pageCount || !pageSize) return journal;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return journal;
  if (static_cast<long double>(size) < std::stold(*pageCount) * std::stold(*pageSize)) throw SorvoError(kUnfinished);
  return journal;
}

// ASCII is valid UTF-8, and most stored text is ASCII: a few word loads
// settle it without a call.
inline bool isASCII(std::string_view text) {
  const char* p = text.data();
  const std::size_t n = text.size();
  std::uint64_t bits = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) bits |= SorvoByteWords::load<std::uint64_t>(p + i);
  std::uint64_t tail = 0, unused = 0;
  SorvoByteWords::gather(p + i, n - i, tail, unused);
  return ((bits | tail) & 0x8080808080808080ull) == 0;
}

// `textIsDirect`: SQLite hands TEXT values over as stored (a UTF-8
// database), so looking at a value costs no copy. The cell is read through
// its sqlite3_value: each sqlite3_column_* call looks the column up and
// checks the statement again, which cost more than the conversions.
SorvoCell readCell(sqlite3_value* value, std::int64_t& counted, bool textIsDirect) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
      return SorvoCell::number(Decimal::fromInt(sqlite3_value_int64(value)));
    case SQLITE_FLOAT: {
      if (const auto real = SorvoSQLiteReal::shortDecimal(sqlite3_value_double(value))) return SorvoCell::number(*real);
      const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
      if (text == nullptr) throw SorvoError(kUnreadableNumber);
      return SorvoCell::number(SorvoRules::decimal(text));
    }
    case SQLITE_TEXT: {
      const int length = sqlite3_value_bytes(value);
      counted += length;
      // Past the byte limit the row can only fail, at its end, unless a cell
      // of it fails first; the value is still checked where SQLite shows it
      // without a copy, but it is never copied into a cell.
      const bool overLimit = counted > static_cast<std::int64_t>(SorvoTable::byteLimit);
      if (overLimit && !textIsDirect) return SorvoCell::null();
      const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
      // SQLite gives an empty TEXT value as "", so no text at all means it
      // could not supply the value; an empty cell would misstate it.
      if (text == nullptr) throw SorvoError(kInvalidText);
      const std::string_view bytes(text, static_cast<std::size_t>(length));
      if (!isASCII(bytes) && !SorvoText::isValidUTF8(bytes)) throw SorvoError(kInvalidText);
      if (overLimit) return SorvoCell::null();
      return SorvoCell::text(bytes);
    }
    case SQLITE_NULL:
      return SorvoCell::null();
    default:  // SQLITE_BLOB or a storage class this connector does not know
      throw SorvoError(kBinary);
  }
}

// What every read of one table shares.
struct Shape {
  const std::string& path;   // absolute
  const std::string& table;  // as SQLite listed it
  const std::vector<std::string>& columns;
  bool textIsDirect;
};

// Fills `row` with the current row of `stmt`, counting its bytes into
// `counted`.
void readRow(sqlite3_stmt* stmt, const Shape& shape, std::int64_t& counted, SorvoRow& row) {
  const auto columnCount = static_cast<int>(shape.columns.size());
  row.reserve(static_cast<std::size_t>(columnCount));
  for (int i = 0; i < columnCount; ++i) {
    row.push_back(readCell(sqlite3_column_value(stmt, i), counted, shape.textIsDirect));
    counted += kCellCost;
  }
}

// All rows of `stmt`, on this one connection. Of several faults the first
// met in row order gives the message, and the limits are met where they
// are crossed.
std::vector<SorvoRow> readWhole(sqlite3_stmt* stmt, const Shape& shape, const std::stop_token& stop) {
  // Reserved for the most rows a read can hold: the untouched part of the
  // block costs address space only, and the rows are never moved to a
  // larger block as the table grows.
  std::vector<SorvoRow> rows;
  rows.reserve(SorvoTable::rowLimit + 1);
  std::int64_t counted = 0;
  int code = sqlite3_step(stmt);
  while (code == SQLITE_ROW) {
    sorvo_check_cancel(stop);  // checkpoint: every fetched row
    SorvoRow row;
    readRow(stmt, shape, counted, row);
    const bool overRows = rows.size() >= SorvoTable::rowLimit;
    rows.push_back(std::move(row));
    if (overRows || counted > static_cast<std::int64_t>(SorvoTable::byteLimit)) throw SorvoError(kOverLimit);
    code = sqlite3_step(stmt);
  }
  if (code != SQLITE_DONE) throw SorvoError(kUnfinished);
  return rows;
}

// ---- Reading a large table in rowid ranges on several connections ----
//
// Further connections read the ranges, each taking ranges until none is
// left, while the first connection holds a read transaction, and only in a
// rollback-journal database: there, while any connection holds its shared
// lock, no writer can take the exclusive lock it needs to change the file,
// and the other connections of this process share that lock instead of
// taking one, so every range sees the bytes the first connection saw. (In
// a WAL database each connection would pick its own snapshot.) Each
// connection must also have opened that same file, not one renamed over
// its path meanwhile: each connection must name the same file as the first
// once every link in the path is followed, and SQLite's moved-file check,
// asked of each connection after its last range and of the first one after
// all ended, shows a file replaced or removed since any of them opened it.
//
// The ranges cover the table in rowid order, which is the order of a whole
// read only when SQLite walks the table's own b-tree forward; a covering
// index or any other plan keeps the read on one connection. Whenever a
// range fails or the limits are crossed, the split result is dropped and
// the table read again on the first connection, in the same transaction,
// which alone decides the message.

bool splitWorthIt(const std::string& path, const SorvoSQLiteRead::Split& split) {
  if (SorvoPool::width() < 2) return false;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return !ec && size >= split.minFileBytes;
}

bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// A name SQLite reads as the rowid of the table: one no column is called
// (a column of that name, in any letter case, would stand for it instead),
// or nothing.
const char* rowidName(const std::vector<std::string>& columns) {
  for (const char* name : {"_rowid_", "rowid", "oid"}) {
    bool taken = false;
    for (const auto& column : columns) taken = taken || equalsIgnoringASCIICase(column, name);
    if (!taken) return name;
  }
  return nullptr;
}

std::string quotedName(std::string_view table) {
  std::string quoted = "\"";
  for (char c : table) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + '"';
}

// Whether SQLite runs `sql` as one forward walk of the b-tree rooted at
// `rootPage` and nothing else, judged from its program.
bool walksTableForward(sqlite3* db, const std::string& sql, std::int64_t rootPage) {
  Statement program(db, "EXPLAIN " + sql);
  if (!program.ok()) return false;
  int opens = 0;
  int code = SQLITE_ROW;
  while ((code = sqlite3_step(program.get())) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(program.get(), 1));
    if (text == nullptr) return false;
    const std::string_view opcode(text);
    if (opcode == "OpenRead") {
      // p2 the root page, p3 the database (0: main), p5 flags (none: p2 is
      // a page number, not a register).
      if (sqlite3_column_int64(program.get(), 3) != rootPage || sqlite3_column_int64(program.get(), 4) != 0 ||
          sqlite3_column_int64(program.get(), 6) != 0)
        return false;
      ++opens;
    } else if (opcode.starts_with("Open") || opcode == "ReopenIdx" || opcode.starts_with("Sorter") ||
               opcode.starts_with("VOpen") || opcode == "Prev" || opcode == "Last") {
      return false;
    }
  }
  return code == SQLITE_DONE && opens == 1;
}

bool fileMoved(sqlite3* db) {
  int moved = 1;
  return sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved != 0;
}

// The bytes and rows all ranges have counted so far. Each range adds its
// counts now and then, so a range stops soon after the whole read crossed a
// limit, having held at most a little more than the limit between them.
struct Budget {
  std::atomic<std::int64_t> bytes{0};
  std::atomic<std::size_t> rows{0};
  std::atomic<bool> dropped{false};  // a range failed, crossed a limit or saw its file moved
};

constexpr std::int64_t kSyncBytes = 256 * 1024;
constexpr std::size_t kSyncRows = 1024;
constexpr std::size_t kRangesPerThread = 4;

// Rowid ranges of equal width from `first` to `last`, counted in unsigned
// arithmetic, which spans the whole signed range without overflow.
struct Ranges {
  std::int64_t first = 0;
  std::int64_t last = 0;
  std::size_t count = 0;
  std::uint64_t step = 0;

  std::int64_t from(std::size_t k) const {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(first) + step * k);
  }
  std::int64_t to(std::size_t k) const { return k + 1 == count ? last : static_cast<std::int64_t>(
                                                                              static_cast<std::uint64_t>(from(k + 1)) - 1); }
};

// Reads ranges, taking the next one not yet taken until none is left, on a
// connection of its own: range k's rows go to parts[k]. Leaves parts
// incomplete once the budget is dropped.
void readRanges(const Shape& shape, std::string_view fileName, const std::string& sql, const Ranges& ranges,
                std::atomic<std::size_t>& next, Budget& budget, std::vector<std::vector<SorvoRow>>& parts,
                const std::stop_token& stop) {
  Connection db = open(shape.path);
  // SQLite names the file it opened with every link in the path followed;
  // a link pointed elsewhere since the first connection opened shows here.
  const char* opened = sqlite3_db_filename(db.get(), "main");
  if (opened == nullptr || std::string_view(opened) != fileName) throw SorvoError(kUnfinished);
  sqlite3_exec(db.get(), "PRAGMA cache_size=16", nullptr, nullptr, nullptr);
  // One read transaction for all its ranges, begun while the first
  // connection's is open.
  if (sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) throw SorvoError(kUnfinished);
  Statement stmt(db.get(), sql);
  if (!stmt.ok() || sqlite3_column_count(stmt.get()) != static_cast<int>(shape.columns.size()))
    throw SorvoError(kCannotPrepare);

  // `counted` is this connection's view of the whole read's count: the
  // shared total at its last sync plus what it counted since.
  std::int64_t counted = budget.bytes.load(std::memory_order_relaxed);
  std::int64_t synced = counted;
  std::size_t unsyncedRows = 0;
  const auto sync = [&] {
    const std::int64_t own = counted - synced;
    counted = budget.bytes.fetch_add(own, std::memory_order_relaxed) + own;
    synced = counted;
    const std::size_t total = budget.rows.fetch_add(unsyncedRows, std::memory_order_relaxed) + unsyncedRows;
    unsyncedRows = 0;
    if (counted > static_cast<std::int64_t>(SorvoTable::byteLimit) || total > SorvoTable::rowLimit)
      budget.dropped.store(true, std::memory_order_relaxed);
  };
  for (std::size_t k = next++; k < ranges.count; k = next++) {
    sqlite3_reset(stmt.get());
    sqlite3_bind_int64(stmt.get(), 1, ranges.from(k));
    sqlite3_bind_int64(stmt.get(), 2, ranges.to(k));
    // Distinct rowids: no more rows than the range is wide.
    const auto width = static_cast<std::uint64_t>(ranges.to(k)) - static_cast<std::uint64_t>(ranges.from(k));
    parts[k].reserve(static_cast<std::size_t>(std::min<std::uint64_t>(width, SorvoTable::rowLimit) + 1));
    int code = sqlite3_step(stmt.get());
    while (code == SQLITE_ROW) {
      sorvo_check_cancel(stop);  // checkpoint: every fetched row
      if (budget.dropped.load(std::memory_order_relaxed)) return;
      SorvoRow row;
      readRow(stmt.get(), shape, counted, row);
      parts[k].push_back(std::move(row));
      if (++unsyncedRows >= kSyncRows || counted - synced >= kSyncBytes ||
          counted > static_cast<std::int64_t>(SorvoTable::byteLimit))
        sync();
      code = sqlite3_step(stmt.get());
    }
    if (code != SQLITE_DONE) throw SorvoError(kUnfinished);
  }
  sync();
  if (fileMoved(db.get())) budget.dropped.store(true, std::memory_order_relaxed);
}

// The table read in rowid ranges on several connections, or nothing when
// it cannot be read that way with certainty (see above). Leaves `db` in a
// read transaction for the read on one connection that then follows.
std::optional<std::vector<SorvoRow>> readSplit(sqlite3* db, const Shape& shape,
                                               const SorvoSQLiteRead::Split& split, const std::stop_token& stop) {
  const char* rowid = rowidName(shape.columns);
  if (rowid == nullptr) return std::nullopt;
  const std::string table = quotedName(shape.table);
  if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return std::nullopt;
  // The first read of the transaction: from here on it holds the shared
  // lock. A virtual table has no b-tree of its own (root page 0).
  std::int64_t rootPage = 0;
  {
    Statement root(db, "SELECT rootpage FROM sqlite_master WHERE type='table' AND name=?1");
    if (!root.ok()) return std::nullopt;
    sqlite3_bind_text(root.get(), 1, shape.table.data(), static_cast<int>(shape.table.size()), SQLITE_STATIC);
    if (sqlite3_step(root.get()) != SQLITE_ROW || sqlite3_column_type(root.get(), 0) != SQLITE_INTEGER) return std::nullopt;
    rootPage = sqlite3_column_int64(root.get(), 0);
  }
  if (rootPage < 1) return std::nullopt;
  // Asked inside the transaction, so it is the mode the read runs in.
  if (pragmaValue(db, "PRAGMA journal_mode").value_or("wal") == "wal") return std::nullopt;
  std::int64_t first = 0, last = 0;
  {
    // Two subqueries: SQLite finds a lone min() or max() of the rowid at
    // one end of the b-tree, but both in one query by a full scan.
    Statement bounds(db, std::string("SELECT (SELECT min(") + rowid + ") FROM " + table + "), (SELECT max(" + rowid +
                             ") FROM " + table + ")");
    if (!bounds.ok() || sqlite3_step(bounds.get()) != SQLITE_ROW ||
        sqlite3_column_type(bounds.get(), 0) != SQLITE_INTEGER || sqlite3_column_type(bounds.get(), 1) != SQLITE_INTEGER)
      return std::nullopt;
    first = sqlite3_column_int64(bounds.get(), 0);
    last = sqlite3_column_int64(bounds.get(), 1);
  }
  const std::string rangeSql = "SELECT * FROM " + table + " WHERE " + rowid + " >= ?1 AND " + rowid +
                               " <= ?2 LIMIT " + std::to_string(SorvoTable::rowLimit + 1);
  if (!walksTableForward(db, selectStatement(shape.table), rootPage) || !walksTableForward(db, rangeSql, rootPage))
    return std::nullopt;

  // A few ranges for each connection, so that one that runs late (its
  // thread descheduled, its pages slower to come) leaves the others more
  // ranges to take instead of being waited for.
  const std::uint64_t span = static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(first);
  const std::uint64_t most = span / static_cast<std::uint64_t>(std::max<std::int64_t>(split.minRowsPerRange, 1));
  const std::size_t threads = SorvoPool::width();
  Ranges ranges;
  ranges.first = first;
  ranges.last = last;
  ranges.count = static_cast<std::size_t>(std::min<std::uint64_t>(most, kRangesPerThread * threads));
  if (ranges.count < 2) return std::nullopt;
  ranges.step = span / ranges.count;

  const char* opened = sqlite3_db_filename(db, "main");
  if (opened == nullptr || *opened == '\0') return std::nullopt;
  const std::string fileName(opened);
  Budget budget;
  std::atomic<std::size_t> next{0};
  std::vector<std::vector<SorvoRow>> parts(ranges.count);
  SorvoPool::run(std::min(threads, ranges.count), [&](std::size_t) {
    try {
      readRanges(shape, fileName, rangeSql, ranges, next, budget, parts, stop);
    } catch (const SorvoError&) {
      budget.dropped.store(true, std::memory_order_relaxed);
    }
  });
  if (budget.dropped.load() || fileMoved(db)) return std::nullopt;

  std::size_t total = 0;
  for (const auto& part : parts) total += part.size();
  std::vector<SorvoRow> rows;
  rows.reserve(total);
  for (auto& part : parts) {
    for (auto& row : part) rows.push_back(std::move(row));
    part = {};
  }
  return rows;
}

}  // namespace

std::vector<std::string> sqliteTables(const std::string& path) {
  Connection db = open(path);
  Statement stmt(db.get(),
                 "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
  if (!stmt.ok()) throw SorvoError(kCannotList);
  std::vector<std::string> names;
  int code = SQLITE_ROW;
  while ((code = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
    if (name != nullptr) names.push_back(lossyText(name));
  }
  // A listing cut short (a lock held past the busy timeout, a damaged file)
  // is not the list of tables; reporting it as one would misname the fault.
  if (code != SQLITE_DONE) throw SorvoError(kCannotList);
  return names;
}

SorvoTable sqliteRead(const SorvoSource& source, std::stop_token stop) {
  return SorvoSQLiteRead::read(source, stop, SorvoSQLiteRead::Split{});
}

}  // namespace SorvoConnectors

namespace SorvoSQLiteRead {

using namespace SorvoConnectors;

SorvoTable read(const SorvoSource& source, std::stop_token stop, const Split& split) {
  const std::vector<std::string> tables = sqliteTables(source.location);
  // The name spelled byte for byte wins: two listed names may be
  // canonically equal (one precomposed, one decomposed) and still be two
  // tables. Otherwise the first name equal as text stands for the choice.
  const std::string* chosen = nullptr;
  for (const auto& name : tables) {
    if (name == source.table) {
      chosen = &name;
      break;
    }
    if (chosen == nullptr && SorvoText::equal(name, source.table)) chosen = &name;
  }
  if (chosen == nullptr) throw SorvoError(kNoSuchTable);

  Connection db = open(source.location);
  const std::string path = databasePath(source.location);
  const auto journal = refuseTruncated(db.get(), path);
  const bool textIsDirect = pragmaValue(db.get(), "PRAGMA encoding").value_or("") == "UTF-8";
  // A table scan visits each page once and keeps only its path from the
  // root pinned, so a few pages of cache serve it as well as SQLite's
  // default 2 MB, which a fresh process would pay to fault in. Best effort:
  // the read is the same either way.
  sqlite3_exec(db.get(), "PRAGMA cache_size=16", nullptr, nullptr, nullptr);
  // The statement names the table as SQLite listed it, never the caller's
  // text, so only a listed table can be read.
  Statement stmt(db.get(), selectStatement(*chosen));
  if (!stmt.ok()) throw SorvoError(kCannotPrepare);

  const int columnCount = sqlite3_column_count(stmt.get());
  std::vector<std::string> columns;
  columns.reserve(static_cast<std::size_t>(columnCount));
  for (int i = 0; i < columnCount; ++i) {
    const char* name = sqlite3_column_name(stmt.get(), i);
    if (name == nullptr) throw SorvoError(kNoColumnName);
    columns.push_back(lossyText(name));
  }

  const Shape shape{path, *chosen, columns, textIsDirect};
  if (journal && *journal != "wal" && splitWorthIt(path, split)) {
    if (auto rows = readSplit(db.get(), shape, split, stop)) return SorvoTable(std::move(columns), std::move(*rows));
  }
  return SorvoTable(std::move(columns), readWhole(stmt.get(), shape, stop));
}

}  // namespace SorvoSQLiteRead

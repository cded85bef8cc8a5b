#include <sqlite3.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "sorvo/connectors.h"
#include "sorvo/error.h"
#include "sorvo/strict_decimal.h"
#include "sorvo/text.h"
#include "sqlite_real.h"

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
void refuseTruncated(sqlite3* db, const std::string& path) {
  const auto journal = pragmaValue(db, "PRAGMA journal_mode");
  if (!journal || *journal == "wal") return;
  const auto pageCount = pragmaValue(db, "PRAGMA page_count");
  const auto pageSize = pragmaValue(db, "PRAGMA page_size");
  if (!pageCount || !pageSize) return;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return;
  if (static_cast<long double>(size) < std::stold(*pageCount) * std::stold(*pageSize)) throw SorvoError(kUnfinished);
}

// `textIsDirect`: SQLite hands TEXT values over as stored (a UTF-8
// database), so looking at a value costs no copy.
SorvoCell readCell(sqlite3_stmt* stmt, int column, std::int64_t& counted, bool textIsDirect) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
      return SorvoCell::number(Decimal::fromInt(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT: {
      if (const auto value = SorvoSQLiteReal::shortDecimal(sqlite3_column_double(stmt, column)))
        return SorvoCell::number(*value);
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      if (text == nullptr) throw SorvoError(kUnreadableNumber);
      return SorvoCell::number(SorvoRules::decimal(text));
    }
    case SQLITE_TEXT: {
      const int length = sqlite3_column_bytes(stmt, column);
      counted += length;
      // Past the byte limit the row can only fail, at its end, unless a cell
      // of it fails first; the value is still checked where SQLite shows it
      // without a copy, but it is never copied into a cell.
      const bool overLimit = counted > static_cast<std::int64_t>(SorvoTable::byteLimit);
      if (overLimit && !textIsDirect) return SorvoCell::null();
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      // SQLite gives an empty TEXT value as "", so no text at all means it
      // could not supply the value; an empty cell would misstate it.
      if (text == nullptr) throw SorvoError(kInvalidText);
      const std::string_view bytes(text, static_cast<std::size_t>(length));
      if (!SorvoText::isValidUTF8(bytes)) throw SorvoError(kInvalidText);
      if (overLimit) return SorvoCell::null();
      return SorvoCell::text(bytes);
    }
    case SQLITE_NULL:
      return SorvoCell::null();
    default:  // SQLITE_BLOB or a storage class this connector does not know
      throw SorvoError(kBinary);
  }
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
  refuseTruncated(db.get(), databasePath(source.location));
  const bool textIsDirect = pragmaValue(db.get(), "PRAGMA encoding").value_or("") == "UTF-8";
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

  std::vector<SorvoRow> rows;
  std::int64_t counted = 0;
  int code = sqlite3_step(stmt.get());
  while (code == SQLITE_ROW) {
    sorvo_check_cancel(stop);  // checkpoint: every fetched row
    SorvoRow row;
    row.reserve(static_cast<std::size_t>(columnCount));
    for (int i = 0; i < columnCount; ++i) {
      row.push_back(readCell(stmt.get(), i, counted, textIsDirect));
      counted += kCellCost;
    }
    const bool overRows = rows.size() >= SorvoTable::rowLimit;
    rows.push_back(std::move(row));
    if (overRows || counted > static_cast<std::int64_t>(SorvoTable::byteLimit)) throw SorvoError(kOverLimit);
    code = sqlite3_step(stmt.get());
  }
  if (code != SQLITE_DONE) throw SorvoError(kUnfinished);
  return SorvoTable(std::move(columns), std::move(rows));
}

}  // namespace SorvoConnectors

/*
 * Exercises the SQLite source against real database files: listing tables, turning values into
 * cells, the row and byte limits, cancellation and the messages of failed reads. Tests build a
 * database through a writable connection in an inner block, which closes it before the connector
 * reads the file; the lock test keeps it open on purpose. Larger tables are read twice, once on
 * one connection and once split into rowid ranges, and both results must agree. The last test
 * stands apart and compares the fast conversion of reals with SQLite's own text.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iterator>
#include <limits>
#include <ostream>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "sorvo/connectors.h"
#include "sorvo/error.h"
#include "sorvo/strict_decimal.h"
#include "sqlite_real.h"
#include "sqlite_table_read.h"
#include "support/connector_error_text.h"
#include "support/connector_temp_folder.h"

namespace {

// Messages are compared word for word, so a change of wording in the connector has to be made here
// as well.
constexpr char kNoSuchTable[] = "Choose an existing SQLite table.";
constexpr char kOverLimit[] = "This table exceeds the 20 MB / 100,000-row run limit.";

// A writable connection for building test databases.
class TestDatabase {
 public:
  explicit TestDatabase(const std::filesystem::path& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
      throw std::runtime_error("cannot create test database");
  }
  // The destructor closes the handle, so a copy would close it a second time.
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;
  // sqlite3_close refuses while a statement is still open; exec and insertText both finish theirs
  // before returning.
  ~TestDatabase() { sqlite3_close(db_); }

  // Runs several statements separated by semicolons and stops at the first that fails. Unless the
  // text opens a transaction, each statement commits on its own.
  void exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      // The message belongs to SQLite and must be released with sqlite3_free, so it is copied
      // before the throw.
      const std::string text = error ? error : "?";
      sqlite3_free(error);
      throw std::runtime_error(text + " in " + sql);
    }
  }
  // Inserts one TEXT value with exactly these bytes (zero bytes and
  // ill-formed UTF-8 included).
  void insertText(const std::string& table, const std::string& bytes) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db_, ("INSERT INTO " + table + " VALUES (?)").c_str(), -1, &stmt, nullptr);
    // The explicit length lets a zero byte count as part of the value instead of ending it. The
    // table must have exactly one column, and its name goes into the SQL unquoted.
    sqlite3_bind_text(stmt, 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    const int code = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (code != SQLITE_DONE) throw std::runtime_error("insert failed");
  }

 private:
  sqlite3* db_ = nullptr;
};

SorvoSource sqliteSource(const std::filesystem::path& path, std::string table) {
  SorvoSource s;
  s.kind = SorvoSourceKind::sqlite;
  s.location = path.string();
  s.table = std::move(table);
  s.format = SorvoFormat::json;  // ignored for this kind
  return s;
}

// Reads through the public entry point, as opposed to outcomeOf, which picks the split itself.
SorvoTable readTable(const std::filesystem::path& path, const std::string& table) {
  return SorvoConnectors::read(sqliteSource(path, table), std::nullopt);
}

// A read on one connection, and a read that splits every table it can into
// as many rowid ranges as there are threads, however few its rows.
constexpr SorvoSQLiteRead::Split kOneConnection{std::numeric_limits<std::uintmax_t>::max(), 1};
constexpr SorvoSQLiteRead::Split kEverySplit{0, 1};

// A read's result as plain text, so that two reads compare byte for byte
// (cells compare texts by canonical equivalence) and a difference prints.
struct Outcome {
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;  // kind, then the display text
  // Empty when the read succeeded.
  std::string error;
  friend bool operator==(const Outcome&, const Outcome&) = default;
  friend void PrintTo(const Outcome& o, std::ostream* out) {
    *out << o.rows.size() << " rows, error \"" << o.error << "\"";
    // An empty table, or a first row without cells, has no first cell to print.
    if (!o.rows.empty() && !o.rows.front().empty()) *out << ", first cell " << o.rows.front().front();
  }
};

// Turns a SorvoError into data, so failing reads compare like successful ones. Columns and rows
// are filled after the read has returned, so a failed read leaves both empty. Exceptions of other
// types go on to the test.
Outcome outcomeOf(const std::filesystem::path& path, const std::string& table, const SorvoSQLiteRead::Split& split,
                  std::stop_token stop = {}) {
  Outcome out;
  try {
    const SorvoTable t = SorvoSQLiteRead::read(sqliteSource(path, table), stop, split);
    out.columns = t.columns;
    for (const auto& row : t.rows) {
      auto& cells = out.rows.emplace_back();
      // The kind in front keeps the number 1 apart from the text "1", which display alike.
      for (const auto& cell : row) cells.push_back(std::string(cell.kindText()) + ":" + cell.display());
    }
  } catch (const SorvoError& e) {
    out.error = e.message();
  }
  return out;
}

std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SqliteConnectorTest : public ::testing::Test {
 protected:
  // Must stay declared before db_, whose path is built from it; members are initialised in order
  // of declaration. The database file itself does not exist until a test opens it for writing.
  ConnectorTempFolder folder_;
  std::filesystem::path db_ = folder_ / "data.db";
};

// Byte order puts "Zed" before "a", since capitals have lower byte values. A name that starts with
// "sqlite" in any case and has at least one more character is left out, while "sqlite" alone is an
// ordinary table.
TEST_F(SqliteConnectorTest, ListsUserTablesInByteOrderWithoutViewsOrSqlitePrefixedNames) {
  {
    TestDatabase db(db_);
    db.exec(
        "CREATE TABLE b(x); CREATE TABLE a(x); CREATE TABLE Zed(x); CREATE TABLE sqlite(x);"
        "CREATE TABLE SQLiteNotes(x); CREATE TABLE sqlitex(x); CREATE TABLE auto(id INTEGER PRIMARY KEY AUTOINCREMENT);"
        "INSERT INTO auto DEFAULT VALUES; CREATE VIEW v AS SELECT * FROM a; CREATE INDEX ia ON a(x);"
        "CREATE TRIGGER tr AFTER INSERT ON a BEGIN SELECT 1; END;");
  }
  EXPECT_EQ(SorvoConnectors::sqliteTables(db_.string()),
            (std::vector<std::string>{"Zed", "a", "auto", "b", "sqlite"}));
  // Reading goes by the same rule as listing: tables left out, a view, an index and the empty name
  // all get the message of a table that does not exist. sqlite_sequence does exist here, created
  // by the AUTOINCREMENT column.
  for (const char* unlisted : {"SQLiteNotes", "sqlitex", "sqlite_sequence", "v", "ia", ""}) {
    SCOPED_TRACE(unlisted);
    EXPECT_EQ(errorOf([&] { readTable(db_, unlisted); }), kNoSuchTable);
  }
  EXPECT_EQ(readTable(db_, "sqlite").columns, std::vector<std::string>{"x"});
}

// The two messages mark two stages. A missing file or a folder fails at opening; a text file
// opens, because SQLite looks at the header only when it first reads, and then fails at listing. A
// file of zero bytes is a valid database without tables.
TEST_F(SqliteConnectorTest, FilesThatAreNotReadableDatabasesFail) {
  const auto text = folder_.write("notes.txt", "this is not a database, only some text that is long enough\n");
  const auto empty = folder_.write("empty.db", "");
  EXPECT_EQ(errorOf([&] { SorvoConnectors::sqliteTables((folder_ / "missing.db").string()); }),
            "Cannot open this SQLite database in read-only mode.");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "missing.db")) << "a read-only open created the file";
  // The empty path names the working folder, which no database is.
  for (const std::string& folder : {std::string(), folder_.path().string()}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(errorOf([&] { SorvoConnectors::sqliteTables(folder); }),
              "Cannot open this SQLite database in read-only mode.");
  }
  EXPECT_EQ(errorOf([&] { SorvoConnectors::sqliteTables(text.string()); }), "Could not read the database tables.");
  EXPECT_EQ(errorOf([&] { readTable(text, "t"); }), "Could not read the database tables.");
  EXPECT_TRUE(SorvoConnectors::sqliteTables(empty.string()).empty());
  EXPECT_EQ(errorOf([&] { readTable(empty, "t"); }), kNoSuchTable);
}

TEST_F(SqliteConnectorTest, LocationIsAlwaysAFilePathNeverAUri) {
  {
    TestDatabase db(db_);
    db.exec("CREATE TABLE t(x);");
  }
  // The working folder is shared by the whole process, so both results are collected first and the
  // folder is restored before anything is checked.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder_.path());
  // As a path this names a file that does not exist; read as a URI it would
  // open data.db (or, with options, something else entirely).
  const std::string uriMessage = errorOf([] { SorvoConnectors::sqliteTables("file:data.db?mode=ro"); });
  const std::vector<std::string> relative = SorvoConnectors::sqliteTables("data.db");
  std::filesystem::current_path(previous);
  EXPECT_EQ(uriMessage, "Cannot open this SQLite database in read-only mode.");
  // The relative path proves that the working folder was in effect, so the failure above is due to
  // the name and not to the place.
  EXPECT_EQ(relative, std::vector<std::string>{"t"});
}

TEST_F(SqliteConnectorTest, ListingOfALockedDatabaseFailsInsteadOfLookingEmpty) {
  // Stays open through the test, because its transaction holds the lock that the listing has to
  // run into.
  TestDatabase db(db_);
  // Committed before the lock is taken, so the file does have a table and an empty list would be a
  // wrong answer.
  db.exec("CREATE TABLE t(x); INSERT INTO t VALUES (1);");
  db.exec("BEGIN EXCLUSIVE; INSERT INTO t VALUES (2);");
  EXPECT_EQ(errorOf([&] { SorvoConnectors::sqliteTables(db_.string()); }), "Could not read the database tables.");
  db.exec("ROLLBACK;");
}

// Columns keep the order of their declaration; v, b, a would come out reversed if they were
// sorted. The first integer is the lowest a signed 64-bit value can hold, and 1e20 has to arrive
// as all its 21 digits.
TEST_F(SqliteConnectorTest, EachStorageClassBecomesItsCell) {
  {
    TestDatabase db(db_);
    db.exec(
        "CREATE TABLE t(v, b, a);"
        "INSERT INTO t VALUES (-9223372036854775808, 2.5, 'plain');"
        "INSERT INTO t VALUES (0, 1e20, '');"
        "INSERT INTO t VALUES (NULL, -0.125, 'Grüße ✓');");
    db.exec("CREATE TABLE z(s)");
    db.insertText("z", std::string("a\0b", 3));
  }
  const SorvoTable t = readTable(db_, "t");
  EXPECT_EQ(t.columns, (std::vector<std::string>{"v", "b", "a"}));
  // Dereferences the parse result unchecked, so it takes only literals known to parse.
  const auto number = [](const char* text) { return SorvoCell::number(*Decimal::parse(text)); };
  const std::vector<SorvoRow> expected = {
      {number("-9223372036854775808"), number("2.5"), SorvoCell::text("plain")},
      {number("0"), number("100000000000000000000"), SorvoCell::text("")},
      {SorvoCell::null(), number("-0.125"), SorvoCell::text("Grüße ✓")},
  };
  EXPECT_EQ(t.rows, expected);

  const SorvoTable z = readTable(db_, "z");
  ASSERT_EQ(z.rows.size(), 1u);
  // The length is given because a view made from the bare literal would end at the zero byte and
  // compare only "a".
  EXPECT_EQ(z.rows[0][0].textValue(), std::string_view("a\0b", 3));
}

// In blobs and bad the first row is good and the second is not, so the failure comes after a row
// has been read and must still fail the whole table.
TEST_F(SqliteConnectorTest, UnreadableValuesFailTheWholeRead) {
  {
    TestDatabase db(db_);
    db.exec(
        "CREATE TABLE blobs(a, b); INSERT INTO blobs VALUES ('fine', 1); INSERT INTO blobs VALUES ('x', x'00ff');"
        "CREATE TABLE inf(r); INSERT INTO inf VALUES (9e999);"
        "CREATE TABLE bad(s);");
    db.insertText("bad", "ok");
    db.insertText("bad", "\xff\xfe");
  }
  struct Case {
    const char* table;
    std::string message;
  };
  // 9e999 is too large for a double and is stored as infinity. Its expected message is taken from
  // the decimal rule itself, so this case follows that wording.
  const Case cases[] = {
      {"blobs", "Binary columns are not supported. Choose a text/numeric table."},
      {"inf", errorOf([] { SorvoRules::decimal("Inf"); })},
      {"bad", "This table contains invalid UTF-8 text."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    EXPECT_EQ(errorOf([&] { readTable(db_, c.table); }), c.message);
  }
}

// Texts are checked a word at a time first: a bad byte at any place of a
// text, whole words or the tail, must still fail the read, and a good text
// of any length read back as it is.
TEST_F(SqliteConnectorTest, InvalidUTF8IsFoundAtAnyPlaceOfAText) {
  {
    TestDatabase db(db_);
    // One transaction covers 19 good tables and 1 + 2 + ... + 19 = 190 bad ones, which spares a
    // commit for each statement.
    db.exec("BEGIN");
    // With words of eight bytes, 19 bytes make two whole words and a tail of three, so the bad
    // byte lands in the first word, a later word and the tail.
    for (std::size_t length = 1; length <= 19; ++length) {
      const std::string name = "good" + std::to_string(length);
      db.exec("CREATE TABLE " + name + "(s)");
      // Ends in a two-byte character, so this text is one byte longer than its number says and a
      // valid multi-byte sequence falls on each place the loop reaches.
      db.insertText(name, std::string(length - 1, 'a') + "\xc3\xa9");
      for (std::size_t at = 0; at < length; ++at) {
        std::string text(length, 'a');
        // 0xff occurs nowhere in well-formed UTF-8, so one such byte spoils the text at any
        // position.
        text[at] = '\xff';
        const std::string bad = "bad" + std::to_string(length) + "at" + std::to_string(at);
        db.exec("CREATE TABLE " + bad + "(s)");
        db.insertText(bad, text);
      }
    }
    db.exec("COMMIT");
  }
  for (std::size_t length = 1; length <= 19; ++length) {
    SCOPED_TRACE(length);
    const SorvoTable good = readTable(db_, "good" + std::to_string(length));
    ASSERT_EQ(good.rows.size(), 1u);
    EXPECT_EQ(good.rows[0][0].textValue(), std::string(length - 1, 'a') + "\xc3\xa9");
    for (std::size_t at = 0; at < length; ++at) {
      SCOPED_TRACE(at);
      EXPECT_EQ(errorOf([&] { readTable(db_, "bad" + std::to_string(length) + "at" + std::to_string(at)); }),
                "This table contains invalid UTF-8 text.");
    }
  }
}

TEST_F(SqliteConnectorTest, TableNameIsAlwaysOneQuotedIdentifier) {
  {
    TestDatabase db(db_);
    // Inside a quoted identifier two double quotes stand for one, so the tables are really named
    // we"ird and t"; DROP TABLE keep; --. Pasted between quotes without doubling, the second name
    // would end early and leave SQL behind it.
    db.exec(
        "CREATE TABLE \"we\"\"ird\"(x); INSERT INTO \"we\"\"ird\" VALUES ('quoted');"
        "CREATE TABLE \"t\"\"; DROP TABLE keep; --\"(x); INSERT INTO \"t\"\"; DROP TABLE keep; --\" VALUES (1);"
        "CREATE TABLE keep(x); INSERT INTO keep VALUES (7);"
        "CREATE TABLE empty(a, b);");
  }
  EXPECT_EQ(readTable(db_, "we\"ird").rows, (std::vector<SorvoRow>{{SorvoCell::text("quoted")}}));
  EXPECT_EQ(readTable(db_, "t\"; DROP TABLE keep; --").rows.size(), 1u);
  // Read after the table with SQL in its name, to show that keep still has its row.
  EXPECT_EQ(readTable(db_, "keep").rows.size(), 1u);
  // A table without rows still reports its columns.
  const SorvoTable empty = readTable(db_, "empty");
  EXPECT_EQ(empty.columns, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(empty.rows.empty());
}

TEST_F(SqliteConnectorTest, TableSpelledExactlyIsReadBeforeACanonicallyEqualOne) {
  // Both display the same word. The first stores é as the bytes c3 a9, the second as a plain e,
  // byte 65, followed by cc 81. SQLite compares names by bytes and so allows both tables side by
  // side.
  const std::string composed = "caf\u00e9", decomposed = "cafe\u0301";
  {
    TestDatabase db(db_);
    // The decomposed name sorts first in the listing.
    db.exec("CREATE TABLE \"" + composed + "\"(x); INSERT INTO \"" + composed + "\" VALUES ('composed');");
    // Since 65 is below c3, a search that took the first canonically equal name would return this
    // table for both spellings; the exact match has to be tried first.
    db.exec("CREATE TABLE \"" + decomposed + "\"(x); INSERT INTO \"" + decomposed + "\" VALUES ('decomposed');");
    db.exec("CREATE TABLE \"na\u00efve\"(x); INSERT INTO \"na\u00efve\" VALUES ('only');");
  }
  struct Case {
    std::string table;
    const char* content;
  };
  const Case cases[] = {
      {composed, "composed"},
      {decomposed, "decomposed"},
      {"nai\u0308ve", "only"},  // no exact spelling: the equal text stands for it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    EXPECT_EQ(readTable(db_, c.table).rows, (std::vector<SorvoRow>{{SorvoCell::text(c.content)}}));
  }
}

// The byte limit is 20 × 1,048,576 = 20,971,520, and a cell counts 16 on top of its text. For
// integers, 13 columns × 100,000 rows × 16 gives 20,800,000 and passes, while 14 columns give
// 22,400,000 and fail although the row count is allowed.
TEST_F(SqliteConnectorTest, RowAndCountedByteLimitsAcceptExactlyTheLimit) {
  {
    TestDatabase db(db_);
    const std::string rows100k = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) ";
    db.exec("CREATE TABLE rows100000(i); INSERT INTO rows100000 " + rows100k + "SELECT i FROM n;");
    db.exec("CREATE TABLE rows100001(i); INSERT INTO rows100001 SELECT i FROM rows100000; "
            "INSERT INTO rows100001 VALUES (0);");
    std::string cols13 = "c1", cols14, values13 = "i";
    for (int c = 2; c <= 13; ++c) cols13 += ",c" + std::to_string(c), values13 += ",i";
    cols14 = cols13 + ",c14";
    db.exec("CREATE TABLE ints13(" + cols13 + "); INSERT INTO ints13 SELECT " + values13 + " FROM rows100000;");
    db.exec("CREATE TABLE ints14(" + cols14 + "); INSERT INTO ints14 SELECT " + values13 + ",i FROM rows100000;");
    // One cell counts its text bytes plus 16.
    db.exec("CREATE TABLE bytesExact(s); INSERT INTO bytesExact SELECT substr(hex(zeroblob(10485760)), 1, 20971504);");
    // hex() doubles the length, so 10,485,760 zero bytes give 20,971,520 digits to cut from.
    // 20,971,504 digits plus 16 is exactly the limit; this table holds one digit more.
    db.exec("CREATE TABLE bytesOver(s); INSERT INTO bytesOver SELECT substr(hex(zeroblob(10485760)), 1, 20971505);");
    // 25,000,000 digits in one value, over the limit by itself.
    db.exec("CREATE TABLE huge(s); INSERT INTO huge SELECT hex(zeroblob(12500000));");
    // The row that crosses the limit is read whole: a cell failure in it,
    // the oversized value's own included, comes before the limit.
    db.exec("CREATE TABLE hugeThenBlob(s, b); INSERT INTO hugeThenBlob SELECT hex(zeroblob(12500000)), x'00';");
    db.exec("CREATE TABLE hugeInvalid(s); INSERT INTO hugeInvalid SELECT CAST(x'ff' AS TEXT) || hex(zeroblob(12500000));");
  }
  // rows decides which branch is checked; a null message stands for the limit message.
  struct Case {
    const char* table;
    std::size_t rows;     // 0: the read fails with `message`
    const char* message;  // the limit message unless given
  };
  const Case cases[] = {
      {"rows100000", 100000, nullptr},
      {"rows100001", 0, nullptr},
      {"ints13", 100000, nullptr},
      {"ints14", 0, nullptr},
      {"bytesExact", 1, nullptr},
      {"bytesOver", 0, nullptr},
      {"huge", 0, nullptr},
      {"hugeThenBlob", 0, "Binary columns are not supported. Choose a text/numeric table."},
      {"hugeInvalid", 0, "This table contains invalid UTF-8 text."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    if (c.rows > 0) {
      EXPECT_EQ(readTable(db_, c.table).rows.size(), c.rows);
    } else {
      EXPECT_EQ(errorOf([&] { readTable(db_, c.table); }), c.message ? c.message : kOverLimit);
    }
    // Read in rowid ranges, the limits hold across them alike.
    const Outcome split = outcomeOf(db_, c.table, kEverySplit);
    EXPECT_EQ(split.rows.size(), c.rows);
    EXPECT_EQ(split.error, c.rows > 0 ? "" : (c.message ? c.message : kOverLimit));
  }
}

// SQLite reads the missing pages of a cut file as zeros without an error;
// the read must fail instead of publishing rows of empty cells.
TEST_F(SqliteConnectorTest, DatabaseCutShortFailsInsteadOfReadingZeros) {
  const auto wal = folder_ / "wal.db";
  {
    TestDatabase db(db_);
    // The page size is fixed so that the file is exactly two pages, the schema in the first and
    // the rows of t in the second.
    db.exec("PRAGMA page_size=4096; CREATE TABLE t(a, b);");
    // Forty short rows fit on one page, which the size check below relies on.
    for (int i = 0; i < 40; ++i) db.exec("INSERT INTO t VALUES (" + std::to_string(i) + ", 'row of some text');");
    TestDatabase walDb(wal);
    walDb.exec("PRAGMA journal_mode=WAL; CREATE TABLE t(a); INSERT INTO t VALUES (1);");
  }
  ASSERT_EQ(std::filesystem::file_size(db_), 8192u);
  // Both files must read well while whole, the WAL one included, so that the later failure can
  // only come from the cut.
  EXPECT_EQ(readTable(db_, "t").rows.size(), 40u);
  EXPECT_EQ(readTable(wal, "t").rows.size(), 1u);

  // 4,196 keeps the first page and 100 bytes of the second. The schema is intact, so the table is
  // still found and the damage shows only when its rows are read.
  std::filesystem::resize_file(db_, 4196);
  EXPECT_EQ(errorOf([&] { readTable(db_, "t"); }),
            "SQLite could not finish reading the table. No output was published.");
}

// The stop is requested before either read begins. The table with a row throws; the empty one
// reaches no row, so nothing looks at the token and the read completes.
TEST_F(SqliteConnectorTest, StopIsObservedBeforeEachRowOnly) {
  {
    TestDatabase db(db_);
    db.exec("CREATE TABLE t(x); INSERT INTO t VALUES (1); CREATE TABLE none(x);");
  }
  std::stop_source stop;
  stop.request_stop();
  EXPECT_THROW(SorvoConnectors::sqliteRead(sqliteSource(db_, "t"), stop.get_token()), SorvoCancelled);
  EXPECT_TRUE(SorvoConnectors::sqliteRead(sqliteSource(db_, "none"), stop.get_token()).rows.empty());
}

// A large table is read in rowid ranges on several connections; whatever
// the table, that read must give what one connection reads: the same rows in
// the same order, the same cells, and for a bad table the same message, the
// first fault in row order winning.
TEST_F(SqliteConnectorTest, ReadInRowidRangesEqualsTheReadOnOneConnection) {
  const auto wal = folder_ / "wal.db";
  {
    TestDatabase db(db_);
    // Fixed seed, so a failing table can be built again.
    std::mt19937_64 random(7);
    const auto cell = [&](int column) -> std::string {
      // Mixes the kinds of value that may take different paths: null, 64-bit integers, short and
      // long reals, empty, short and long texts, text beyond ASCII, and numbers written with an
      // exponent.
      switch (random() % 9) {
        case 0: return "NULL";
        case 1: return std::to_string(static_cast<std::int64_t>(random()));
        case 2: return std::to_string(random() % 1000) + "." + std::to_string(random() % 100);  // a short real
        case 3: return "(1.0 / " + std::to_string(random() % 97 + 3) + ")";                     // a long one
        case 4: return "''";
        case 5: return "'c" + std::to_string(column) + "'";
        case 6: return "'a text of more than fourteen bytes " + std::to_string(random() % 1000) + "'";
        case 7: return "'Grüße ✓ e\u0301'";
        default: return std::to_string(random() % 100) + "e" + std::to_string(random() % 30);
      }
    };
    // Rowids from the whole signed range, inserted out of order.
    std::set<std::int64_t> rowids = {std::numeric_limits<std::int64_t>::min(), -1, 0, 1,
                                      std::numeric_limits<std::int64_t>::max()};
    while (rowids.size() < 1500) rowids.insert(static_cast<std::int64_t>(random() % 4000) - 1000);
    while (rowids.size() < 3000) rowids.insert(static_cast<std::int64_t>(random()));
    // Half of the rowids crowd between -1000 and 2999 and the rest are scattered over the 64-bit
    // range, so ranges of equal width would hold very uneven shares. The set drops duplicates and
    // sorts; the shuffled copy makes insertion order differ from rowid order.
    std::vector<std::int64_t> order(rowids.begin(), rowids.end());
    std::shuffle(order.begin(), order.end(), random);
    db.exec("BEGIN; CREATE TABLE mixed(a, b, c, d); CREATE INDEX mixedB ON mixed(b);");
    for (const std::int64_t rowid : order)
      db.exec("INSERT INTO mixed(rowid, a, b, c, d) VALUES (" + std::to_string(rowid) + "," + cell(0) + "," +
              cell(1) + "," + cell(2) + "," + cell(3) + ")");
    const std::string rows3000 = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) ";
    // Columns standing for rowid names: the ranges must go by the real rowid.
    db.exec("CREATE TABLE shadowed(_rowid_, ROWID, v); INSERT INTO shadowed(oid, _rowid_, ROWID, v) " + rows3000 +
            "SELECT i, 3001 - i, i % 7, 'v' || i FROM n;");
    // All three names are taken by columns, so no name is left in SQL for the real rowid.
    db.exec("CREATE TABLE allShadowed(_rowid_, rowid, OID); INSERT INTO allShadowed " + rows3000 +
            "SELECT 3001 - i, i % 5, i FROM n;");
    // An INTEGER PRIMARY KEY column is the rowid itself; steps of three leave gaps between the
    // rows.
    db.exec("CREATE TABLE keyed(id INTEGER PRIMARY KEY, v); INSERT INTO keyed " + rows3000 + "SELECT i * 3, i FROM n;");
    // Has no rowid at all and is ordered by k, so it has to read correctly without rowid ranges.
    db.exec("CREATE TABLE noRowid(k PRIMARY KEY, v) WITHOUT ROWID; INSERT INTO noRowid " + rows3000 +
            "SELECT 3001 - i, i FROM n;");
    db.exec("CREATE TABLE one(v); INSERT INTO one VALUES (1); CREATE TABLE none(v);");
    // Faults far apart, so that they land in different ranges.
    db.exec("CREATE TABLE lateBlob(s); INSERT INTO lateBlob " + rows3000 +
            "SELECT CASE i WHEN 2900 THEN x'00' WHEN 1200 THEN CAST(x'ff' AS TEXT) ELSE 'ok' END FROM n;");
    db.exec("CREATE TABLE earlyBlob(s); INSERT INTO earlyBlob " + rows3000 +
            "SELECT CASE i WHEN 100 THEN x'00' WHEN 2900 THEN CAST(x'ff' AS TEXT) ELSE 'ok' END FROM n;");
    db.exec("CREATE TABLE badLastRow(r); INSERT INTO badLastRow " + rows3000 +
            "SELECT CASE i WHEN 3000 THEN 9e999 ELSE i END FROM n;");
    // Every range within the byte limit, all of them together over it.
    db.exec("CREATE TABLE bytesOverTogether(s); INSERT INTO bytesOverTogether " + rows3000 +
            "SELECT hex(zeroblob(3500)) FROM n;");
    db.exec("COMMIT;");
    TestDatabase walDb(wal);
    walDb.exec("PRAGMA journal_mode=WAL; CREATE TABLE t(v); INSERT INTO t " + rows3000 + "SELECT i FROM n;");
  }
  const auto link = folder_ / "link.db";
  // A second path to the same file; reading through a symbolic link must give the same rows.
  std::filesystem::create_symlink(db_, link);
  struct Case {
    std::filesystem::path path;
    const char* table;
    std::size_t rows;     // 0: the read fails with `message`
    const char* message;  // nullptr: any message
  };
  const Case cases[] = {
      {db_, "mixed", 3000, ""},
      {db_, "shadowed", 3000, ""},
      {db_, "allShadowed", 3000, ""},
      {db_, "keyed", 3000, ""},
      {db_, "noRowid", 3000, ""},
      {db_, "one", 1, ""},
      {db_, "none", 0, ""},
      {db_, "lateBlob", 0, "This table contains invalid UTF-8 text."},
      {db_, "earlyBlob", 0, "Binary columns are not supported. Choose a text/numeric table."},
      {db_, "badLastRow", 0, nullptr},
      {db_, "bytesOverTogether", 0, kOverLimit},
      {wal, "t", 3000, ""},
      {link, "mixed", 3000, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    // The read on one connection is checked against the table of cases first, so the comparison
    // below cannot pass merely because both reads are wrong in the same way.
    const Outcome whole = outcomeOf(c.path, c.table, kOneConnection);
    EXPECT_EQ(whole.rows.size(), c.rows);
    if (c.message != nullptr) {
      EXPECT_EQ(whole.error, c.message);
    } else {
      EXPECT_NE(whole.error, "");  // an unreadable number's own message
    }
    EXPECT_EQ(outcomeOf(c.path, c.table, kEverySplit), whole);
  }
}

// While another process commits one change to every row again and again,
// each read must show the rows of one commit: a read whose ranges saw
// different commits would mix their values.
TEST_F(SqliteConnectorTest, EveryRangeSeesTheSameCommitWhileAnotherProcessWrites) {
  // The two journal modes behave differently under load. With a rollback journal, readers and the
  // writer lock each other out; with WAL, commits go on while a read is in progress.
  for (const char* journal : {"DELETE", "WAL"}) {
    SCOPED_TRACE(journal);
    const auto path = folder_ / (std::string(journal) + ".db");
    {
      TestDatabase db(path);
      // All 64 rows start at 0 and each commit adds 1 to all of them, so within one commit the
      // rows are equal. The connection is closed before the fork because SQLite connections must
      // not be carried into a child process.
      db.exec(std::string("PRAGMA journal_mode=") + journal +
              "; CREATE TABLE t(v); INSERT INTO t WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
              "WHERE i < 64) SELECT 0 FROM n;");
    }
    // Serves only as an end signal; nothing is written to it.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      // Commits until the test closes its end of the pipe.
      close(ends[1]);
      sqlite3* db = nullptr;
      // The child leaves through _exit in each case, so it runs neither the rest of the tests nor
      // the destructors that belong to the parent.
      if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) _exit(2);
      // Waits up to ten seconds for a lock, since the reads of the test keep getting in the way of
      // the updates.
      sqlite3_busy_timeout(db, 10000);
      // Commits as fast as they can come, so that they fall between ranges.
      sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
      pollfd end{ends[0], POLLIN, 0};
      int commits = 0;
      // A timeout of zero makes this a quick look: poll returns 0 while the other end is open and
      // 1 once it has been closed.
      while (poll(&end, 1, 0) == 0) {
        if (sqlite3_exec(db, "UPDATE t SET v = v + 1", nullptr, nullptr, nullptr) == SQLITE_OK) ++commits;
      }
      sqlite3_close(db);
      // Without a single commit the reads would have proved nothing, so that counts as a failure.
      _exit(commits > 0 ? 0 : 3);
    }
    close(ends[0]);
    for (int read = 0; read < 50; ++read) {
      const Outcome o = outcomeOf(path, "t", kEverySplit);
      ASSERT_EQ(o.error, "");
      ASSERT_EQ(o.rows.size(), 64u);
      // Equal rows collapse in the set: one element means all 64 rows come from the same commit,
      // two or more mean that commits were mixed.
      const std::set<std::vector<std::string>> values(o.rows.begin(), o.rows.end());
      ASSERT_EQ(values.size(), 1u) << "read " << read << " mixed " << values.size() << " commits";
    }
    // Has to come before waitpid, because the child keeps committing until this end is closed.
    close(ends[1]);
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

TEST_F(SqliteConnectorTest, StopIsObservedInEveryRange) {
  {
    TestDatabase db(db_);
    db.exec("CREATE TABLE t(x); INSERT INTO t WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
            "WHERE i < 3000) SELECT i FROM n;");
  }
  std::stop_source stop;
  // Requested before the read starts, so the first row any range looks at ends the read with a
  // cancellation.
  stop.request_stop();
  EXPECT_THROW(SorvoSQLiteRead::read(sqliteSource(db_, "t"), stop.get_token(), kEverySplit), SorvoCancelled);
}

TEST_F(SqliteConnectorTest, ReadingLeavesTheDatabaseFileUnchanged) {
  {
    TestDatabase db(db_);
    db.exec("CREATE TABLE t(x, y); INSERT INTO t VALUES (1, 'a'); CREATE TABLE blobs(b); "
            "INSERT INTO blobs VALUES (x'01');");
  }
  const std::string before = fileBytes(db_);
  // The struct keyword is needed because a function is also called stat.
  struct stat statBefore {};
  ASSERT_EQ(stat(db_.c_str(), &statBefore), 0);

  // Covers a listing, a full read, a read that fails at a value and one that finds no table, so
  // the failing paths are held to the same rule.
  SorvoConnectors::sqliteTables(db_.string());
  readTable(db_, "t");
  errorOf([&] { readTable(db_, "blobs"); });
  errorOf([&] { readTable(db_, "missing"); });

  struct stat statAfter {};
  ASSERT_EQ(stat(db_.c_str(), &statAfter), 0);
  EXPECT_EQ(fileBytes(db_), before);
  // The modification time is compared as well, since writing back the same bytes would pass the
  // check on contents.
  EXPECT_EQ(statAfter.st_mtim.tv_sec, statBefore.st_mtim.tv_sec);
  EXPECT_EQ(statAfter.st_mtim.tv_nsec, statBefore.st_mtim.tv_nsec);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), {}), 1)
      << "a journal or other file was left beside the database";
}

}  // namespace

// Reals read without SQLite's text must read exactly as that text does: the
// shortcut is checked against SQLite's own conversion of each value, on
// prices, rates, values near the range edges and arbitrary bit patterns.
TEST(SqliteRealTest, ShortDecimalEqualsSQLitesText) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  // Hands the bound value straight back, so asking for the column as text makes SQLite do its own
  // conversion.
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT ?1", -1, &stmt, nullptr), SQLITE_OK);
  const auto viaText = [&](double value) {
    // A statement that has been stepped must be reset before a new value can be bound.
    sqlite3_reset(stmt);
    sqlite3_bind_double(stmt, 1, value);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // The text belongs to the statement and lasts only until the next step or reset, so it is
    // parsed at once.
    return SorvoRules::decimal(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  };
  // Chosen by hand around 1e-4 and 1e15, with values just below them, plus repeating fractions,
  // the smallest positive double and both zeros.
  std::vector<double> values = {1e-4, 9.999999999999999e-5, 1e15, 999999999999999.0, 999999999999999.9, 0.1, 0.3,
                                1.0 / 3.0, 2.0 / 3.0, 123456789012345.6, 12345678901234.56, 0.000123456789012345,
                                5e-324, 1e300, 0.0, -0.0};
  std::mt19937_64 random(21);
  for (int i = 0; i < 200'000; ++i) {
    const int places = static_cast<int>(random() % 9);
    // A whole number below 10^11 divided by a power of ten up to 10^8, so 12345 with two places
    // becomes 123.45.
    const double cents = static_cast<double>(random() % 100'000'000'000ull) / std::pow(10.0, places);
    values.push_back(random() % 2 ? cents : -cents);
    std::uint64_t bits = random();
    double arbitrary;
    // Copies the bits to reinterpret them as a double, which a pointer cast could not do without
    // breaking the aliasing rules.
    std::memcpy(&arbitrary, &bits, sizeof arbitrary);
    // Infinities and NaN have no decimal form and are left out.
    if (std::isfinite(arbitrary)) values.push_back(arbitrary);
    // Up to 53 random bits scaled by a power of two from -70 to 9, which gives many fractions with
    // long decimal expansions.
    values.push_back(std::ldexp(static_cast<double>(random() % (1ull << 53)), static_cast<int>(random() % 80) - 70));
  }
  std::size_t shortened = 0;
  for (const double value : values) {
    const auto fast = SorvoSQLiteReal::shortDecimal(value);
    // No result means the shortcut passes on this value, so there is nothing to compare.
    if (!fast) continue;
    ++shortened;
    const Decimal expected = viaText(value);
    if (*fast != expected) {
      ADD_FAILURE() << std::setprecision(17) << value << " gives " << fast->toString() << ", SQLite's text "
                    << expected.toString();
      // Stops at the first difference, since one wrong rule could otherwise report thousands of
      // values.
      break;
    }
  }
  // A shortcut that declined everything would pass the loop without a single comparison, so more
  // than a quarter of the values must have gone through it.
  EXPECT_GT(shortened, values.size() / 4);  // the shortcut is really taken
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

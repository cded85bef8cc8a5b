// Writes orders.db into the folder named on the command line (created if
// missing), from an optional seed (default 1): the typed order records in one
// table "orders", numbers as INTEGER or REAL, texts as TEXT, empty numbers as
// NULL. Only as many rows as keep the SQLite connector's counted bytes (text
// bytes plus 16 per cell) within the 20 MB run limit are written.
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_data.h"

namespace {

bool exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return true;
  std::fprintf(stderr, "%s\n", error ? error : "sqlite error");
  sqlite3_free(error);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s <folder> [seed]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const std::uint64_t seed = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 1;
  std::filesystem::create_directories(folder);
  const std::filesystem::path path = folder / "orders.db";
  std::filesystem::remove(path);

  const SorvoTable table = sorvo_bench::makeOrdersTypedTable(seed);
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    std::fprintf(stderr, "cannot create %s\n", path.c_str());
    return 1;
  }
  std::string create = "CREATE TABLE orders(", insert = "INSERT INTO orders VALUES(";
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    create += (c ? ", \"" : "\"") + table.columns[c] + "\"";
    insert += c ? ", ?" : "?";
  }
  if (!exec(db, create + ")") || !exec(db, "BEGIN")) return 1;
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &stmt, nullptr);

  std::int64_t counted = 0;
  std::size_t written = 0;
  for (const SorvoRow& row : table.rows) {
    std::int64_t rowBytes = 0;
    for (const SorvoCell& cell : row) rowBytes += 16 + (cell.isText() ? static_cast<std::int64_t>(cell.textValue().size()) : 0);
    if (counted + rowBytes > static_cast<std::int64_t>(SorvoTable::byteLimit)) break;
    counted += rowBytes;
    for (std::size_t c = 0; c < row.size(); ++c) {
      const int slot = static_cast<int>(c) + 1;
      const SorvoCell& cell = row[c];
      if (cell.isText()) {
        const auto text = cell.textValue();
        sqlite3_bind_text(stmt, slot, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      } else if (cell.isNumber()) {
        const std::string digits = cell.display();
        if (digits.find('.') == std::string::npos) sqlite3_bind_int64(stmt, slot, std::strtoll(digits.c_str(), nullptr, 10));
        else sqlite3_bind_double(stmt, slot, std::strtod(digits.c_str(), nullptr));
      } else {
        sqlite3_bind_null(stmt, slot);
      }
    }
    if (sqlite3_step(stmt) != SQLITE_DONE) {
      std::fprintf(stderr, "insert failed: %s\n", sqlite3_errmsg(db));
      return 1;
    }
    sqlite3_reset(stmt);
    ++written;
  }
  sqlite3_finalize(stmt);
  if (!exec(db, "COMMIT")) return 1;
  sqlite3_close(db);
  std::printf("%s: %zu rows, %lld counted bytes, %ju file bytes\n", path.c_str(), written,
              static_cast<long long>(counted), static_cast<std::uintmax_t>(std::filesystem::file_size(path)));
  return 0;
}

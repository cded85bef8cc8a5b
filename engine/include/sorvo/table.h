#pragma once

#include <cstddef>
#include <limits>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "sorvo/cell.h"
#include "sorvo/detail/row_memory.h"

// One row's cells; the blocks come from SorvoRowMemory (see row_memory.h).
using SorvoRow = std::vector<SorvoCell, SorvoRowAllocator<SorvoCell>>;

// Named columns and rows of cells. Every table that a reader, a select or an
// aggregate rule produces comes from the validating constructor; the other
// rules change a valid table in place without breaking its invariants:
// 1–500 unique non-empty column names of at most 256 UTF-8 bytes, at most
// 100,000 rows, every row exactly as wide as the header.
struct SorvoTable {
  static constexpr std::size_t byteLimit = 20'971'520;
  static constexpr std::size_t rowLimit = 100'000;
  static constexpr std::size_t columnLimit = 500;
  static constexpr std::size_t nameByteLimit = 256;

  std::vector<std::string> columns;
  std::vector<SorvoRow> rows;

  // An empty placeholder (no columns); not a valid table. Exists so tables
  // can sit in containers and optionals before they are filled.
  SorvoTable() = default;
  // Throws SorvoError "Use up to 500 uniquely named columns and 100,000
  // complete rows." when any invariant is broken.
  SorvoTable(std::vector<std::string> columns, std::vector<SorvoRow> rows);
  // A large table's rows are let go of on the engine's work pool: a table
  // of 100,000 rows is millions of cells, which took one thread 7–9 ms.
  ~SorvoTable();
  SorvoTable(const SorvoTable&) = default;
  SorvoTable(SorvoTable&&) noexcept = default;
  SorvoTable& operator=(const SorvoTable&) = default;
  SorvoTable& operator=(SorvoTable&& other) noexcept;

  // One entry per column: "name:kinds" with the sorted non-null kinds joined
  // by "|", or "name:unknown".
  std::vector<std::string> schema() const;

  // Delimited text (CSV or TSV). Every cell is text. Checks `stop` every
  // 4,096 characters (throws SorvoCancelled). Throws SorvoError.
  static SorvoTable csv(std::string_view data, char separator, std::size_t rowLimit,
                        std::stop_token stop = {});
  // A flat JSON array of records, optionally under `arrayKey`. Throws SorvoError.
  static SorvoTable json(std::string_view data, std::string_view arrayKey);

  // Result bytes. Both stop early once the output grows past `byteBudget`;
  // the returned text is then longer than the budget and incomplete, which
  // is all the caller needs to refuse it.
  std::string csvData(std::size_t byteBudget = std::numeric_limits<std::size_t>::max()) const;
  std::string jsonData(std::size_t byteBudget = std::numeric_limits<std::size_t>::max()) const;

  friend bool operator==(const SorvoTable& a, const SorvoTable& b);
};

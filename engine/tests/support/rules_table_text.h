#pragma once

// Builders and a readable text form of cells and rows for the rule and
// statistics tests. A row reads like "'Oslo', 1.5, true, null": texts in
// single quotes, numbers as canonical text, so a kind change shows.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "sorvo/cell.h"
#include "sorvo/decimal.h"
#include "sorvo/table.h"

namespace rules_test {

inline SorvoCell T(std::string_view text) { return SorvoCell::text(text); }
inline SorvoCell N(std::string_view number) { return SorvoCell::number(*Decimal::parse(number)); }
inline SorvoCell B(bool value) { return SorvoCell::boolean(value); }
inline SorvoCell Null() { return SorvoCell::null(); }

inline std::string cellText(const SorvoCell& cell) {
  switch (cell.kind()) {
    case SorvoCell::Kind::text: return "'" + std::string(cell.textValue()) + "'";
    case SorvoCell::Kind::null: return "null";
    default: return cell.display();
  }
}

inline std::string rowText(const SorvoRow& row) {
  std::string out;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i > 0) out += ", ";
    out += cellText(row[i]);
  }
  return out;
}

inline std::vector<std::string> rowsText(const SorvoTable& table) {
  std::vector<std::string> out;
  for (const auto& row : table.rows) out.push_back(rowText(row));
  return out;
}

// One column of cells, one per row.
inline SorvoTable columnTable(std::string name, std::vector<SorvoCell> cells) {
  std::vector<SorvoRow> rows;
  for (auto& cell : cells) rows.push_back({std::move(cell)});
  return SorvoTable({std::move(name)}, std::move(rows));
}

}  // namespace rules_test

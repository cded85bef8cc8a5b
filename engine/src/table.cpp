#include "sorvo/table.h"

#include <unordered_set>

#include "sorvo/error.h"
#include "sorvo/text.h"

namespace {

constexpr const char* kInvariantMessage = "Use up to 500 uniquely named columns and 100,000 complete rows.";

struct TextHash {
  std::size_t operator()(std::string_view s) const { return SorvoText::hash(s); }
};
struct TextEqual {
  bool operator()(std::string_view a, std::string_view b) const { return SorvoText::equal(a, b); }
};

bool namesAreUnique(const std::vector<std::string>& columns) {
  std::unordered_set<std::string_view, TextHash, TextEqual> seen;
  seen.reserve(columns.size());
  for (const auto& name : columns) {
    if (!seen.insert(name).second) return false;
  }
  return true;
}

}  // namespace

SorvoTable::SorvoTable(std::vector<std::string> columnNames, std::vector<SorvoRow> tableRows) {
  // The checks run in a fixed order and the first failure ends them; all
  // share one message.
  if (columnNames.empty() || columnNames.size() > columnLimit) throw SorvoError(kInvariantMessage);
  if (!namesAreUnique(columnNames)) throw SorvoError(kInvariantMessage);
  for (const auto& name : columnNames) {
    if (name.empty() || name.size() > nameByteLimit) throw SorvoError(kInvariantMessage);
  }
  if (tableRows.size() > rowLimit) throw SorvoError(kInvariantMessage);
  for (const auto& row : tableRows) {
    if (row.size() != columnNames.size()) throw SorvoError(kInvariantMessage);
  }
  columns = std::move(columnNames);
  rows = std::move(tableRows);
}

std::vector<std::string> SorvoTable::schema() const {
  // Kinds in ascending text order: boolean, number, text.
  enum : unsigned { kBoolean = 1, kNumber = 2, kText = 4 };
  std::vector<std::string> entries;
  entries.reserve(columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    unsigned seen = 0;
    for (const auto& row : rows) {
      switch (row[c].kind()) {
        case SorvoCell::Kind::boolean: seen |= kBoolean; break;
        case SorvoCell::Kind::number: seen |= kNumber; break;
        case SorvoCell::Kind::text: seen |= kText; break;
        case SorvoCell::Kind::null: break;
      }
      if (seen == (kBoolean | kNumber | kText)) break;
    }
    std::string entry = columns[c];
    entry += ':';
    if (seen == 0) {
      entry += "unknown";
    } else {
      const char* separator = "";
      for (const auto& [bit, name] : {std::pair{kBoolean, "boolean"}, std::pair{kNumber, "number"},
                                      std::pair{kText, "text"}}) {
        if (!(seen & bit)) continue;
        entry += separator;
        entry += name;
        separator = "|";
      }
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool operator==(const SorvoTable& a, const SorvoTable& b) {
  if (a.columns.size() != b.columns.size() || a.rows.size() != b.rows.size()) return false;
  for (std::size_t i = 0; i < a.columns.size(); ++i) {
    if (!SorvoText::equal(a.columns[i], b.columns[i])) return false;
  }
  return a.rows == b.rows;
}

#include "sorvo/table.h"

#include <algorithm>
#include <unordered_set>

#include "row_blocks.h"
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

// The rows of a large table, let go of in row blocks on the work pool. A
// smaller table, or one whose release the pool cannot take on (out of
// memory), is left to the vector's own destructor.
void releaseRows(std::vector<SorvoRow>& rows) noexcept {
  if (rows.size() < 2 * SorvoRowBlocks::kBlockRows) return;
  try {
    SorvoRowBlocks::release(rows);
  } catch (...) {
  }
}

}  // namespace

SorvoTable::~SorvoTable() { releaseRows(rows); }

SorvoTable& SorvoTable::operator=(SorvoTable&& other) noexcept {
  if (this != &other) {
    releaseRows(rows);
    columns = std::move(other.columns);
    rows = std::move(other.rows);
  }
  return *this;
}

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
  constexpr unsigned kAll = kBoolean | kNumber | kText;
  // Bits by SorvoCell::Kind (text, number, boolean, null).
  constexpr unsigned kBits[4] = {kText, kNumber, kBoolean, 0};
  // Rows in order, in blocks on the work pool: rows are separate blocks, so
  // reading a column at a time would walk the whole table once per column.
  const std::size_t width = columns.size();
  constexpr std::size_t kRows = SorvoRowBlocks::kBlockRows;
  const std::size_t blocks = std::max<std::size_t>(1, (rows.size() + kRows - 1) / kRows);
  std::vector<std::vector<unsigned>> seenIn(blocks, std::vector<unsigned>(width, 0));
  SorvoRowBlocks::forEach(rows.size(), [&](std::size_t begin, std::size_t end) {
    std::vector<unsigned>& seen = seenIn[begin / kRows];
    std::size_t open = width;  // columns that may still show another kind
    for (std::size_t r = begin; r < end && open > 0; ++r) {
      const SorvoRow& row = rows[r];
      for (std::size_t c = 0; c < width; ++c) {
        const unsigned before = seen[c];
        const unsigned after = before | kBits[static_cast<int>(row[c].kind())];
        if (after != before) {
          seen[c] = after;
          if (after == kAll) --open;
        }
      }
    }
  });
  std::vector<unsigned> seen(width, 0);
  for (const auto& part : seenIn)
    for (std::size_t c = 0; c < width; ++c) seen[c] |= part[c];
  std::vector<std::string> entries;
  entries.reserve(width);
  for (std::size_t c = 0; c < width; ++c) {
    std::string entry = columns[c];
    entry += ':';
    if (seen[c] == 0) {
      entry += "unknown";
    } else {
      const char* separator = "";
      for (const auto& [bit, name] : {std::pair{kBoolean, "boolean"}, std::pair{kNumber, "number"},
                                      std::pair{kText, "text"}}) {
        if (!(seen[c] & bit)) continue;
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

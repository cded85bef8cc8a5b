// The sort rule: a stable sort of one column whose non-missing cells share
// one kind. Missing cells come first ascending and last descending; equal
// keys keep their input order in both directions.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "decimal_order.h"
#include "decimal_sort_key.h"
#include "row_blocks.h"
#include "rule_operations.h"
#include "sorvo/error.h"
#include "sorvo/text.h"

namespace SorvoRuleOps {

namespace {

template <typename Key>
struct Keyed {
  Key key;
  std::uint32_t row;
};

// Stable-sorts the keyed present rows and returns the new row order with the
// missing rows placed according to the direction.
template <typename Key, typename Less>
std::vector<std::uint32_t> order(std::vector<Keyed<Key>>& present, const std::vector<std::uint32_t>& missing,
                                 bool ascending, Less less) {
  if (ascending)
    std::stable_sort(present.begin(), present.end(), [&](const auto& a, const auto& b) { return less(a.key, b.key); });
  else
    std::stable_sort(present.begin(), present.end(), [&](const auto& a, const auto& b) { return less(b.key, a.key); });
  std::vector<std::uint32_t> out;
  out.reserve(present.size() + missing.size());
  if (ascending) out.insert(out.end(), missing.begin(), missing.end());
  for (const auto& p : present) out.push_back(p.row);
  if (!ascending) out.insert(out.end(), missing.begin(), missing.end());
  return out;
}

}  // namespace

void sort(WorkTable& table, const SorvoRule& rule) {
  const std::size_t index = column(table.columns, rule.column);
  const WorkTable::Column cells = table.column(index);
  const auto rowCount = static_cast<std::uint32_t>(table.rowCount());

  bool seen[3] = {false, false, false};
  std::vector<std::uint32_t> missing;
  for (std::uint32_t i = 0; i < rowCount; ++i) {
    const SorvoCell& cell = cells[i];
    if (cell.isMissing())
      missing.push_back(i);
    else
      seen[static_cast<int>(cell.kind())] = true;
  }
  const int kinds = int(seen[0]) + int(seen[1]) + int(seen[2]);
  if (kinds > 1) throw SorvoError("‘" + rule.column + "’ has mixed types. Convert it to one type before sorting.");
  if (kinds == 0) return;  // only missing cells: all equal, input order stays

  const std::size_t presentCount = rowCount - missing.size();
  std::vector<std::uint32_t> newOrder;
  if (seen[static_cast<int>(SorvoCell::Kind::number)]) {
    // Keys that order exactly as the decimals do, compared as integers,
    // worked out in row blocks on the pool: a block's first key follows the
    // present rows before it. `present` maps keys to rows where rows miss.
    const auto keys = std::make_unique_for_overwrite<SorvoDecimalSortKey[]>(presentCount);
    std::vector<std::uint32_t> present(missing.empty() ? 0 : presentCount);
    SorvoRowBlocks::forEach(rowCount, [&](std::size_t begin, std::size_t end) {
      const auto missingBefore = std::lower_bound(missing.begin(), missing.end(), begin) - missing.begin();
      std::size_t at = begin - static_cast<std::size_t>(missingBefore);
      for (std::size_t i = begin; i < end; ++i) {
        if (auto value = cells[i].numeric()) {
          keys[at] = SorvoDecimalSortKey::of(*value);
          if (!present.empty()) present[at] = static_cast<std::uint32_t>(i);
          ++at;
        }
      }
    });
    const std::vector<std::uint32_t> byKey =
        SorvoDecimalOrder::sorted(std::span<const SorvoDecimalSortKey>(keys.get(), presentCount), rule.ascending);
    newOrder.reserve(rowCount);
    if (rule.ascending) newOrder.insert(newOrder.end(), missing.begin(), missing.end());
    if (present.empty())
      newOrder.insert(newOrder.end(), byKey.begin(), byKey.end());
    else
      for (const std::uint32_t at : byKey) newOrder.push_back(present[at]);
    if (!rule.ascending) newOrder.insert(newOrder.end(), missing.begin(), missing.end());
  } else if (seen[static_cast<int>(SorvoCell::Kind::text)]) {
    // Texts order by the bytes of their NFC forms, which keeps the order
    // consistent with canonical equality. ASCII is already NFC, so only
    // other texts are normalised, once each; the deque keeps them in place.
    std::deque<std::string> normalised;
    std::vector<Keyed<std::string_view>> present;
    present.reserve(presentCount);
    for (std::uint32_t i = 0; i < rowCount; ++i) {
      const SorvoCell& cell = cells[i];
      if (cell.isMissing()) continue;
      std::string_view text = cell.textValue();
      if (!SorvoText::isASCII(text)) text = normalised.emplace_back(SorvoText::nfc(text));
      present.push_back({text, i});
    }
    newOrder = order(present, missing, rule.ascending,
                     [](std::string_view a, std::string_view b) { return a.compare(b) < 0; });
  } else {
    std::vector<Keyed<bool>> present;
    present.reserve(presentCount);
    for (std::uint32_t i = 0; i < rowCount; ++i)
      if (!cells[i].isMissing()) present.push_back({cells[i].booleanValue(), i});
    newOrder = order(present, missing, rule.ascending, [](bool a, bool b) { return !a && b; });
  }
  table.reorder(newOrder);
}

}  // namespace SorvoRuleOps

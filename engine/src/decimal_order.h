#pragma once

// The stable order of decimal sort keys, as positions into the key list:
// equal keys keep their list order in both directions.

#include <cstdint>
#include <vector>

#include "decimal_sort_key.h"

namespace SorvoDecimalOrder {

// Stable sort by key comparison: the rule itself.
std::vector<std::uint32_t> byComparison(const std::vector<SorvoDecimalSortKey>& keys, bool ascending);

// The same order, found for long lists by a radix sort of a 64-bit prefix
// of each key; only runs of equal prefixes are then compared in full.
std::vector<std::uint32_t> sorted(const std::vector<SorvoDecimalSortKey>& keys, bool ascending);

}  // namespace SorvoDecimalOrder

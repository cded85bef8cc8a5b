#pragma once

// The stable order of decimal sort keys, as positions into the key list:
// equal keys keep their list order in both directions.

#include <cstdint>
#include <span>
#include <vector>

#include "decimal_sort_key.h"

namespace SorvoDecimalOrder {

// Stable sort by key comparison: the rule itself.
std::vector<std::uint32_t> byComparison(std::span<const SorvoDecimalSortKey> keys, bool ascending);

// The same order, found for long lists by a radix sort of a 64-bit prefix
// of each key (long lists in row blocks on the work pool); only runs of
// equal prefixes are then compared in full.
std::vector<std::uint32_t> sorted(std::span<const SorvoDecimalSortKey> keys, bool ascending);

}  // namespace SorvoDecimalOrder

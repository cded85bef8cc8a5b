#include "decimal_order.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace SorvoDecimalOrder {

namespace {

// Orders positions by their keys, keeping list order among equal keys
// (positions start out ascending, and the sort is stable).
void stableByKey(const std::vector<SorvoDecimalSortKey>& keys, bool ascending, std::uint32_t* begin,
                 std::uint32_t* end) {
  if (ascending)
    std::stable_sort(begin, end, [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
  else
    std::stable_sort(begin, end, [&](std::uint32_t a, std::uint32_t b) { return keys[b] < keys[a]; });
}

// A prefix that never orders two keys against their own order: the rank
// (below 2^18) above the top 46 of the 128 digit bits (negative values'
// digits are inverted, so every bit may be set). Equal prefixes say nothing.
std::uint64_t prefix(const SorvoDecimalSortKey& key) {
  return (std::uint64_t{key.rank} << 46) | static_cast<std::uint64_t>(key.digits >> 82);
}

struct Item {
  std::uint64_t prefix;
  std::uint32_t at;
};

// Least-significant-digit radix sort by prefix, 16 bits a pass; stable, and
// passes whose digit is the same for every item are skipped.
void radixSort(std::vector<Item>& items) {
  std::vector<Item> buffer(items.size());
  std::vector<std::uint32_t> counts(1 << 16);
  for (int shift = 0; shift < 64; shift += 16) {
    std::fill(counts.begin(), counts.end(), 0);
    for (const Item& item : items) ++counts[(item.prefix >> shift) & 0xFFFF];
    if (counts[(items.front().prefix >> shift) & 0xFFFF] == items.size()) continue;
    std::uint32_t total = 0;
    for (auto& count : counts) total += std::exchange(count, total);
    for (const Item& item : items) buffer[counts[(item.prefix >> shift) & 0xFFFF]++] = item;
    items.swap(buffer);
  }
}

}  // namespace

std::vector<std::uint32_t> byComparison(const std::vector<SorvoDecimalSortKey>& keys, bool ascending) {
  std::vector<std::uint32_t> order(keys.size());
  std::iota(order.begin(), order.end(), std::uint32_t{0});
  stableByKey(keys, ascending, order.data(), order.data() + order.size());
  return order;
}

std::vector<std::uint32_t> sorted(const std::vector<SorvoDecimalSortKey>& keys, bool ascending) {
  if (keys.size() < 1024) return byComparison(keys, ascending);
  std::vector<Item> items(keys.size());
  for (std::uint32_t i = 0; i < keys.size(); ++i) {
    // Descending sorts the inverted prefix, which the stable radix sort
    // still leaves in list order where prefixes are equal.
    const std::uint64_t p = prefix(keys[i]);
    items[i] = {ascending ? p : ~p, i};
  }
  radixSort(items);
  std::vector<std::uint32_t> order(keys.size());
  for (std::size_t i = 0; i < items.size(); ++i) order[i] = items[i].at;
  // Runs of equal prefixes are in list order; those whose keys differ are
  // sorted by the full keys.
  for (std::size_t start = 0; start < items.size();) {
    std::size_t end = start + 1;
    bool same = true;
    while (end < items.size() && items[end].prefix == items[start].prefix) {
      same = same && keys[order[end]] == keys[order[start]];
      ++end;
    }
    if (!same) stableByKey(keys, ascending, order.data() + start, order.data() + end);
    start = end;
  }
  return order;
}

}  // namespace SorvoDecimalOrder

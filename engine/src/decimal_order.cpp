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

// Least-significant-digit radix sort by prefix, 11 bits a pass; stable, and
// passes whose digit is the same for every item are skipped. The counts of
// every pass come from one read of the items, and 2,048 buckets a pass keep
// the scatter within the cache for the table sizes sorted here.
void radixSort(std::vector<Item>& items) {
  constexpr int kBits = 11;
  constexpr int kPasses = (64 + kBits - 1) / kBits;
  constexpr std::uint64_t kMask = (std::uint64_t{1} << kBits) - 1;
  std::vector<std::uint32_t> counts(std::size_t{kPasses} << kBits, 0);
  for (const Item& item : items)
    for (int pass = 0; pass < kPasses; ++pass) ++counts[(std::size_t(pass) << kBits) + ((item.prefix >> (pass * kBits)) & kMask)];
  std::vector<Item> buffer(items.size());
  for (int pass = 0; pass < kPasses; ++pass) {
    std::uint32_t* count = counts.data() + (std::size_t(pass) << kBits);
    const int shift = pass * kBits;
    if (count[(items.front().prefix >> shift) & kMask] == items.size()) continue;
    std::uint32_t total = 0;
    for (std::size_t d = 0; d <= kMask; ++d) total += std::exchange(count[d], total);
    for (const Item& item : items) buffer[count[(item.prefix >> shift) & kMask]++] = item;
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

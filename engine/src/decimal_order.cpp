#include "decimal_order.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <utility>

#include "row_blocks.h"
#include "work_pool.h"

namespace SorvoDecimalOrder {

namespace {

// Orders positions by their keys, keeping list order among equal keys
// (positions start out ascending, and the sort is stable).
void stableByKey(std::span<const SorvoDecimalSortKey> keys, bool ascending, std::uint32_t* begin, std::uint32_t* end) {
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

// No member initialisers: the lists are made without being written twice,
// each part first written by the thread that works on it.
struct Item {
  std::uint64_t prefix;
  std::uint32_t at;
  std::uint32_t bucket;  // while the items are split into buckets
};

constexpr int kBits = 11;
constexpr std::size_t kDigits = std::size_t{1} << kBits;
constexpr std::uint64_t kMask = kDigits - 1;

// Least-significant-digit radix sort of the low `bits` bits of the
// prefixes, 11 bits a pass (2,048 buckets keep the scatter within the
// cache), skipping digits every item shares; stable. Returns the sorted
// list: `items` or `spare`.
Item* lsdSort(Item* items, Item* spare, std::size_t n, int bits) {
  std::vector<std::uint32_t> counts(kDigits);
  for (int shift = 0; shift < bits; shift += kBits) {
    std::fill(counts.begin(), counts.end(), 0);
    for (std::size_t i = 0; i < n; ++i) ++counts[(items[i].prefix >> shift) & kMask];
    if (counts[(items[0].prefix >> shift) & kMask] == n) continue;
    std::uint32_t total = 0;
    for (auto& count : counts) total += std::exchange(count, total);
    for (std::size_t i = 0; i < n; ++i) spare[counts[(items[i].prefix >> shift) & kMask]++] = items[i];
    std::swap(items, spare);
  }
  return items;
}

// Sorts one bucket of items, all in list order and alike above the low
// `bits` bits of their prefixes, by prefix and then list position (which
// is the stable order), into `items`; `spare` is as long, for scratch.
void sortBucket(Item* items, Item* spare, std::size_t n, int bits) {
  if (n < 2048) {
    std::sort(items, items + n, [](const Item& a, const Item& b) {
      return a.prefix != b.prefix ? a.prefix < b.prefix : a.at < b.at;
    });
  } else if (const Item* done = lsdSort(items, spare, n, bits); done != items) {
    std::copy(done, done + n, items);
  }
}

// Sorts the items by prefix, keeping list order among equal prefixes, on
// the work pool. One most-significant-digit pass splits them into buckets
// by the 11 highest bits in which prefixes differ (bits all prefixes share
// say nothing of the order), so that a column of a few signs and scales
// still spreads; the buckets are then sorted each on its own. Afterwards
// order[i] is the list position of the i-th item, and `whole(begin, end)`
// has been called for each range of order that equal prefixes share, on
// the thread that sorted it. `differ` has the bits in which prefixes
// differ; `spare` is as long as `items`.
template <typename Whole>
void sortItems(Item* items, Item* spare, std::size_t n, std::uint64_t differ, std::uint32_t* order, Whole&& whole) {
  int split[kBits];  // bit positions of the bucket digit, high to low
  int splitBits = 0;
  for (int bit = 63; bit >= 0 && splitBits < kBits; --bit)
    if ((differ >> bit) & 1) split[splitBits++] = bit;
  // Below the lowest split bit, the bits a bucket's items may differ in.
  const int below = splitBits ? split[splitBits - 1] : 0;

  const std::size_t blocks = SorvoRowBlocks::blockCount(n);
  std::vector<std::uint32_t> counts(blocks * kDigits);  // block-major
  SorvoRowBlocks::forEach(n, [&](std::size_t begin, std::size_t end) {
    std::uint32_t* count = counts.data() + begin / SorvoRowBlocks::kBlockRows * kDigits;
    for (std::size_t i = begin; i < end; ++i) {
      std::uint32_t digit = 0;
      for (int j = 0; j < splitBits; ++j)
        digit = (digit << 1) | static_cast<std::uint32_t>((items[i].prefix >> split[j]) & 1);
      items[i].bucket = digit;
      ++count[digit];
    }
  });
  // Each block's first place per digit: digit order, then block order, so
  // every bucket keeps list order. The buckets' edges are noted as well.
  std::vector<std::uint32_t> edges(kDigits + 1);
  std::uint32_t total = 0;
  for (std::size_t d = 0; d < kDigits; ++d) {
    edges[d] = total;
    for (std::size_t b = 0; b < blocks; ++b) total += std::exchange(counts[b * kDigits + d], total);
  }
  edges[kDigits] = total;
  SorvoRowBlocks::forEach(n, [&](std::size_t begin, std::size_t end) {
    std::uint32_t* place = counts.data() + begin / SorvoRowBlocks::kBlockRows * kDigits;
    for (std::size_t i = begin; i < end; ++i) spare[place[items[i].bucket]++] = items[i];
  });

  // Buckets go to tasks in runs of about an eighth of a thread's share.
  const std::size_t share = std::max<std::size_t>(1024, n / (SorvoPool::width() * 8));
  std::vector<std::size_t> firstBucket = {0};
  for (std::size_t d = 0, taken = 0; d < kDigits; ++d) {
    taken += edges[d + 1] - edges[d];
    if (taken >= share && d + 1 < kDigits) {
      firstBucket.push_back(d + 1);
      taken = 0;
    }
  }
  firstBucket.push_back(kDigits);
  SorvoPool::run(firstBucket.size() - 1, [&](std::size_t task) {
    for (std::size_t d = firstBucket[task]; d < firstBucket[task + 1]; ++d) {
      const std::size_t begin = edges[d], end = edges[d + 1];
      if (begin == end) continue;
      sortBucket(spare + begin, items + begin, end - begin, below);
      for (std::size_t i = begin; i < end; ++i) order[i] = spare[i].at;
      for (std::size_t run = begin; run < end;) {
        std::size_t next = run + 1;
        while (next < end && spare[next].prefix == spare[run].prefix) ++next;
        if (next - run > 1) whole(run, next);
        run = next;
      }
    }
  });
}

}  // namespace

std::vector<std::uint32_t> byComparison(std::span<const SorvoDecimalSortKey> keys, bool ascending) {
  std::vector<std::uint32_t> order(keys.size());
  std::iota(order.begin(), order.end(), std::uint32_t{0});
  stableByKey(keys, ascending, order.data(), order.data() + order.size());
  return order;
}

std::vector<std::uint32_t> sorted(std::span<const SorvoDecimalSortKey> keys, bool ascending) {
  if (keys.size() < 1024) return byComparison(keys, ascending);
  const std::size_t n = keys.size();
  const auto items = std::make_unique_for_overwrite<Item[]>(n);
  const auto spare = std::make_unique_for_overwrite<Item[]>(n);
  const std::size_t blocks = SorvoRowBlocks::blockCount(n);
  // Each block also notes the bits its prefixes have and those they share.
  std::vector<std::uint64_t> any(blocks, 0), all(blocks, ~std::uint64_t{0});
  SorvoRowBlocks::forEach(n, [&](std::size_t begin, std::size_t end) {
    const std::size_t b = begin / SorvoRowBlocks::kBlockRows;
    std::uint64_t has = 0, shares = ~std::uint64_t{0};
    for (std::size_t i = begin; i < end; ++i) {
      // Descending sorts the inverted prefix; equal prefixes still keep
      // list order.
      const std::uint64_t p = ascending ? prefix(keys[i]) : ~prefix(keys[i]);
      items[i] = {p, static_cast<std::uint32_t>(i), 0};
      has |= p;
      shares &= p;
    }
    any[b] = has;
    all[b] = shares;
  });
  std::uint64_t seen = 0, shared = ~std::uint64_t{0};
  for (std::size_t b = 0; b < blocks; ++b) {
    seen |= any[b];
    shared &= all[b];
  }
  const std::uint64_t differ = seen ^ shared;
  std::vector<std::uint32_t> order(n);
  // Runs of equal prefixes are in list order; those whose keys differ are
  // sorted by the full keys.
  sortItems(items.get(), spare.get(), n, differ, order.data(), [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin + 1; i < end; ++i)
      if (!(keys[order[i]] == keys[order[begin]])) {
        stableByKey(keys, ascending, order.data() + begin, order.data() + end);
        return;
      }
  });
  return order;
}

}  // namespace SorvoDecimalOrder

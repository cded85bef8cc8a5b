#pragma once

// Which key columns to hash when looking for equal keys. Rows with equal
// keys agree on every key column, so hashing any subset of the columns
// still sends equal keys to the same index slots, where the comparison of
// whole keys decides as before: the answer never depends on the subset,
// only the time does. Hashing one column that already tells the rows apart
// (an id) saves hashing all the others.
//
// The subset is chosen on rows spread evenly over the table, adding the
// most telling column first, and taken only when the sample's rows are told
// apart exactly as well as by all keys, so a subset that would crowd many
// unequal keys into one slot chain is unlikely to be chosen; otherwise
// every key column is hashed.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

#include "key_index.h"

namespace SorvoKeySample {

// Positions (into 0…keyCount−1) of the key columns to hash. `cellHash(k,
// row)` is the hash of key column k's cell in `row`.
template <typename CellHash>
std::vector<std::size_t> hashedKeys(std::size_t keyCount, std::size_t rowCount, CellHash&& cellHash) {
  constexpr std::size_t kSample = 1024;
  constexpr std::size_t kMostColumns = 3;
  static_assert(kSample == 1024, "the probe below takes 11 bits for twice the sample");
  std::vector<std::size_t> all(keyCount);
  std::iota(all.begin(), all.end(), std::size_t{0});
  if (keyCount <= 1 || rowCount < 8 * kSample) return all;

  std::vector<std::vector<std::uint64_t>> cellHashes(keyCount, std::vector<std::uint64_t>(kSample));
  std::vector<std::uint64_t> whole(kSample, 0);
  for (std::size_t i = 0; i < kSample; ++i) {
    const std::size_t row = i * rowCount / kSample;
    for (std::size_t k = 0; k < keyCount; ++k) {
      cellHashes[k][i] = cellHash(k, row);
      whole[i] = SorvoKeys::combine(whole[i], cellHashes[k][i]);
    }
  }
  // Distinct hashes are counted in a table twice the sample's size, probed
  // from a hash's top bits (finish() spreads them): the greedy choice below
  // counts up to 60 times, and sorting the sample for each count cost about
  // half a millisecond.
  constexpr std::size_t kSlots = 2 * kSample;
  std::vector<std::uint64_t> slots(kSlots);
  std::vector<bool> filled(kSlots);
  const auto distinct = [&](const std::vector<std::uint64_t>& running, const std::vector<std::uint64_t>* more) {
    std::fill(filled.begin(), filled.end(), false);
    std::size_t count = 0;
    for (std::size_t i = 0; i < kSample; ++i) {
      const std::uint64_t h = SorvoKeys::finish(more ? SorvoKeys::combine(running[i], (*more)[i]) : running[i]);
      std::size_t at = static_cast<std::size_t>(h >> 53);  // 2^11 = kSlots
      while (filled[at] && slots[at] != h) at = (at + 1) % kSlots;
      if (!filled[at]) {
        filled[at] = true;
        slots[at] = h;
        ++count;
      }
    }
    return count;
  };
  const std::size_t target = distinct(whole, nullptr);

  std::vector<std::size_t> chosen;
  std::vector<bool> used(keyCount, false);
  std::vector<std::uint64_t> running(kSample, 0);
  while (chosen.size() < kMostColumns) {
    std::size_t best = 0, bestCount = 0;
    for (std::size_t k = 0; k < keyCount; ++k) {
      if (used[k]) continue;
      const std::size_t count = distinct(running, &cellHashes[k]);
      if (count > bestCount) {
        best = k;
        bestCount = count;
        if (count == kSample) break;  // no column can tell more rows apart
      }
    }
    used[best] = true;
    chosen.push_back(best);
    for (std::size_t i = 0; i < kSample; ++i) running[i] = SorvoKeys::combine(running[i], cellHashes[best][i]);
    if (bestCount >= target) return chosen;
  }
  return all;
}

}  // namespace SorvoKeySample

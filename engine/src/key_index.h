#pragma once

// An open-addressing index from row keys to the first position holding an
// equal key, used by deduplication, grouping and the statistics. The index
// stores only positions and hashes; the caller owns the rows and compares
// keys itself, so no key is ever copied.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "sorvo/cell.h"

namespace SorvoKeys {

// Mixes a running key hash with one more cell hash.
inline std::uint64_t combine(std::uint64_t seed, std::size_t cellHash) {
  std::uint64_t h = seed ^ (static_cast<std::uint64_t>(cellHash) + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
  return h;
}

// Final avalanche so that weak cell hashes still spread over the slots.
inline std::uint64_t finish(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB93FE1AC53E9ull;
  h ^= h >> 33;
  return h;
}

// Grows as keys arrive, so a column of five regions keeps a tiny table;
// slots are 8 bytes (low hash bits and the stored value). An index is at
// most 70 % full, of any size: a key's first slot is its hash bits scaled
// to the size, so an index sized for 100,000 keys takes 1.1 MiB rather
// than the 2 MiB of the next power of two.
class FirstIndex {
 public:
  FirstIndex() { slots_.assign(16, Slot{}); }

  // Makes room for `count` keys at once, so filling it never rehashes.
  // REQUIRES: the index is empty.
  void reserve(std::size_t count) {
    const std::size_t size = slotsFor(count);
    if (size != slots_.size()) slots_.assign(size, Slot{});
  }
  // Takes the memory a later reserve(count) fills, without touching it: the
  // statistics take it on the calling thread, whose freed memory it reuses,
  // and clear it on the pool thread that fills the index.
  // REQUIRES: the index is empty.
  void allocate(std::size_t count) { slots_.reserve(slotsFor(count)); }

  // Looks for a stored key equal to the candidate (`same(stored)` compares the
  // stored value's key with the candidate's). Returns the stored value and
  // false when found; otherwise stores `value` and returns it with true.
  // REQUIRES: value != UINT32_MAX.
  // Starts loading the slot a later findOrInsert(hash, …) looks at first, so
  // callers can overlap the memory waits of several lookups.
  // A small index stays in the cache anyway and is left alone.
  void prefetch(std::uint64_t hash) const {
    if (slots_.size() >= kPrefetchFrom)
      __builtin_prefetch(&slots_[first(static_cast<std::uint32_t>(hash), slots_.size())]);
  }

  template <typename Same>
  std::pair<std::uint32_t, bool> findOrInsert(std::uint64_t hash, std::uint32_t value, Same&& same) {
    const auto tag = static_cast<std::uint32_t>(hash);
    const std::size_t size = slots_.size();
    for (std::size_t at = first(tag, size);; at = at + 1 == size ? 0 : at + 1) {
      Slot& slot = slots_[at];
      if (slot.value == kEmpty) {
        slot = Slot{tag, value};
        if (++size_ * 10 > size * 7) grow();
        return {value, true};
      }
      if (slot.tag == tag && same(slot.value)) return {slot.value, false};
    }
  }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
  static constexpr std::size_t kPrefetchFrom = 4096;  // slots: 32 KB
  struct Slot {
    std::uint32_t tag = 0;
    std::uint32_t value = kEmpty;
  };

  // The slot a tag's search starts at: its bits scaled to the size.
  static std::size_t first(std::uint32_t tag, std::size_t size) {
    return static_cast<std::size_t>((std::uint64_t{tag} * size) >> 32);
  }

  // Slots for `count` keys at most 70 % full (at least as many as now).
  std::size_t slotsFor(std::size_t count) const { return std::max(slots_.size(), count * 10 / 7 + 1); }

  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t size = slots_.size();
    for (const Slot& slot : old) {
      if (slot.value == kEmpty) continue;
      std::size_t at = first(slot.tag, size);
      while (slots_[at].value != kEmpty) at = at + 1 == size ? 0 : at + 1;
      slots_[at] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace SorvoKeys

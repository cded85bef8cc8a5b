#pragma once

// An open-addressing index from row keys to the first position holding an
// equal key, used by deduplication, grouping and the statistics. The index
// stores only positions and hashes; the caller owns the rows and compares
// keys itself, so no key is ever copied.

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

class FirstIndex {
 public:
  explicit FirstIndex(std::size_t expected) {
    std::size_t capacity = 16;
    while (capacity < expected * 2) capacity <<= 1;
    slots_.assign(capacity, Slot{});
    mask_ = capacity - 1;
  }

  // Looks for a stored key equal to the candidate (`same(stored)` compares the
  // stored value's key with the candidate's). Returns the stored value and
  // false when found; otherwise stores `value` and returns it with true.
  // REQUIRES: fewer insertions than the `expected` count given at construction.
  template <typename Same>
  std::pair<std::uint32_t, bool> findOrInsert(std::uint64_t hash, std::uint32_t value, Same&& same) {
    std::size_t at = static_cast<std::size_t>(hash) & mask_;
    while (true) {
      Slot& slot = slots_[at];
      if (!slot.used) {
        slot = Slot{hash, value, true};
        return {value, true};
      }
      if (slot.hash == hash && same(slot.value)) return {slot.value, false};
      at = (at + 1) & mask_;
    }
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t value = 0;
    bool used = false;
  };
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
};

}  // namespace SorvoKeys

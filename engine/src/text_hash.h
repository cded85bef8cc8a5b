#pragma once

// The byte hash behind SorvoText::hash, shared with the cells so that a cell
// holding a short ASCII text can hash its two words directly and still give
// exactly the value SorvoText::hash gives for the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "sorvo/detail/byte_words.h"

namespace SorvoTextHash {

__extension__ typedef unsigned __int128 UInt128;

inline constexpr std::uint64_t k0 = 0xA0761D6478BD642Full;
inline constexpr std::uint64_t k1 = 0xE7037ED1A0B428DBull;
inline constexpr std::uint64_t k2 = 0x8EBC6AF09C88C6E3ull;

// One 64×64→128-bit multiply folded to 64 bits.
inline std::uint64_t fold(std::uint64_t a, std::uint64_t b) {
  const UInt128 product = static_cast<UInt128>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

using SorvoByteWords::gather;
using SorvoByteWords::load;

// The hash of `n` ≤ 16 bytes given as gather() leaves them.
inline std::size_t hashWords(std::uint64_t low, std::uint64_t high, std::size_t n) {
  const std::uint64_t h = fold(low ^ k1, high ^ k0 ^ (n * k2));
  return static_cast<std::size_t>(fold(h ^ k0, n ^ k1));
}

inline std::size_t hashBytes(std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t n = bytes.size();
  if (n <= 16) {
    std::uint64_t low, high;
    gather(p, n, low, high);
    return hashWords(low, high, n);
  }
  std::uint64_t h = k0 ^ (n * k2);
  for (; n > 16; p += 16, n -= 16) h = fold(load<std::uint64_t>(p) ^ k1, load<std::uint64_t>(p + 8) ^ h);
  // The last 16 bytes, overlapping what the loop read.
  h = fold(load<std::uint64_t>(p + n - 16) ^ k1, load<std::uint64_t>(p + n - 8) ^ h);
  return static_cast<std::size_t>(fold(h ^ k0, bytes.size() ^ k1));
}

}  // namespace SorvoTextHash

#pragma once

// Short byte strings as two little-endian words. The cell stores inline
// texts this way and the text hash reads them this way, so the two must
// share one definition: a cell's words hash exactly as its bytes do.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace SorvoByteWords {

template <typename T>
inline T load(const char* p) noexcept {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// Up to 16 bytes as two words, zero past the end, read with loads that stay
// within the bytes.
inline void gather(const char* p, std::size_t n, std::uint64_t& low, std::uint64_t& high) noexcept {
  low = high = 0;
  if (n >= 8) {
    low = load<std::uint64_t>(p);
    if (n > 8) high = load<std::uint64_t>(p + n - 8) >> (8 * (16 - n));
  } else if (n >= 4) {
    low = load<std::uint32_t>(p) | (std::uint64_t{load<std::uint32_t>(p + n - 4)} << (8 * (n - 4)));
  } else if (n > 0) {
    low = std::uint64_t{static_cast<unsigned char>(p[0])} |
          (std::uint64_t{static_cast<unsigned char>(p[n / 2])} << (8 * (n / 2))) |
          (std::uint64_t{static_cast<unsigned char>(p[n - 1])} << (8 * (n - 1)));
  }
}

}  // namespace SorvoByteWords

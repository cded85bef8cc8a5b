#pragma once

// A cell's 16 bytes as two words, for loops that compare many cells with a
// few stored ones without reaching back into the rows. The layout these
// functions read is the one described in cell.cpp.

#include <cstdint>
#include <cstring>
#include <string_view>

#include "sorvo/cell.h"

namespace SorvoCellBits {

struct Bits {
  std::uint64_t words[2];
  // Word by word: a library comparison of the bytes is a call, not two compares.
  friend bool operator==(const Bits& a, const Bits& b) noexcept {
    return ((a.words[0] ^ b.words[0]) | (a.words[1] ^ b.words[1])) == 0;
  }
};

inline Bits of(const SorvoCell& cell) noexcept {
  Bits bits;
  std::memcpy(bits.words, static_cast<const void*>(&cell), sizeof bits.words);
  return bits;
}

// Cells with the same bytes are equal: the same inline payload, or the same
// pointer into one shared block. Not the converse (canonically equal texts,
// equal texts stored apart).
inline bool same(const SorvoCell& a, const SorvoCell& b) noexcept { return of(a) == of(b); }

// Cell equality with the byte check first.
inline bool equal(const SorvoCell& a, const SorvoCell& b) noexcept { return same(a, b) || a == b; }

// Whether the bytes alone settle equality with any other cell whose bytes
// also settle it: an inline number (one form per value), a boolean, or an
// inline ASCII text (already NFC, and no other spelling of it is ASCII).
// Heap values, non-ASCII texts and nulls (whose payload is not always
// cleared) need the full comparison.
inline bool decided(const Bits& bits) noexcept {
  const auto tag = static_cast<std::uint8_t>(bits.words[1] >> 56);
  if (tag & 0x4) return false;  // heap
  switch (static_cast<SorvoCell::Kind>(tag & 0x3)) {
    case SorvoCell::Kind::number:
    case SorvoCell::Kind::boolean: return true;
    case SorvoCell::Kind::text: return ((bits.words[0] | (bits.words[1] & 0x0000FFFFFFFFFFFFull)) & 0x8080808080808080ull) == 0;
    case SorvoCell::Kind::null: return false;
  }
  return false;
}

// The bytes of a heap text whose count is stored in the cell (any but a
// huge one); false for every other cell. Reading them needs only the bits.
inline bool heapText(const Bits& bits, std::string_view& out) noexcept {
  if (static_cast<std::uint8_t>(bits.words[1] >> 56) != 0x4) return false;  // heap, kind text
  const auto length = static_cast<std::uint32_t>(bits.words[1]);
  if (length == UINT32_MAX) return false;
  const char* pointer;
  std::memcpy(&pointer, &bits.words[0], sizeof pointer);
  out = {pointer, length};
  return true;
}

// Whether both are heap texts with the same bytes (and so equal cells),
// settled without the cells themselves.
inline bool sameHeapText(const Bits& a, const Bits& b) noexcept {
  std::string_view x, y;
  return heapText(a, x) && heapText(b, y) && x == y;
}

// The parts of an inline number (a 64-bit mantissa, the exponent and the
// sign, compact as Decimal keeps them); false for every other cell.
struct CompactNumber {
  std::uint64_t mantissa;
  int exponent;
  bool negative;
};
inline bool inlineNumber(const Bits& bits, CompactNumber& out) noexcept {
  if (static_cast<std::uint8_t>(bits.words[1] >> 56) != static_cast<std::uint8_t>(SorvoCell::Kind::number)) return false;
  out.mantissa = bits.words[0];
  out.exponent = static_cast<std::int16_t>(bits.words[1] & 0xFFFF);
  out.negative = ((bits.words[1] >> 16) & 0xFF) != 0;
  return true;
}

}  // namespace SorvoCellBits

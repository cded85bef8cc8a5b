#pragma once

// A key that orders decimals exactly as Decimal's operator<=> does, but
// compares as two integers: the sort rule builds one per row instead of
// comparing decimals digit count by digit count at every step.
//
// A nonzero value is ±0.d₁d₂…d₃₈ × 10^a, with the digits d of its mantissa
// padded with zeros to 38 places and a = digits + exponent. Among positive
// values a larger `a` means a larger value, and with equal `a` the padded
// digits decide; negative values mirror that. Equal values give equal keys
// (padding removes the difference between 1.5 and 1.50).

#include <compare>
#include <cstdint>

#include "sorvo/decimal.h"

// No member initialisers, so that a list of keys can be made unwritten and
// filled by the threads that work out its parts; of() gives every key.
struct SorvoDecimalSortKey {
  std::uint32_t rank;  // NaN, negative, zero, positive; then the position `a`
  SorvoUInt128 digits;  // the padded digits (inverted for negatives)

  static SorvoDecimalSortKey of(const Decimal& d) {
    if (d.isNaN()) return {0, 0};
    if (d.isZero()) return {2u << 16, 0};
    // The digit count and the padding come from a table of powers of ten
    // rather than dividing and multiplying digit by digit.
    const SorvoUInt128 mantissa = d.mantissa();
    int count = 1;
    while (count < Decimal::kMaxDigits + 1 && mantissa >= power(count)) ++count;
    const SorvoUInt128 padded = count < Decimal::kMaxDigits ? mantissa * power(Decimal::kMaxDigits - count) : mantissa;
    // count + exponent lies within −127…165; the bias keeps it positive.
    const auto position = static_cast<std::uint32_t>(count + d.exponent() + 512);
    if (d.isNegative()) return {(1u << 16) | (0xFFFFu - position), ~padded};
    return {(3u << 16) | position, padded};
  }

  // The key of the compact decimal with these parts, for callers that hold
  // a 64-bit mantissa without a Decimal (an inline number cell); equal to
  // of() of that decimal.
  // REQUIRES: the parts are compact (as Decimal keeps them).
  static SorvoDecimalSortKey ofCompact(bool negative, std::uint64_t mantissa, int exponent) {
    if (mantissa == 0) return {2u << 16, 0};
    // The digit count from the bit width: log10(2) ≈ 1233 / 4096, then one
    // compare settles the power of ten in between.
    const int width = 64 - __builtin_clzll(mantissa);
    int count = (width * 1233) >> 12;
    if (mantissa >= static_cast<std::uint64_t>(power(count))) ++count;
    const SorvoUInt128 padded = static_cast<SorvoUInt128>(mantissa) * power(Decimal::kMaxDigits - count);
    const auto position = static_cast<std::uint32_t>(count + exponent + 512);
    if (negative) return {(1u << 16) | (0xFFFFu - position), ~padded};
    return {(3u << 16) | position, padded};
  }

  // The same order in 12 bytes, for a compact decimal of at most 19 digits:
  // `rank` as of() gives it and the digits padded to 19 places (of()'s
  // 38-place padding is this one times 10^19, so the two order alike).
  // False for a mantissa of 20 digits, which 64 bits cannot pad.
  static bool narrowOfCompact(bool negative, std::uint64_t mantissa, int exponent, std::uint32_t& rank,
                              std::uint64_t& digits) {
    if (mantissa == 0) {
      rank = 2u << 16;
      digits = 0;
      return true;
    }
    const int width = 64 - __builtin_clzll(mantissa);
    int count = (width * 1233) >> 12;
    if (mantissa >= static_cast<std::uint64_t>(power(count))) ++count;
    if (count > 19) return false;
    const auto padded = mantissa * static_cast<std::uint64_t>(power(19 - count));
    const auto position = static_cast<std::uint32_t>(count + exponent + 512);
    rank = negative ? (1u << 16) | (0xFFFFu - position) : (3u << 16) | position;
    digits = negative ? ~padded : padded;
    return true;
  }

  friend auto operator<=>(const SorvoDecimalSortKey&, const SorvoDecimalSortKey&) = default;

 private:
  // 10^k for k in 0…38.
  static SorvoUInt128 power(int k) {
    static const auto table = [] {
      struct Powers {
        SorvoUInt128 values[Decimal::kMaxDigits + 1];
      } p{};
      p.values[0] = 1;
      for (int i = 1; i <= Decimal::kMaxDigits; ++i) p.values[i] = p.values[i - 1] * 10;
      return p;
    }();
    return table.values[k];
  }
};

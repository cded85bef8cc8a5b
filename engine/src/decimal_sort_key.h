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

struct SorvoDecimalSortKey {
  std::uint32_t rank = 0;  // NaN, negative, zero, positive; then the position `a`
  SorvoUInt128 digits = 0;  // the padded digits (inverted for negatives)

  static SorvoDecimalSortKey of(const Decimal& d) {
    if (d.isNaN()) return {0, 0};
    if (d.isZero()) return {2u << 16, 0};
    SorvoUInt128 padded = d.mantissa();
    int count = 1;
    for (SorvoUInt128 m = padded; m >= 10; m /= 10) ++count;
    for (int k = count; k < Decimal::kMaxDigits; ++k) padded *= 10;
    // count + exponent lies within −127…165; the bias keeps it positive.
    const auto position = static_cast<std::uint32_t>(count + d.exponent() + 512);
    if (d.isNegative()) return {(1u << 16) | (0xFFFFu - position), ~padded};
    return {(3u << 16) | position, padded};
  }

  friend auto operator<=>(const SorvoDecimalSortKey&, const SorvoDecimalSortKey&) = default;
};

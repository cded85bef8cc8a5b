#pragma once

// SQLite hands a REAL to text as its value rounded to 15 significant digits
// ("%!.15g"), which the connector then reads as a decimal. Most stored
// reals are the nearest double to a decimal of at most 15 significant
// digits (a price, a rate), and every such double rounds back to exactly
// that decimal: it lies within half a unit of its last bit (about 1.1e-16
// of its value) of the decimal, while every rounding tie is at least
// 5e-16 of its value away from the decimal, a margin far wider than the
// error of SQLite's extended-precision conversion. Such a value's decimal
// is found here directly, without formatting and parsing text; the tests
// hold it equal to SQLite's own text on many values.

#include <cmath>
#include <cstdint>
#include <optional>

#include "sorvo/decimal.h"

namespace SorvoSQLiteReal {

// The decimal SQLite's text of `value` reads as, when `value` is nonzero,
// lies within 1e-4…1e15 in magnitude and is the nearest double to a decimal
// with at most 15 significant digits and at most 15 decimal places;
// otherwise nullopt (the caller goes through the text).
inline std::optional<Decimal> shortDecimal(double value) {
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 1e-4 && magnitude < 1e15)) return std::nullopt;  // NaN fails too
  static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6, 1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  for (int places = 0; places <= 15; ++places) {
    const double scaled = magnitude * kPowers[places];
    if (scaled >= 1e15) return std::nullopt;  // more than 15 significant digits
    const double digits = std::nearbyint(scaled);
    // Exact: digits < 10^15 < 2^53 and 10^places are both doubles, so the
    // quotient is the nearest double to the decimal digits / 10^places.
    if (digits / kPowers[places] == magnitude)
      return Decimal::fromParts(value < 0, static_cast<std::uint64_t>(digits), -places);
  }
  return std::nullopt;
}

}  // namespace SorvoSQLiteReal

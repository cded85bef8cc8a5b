#pragma once

// The exact sum of numbers in the order they come, equal to folding them
// with Decimal::add from zero (SorvoRules::exactSum), which fails as soon
// as a partial sum does not fit the decimal.
//
// While every number has a 64-bit mantissa and a moderate exponent, the sum
// is kept as a 128-bit count of units of the smallest exponent seen. As
// long as every partial sum stays below 10^37 such units, each one fits the
// decimal exactly, so the fold could not have failed and ends on the same
// value. Anything else gives up the shortcut, and the caller folds instead.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "sorvo/decimal.h"

class SorvoDecimalRunningSum {
  __extension__ typedef __int128 Int128;

 public:
  void add(const Decimal& value) {
    if (!fast_) return;
    if (value.mantissa() > UINT64_MAX) return giveUp();
    addCompact(value.isNegative(), static_cast<std::uint64_t>(value.mantissa()), value.exponent());
  }

  // add() of the decimal with these parts, for callers that hold them
  // without a Decimal (an inline number cell).
  void addCompact(bool negative, std::uint64_t mantissa, int exponent) {
    if (!fast_) return;
    if (exponent < -kExponentRange || exponent > kExponentRange) return giveUp();
    if (!started_) {
      unit_ = exponent;
      started_ = true;
    }
    if (exponent < unit_) {
      // A finer unit: the sum so far is scaled down to it.
      const int k = unit_ - exponent;
      if (k >= kLimitDigits || magnitude(sum_) >= power(kLimitDigits - k)) return giveUp();
      sum_ *= static_cast<Int128>(power(k));
      unit_ = exponent;
    }
    const int k = exponent - unit_;
    if (k >= kLimitDigits || mantissa >= power(kLimitDigits - k)) return giveUp();
    const auto term = static_cast<Int128>(mantissa * power(k));
    sum_ += negative ? -term : term;  // both below 10^37: no overflow
    if (magnitude(sum_) >= power(kLimitDigits)) return giveUp();
  }

  // The sum, or nullopt when the shortcut was given up.
  std::optional<Decimal> value() const {
    if (!fast_) return std::nullopt;
    if (sum_ == 0) return Decimal();
    return Decimal::fromParts(sum_ < 0, magnitude(sum_), unit_);
  }

 private:
  static constexpr int kLimitDigits = 37;
  static constexpr int kExponentRange = 64;

  // 10^k for k in 0…37.
  static SorvoUInt128 power(int k) {
    static constexpr auto table = [] {
      std::array<SorvoUInt128, kLimitDigits + 1> p{};
      p[0] = 1;
      for (int i = 1; i <= kLimitDigits; ++i) p[i] = p[i - 1] * 10;
      return p;
    }();
    return table[static_cast<std::size_t>(k)];
  }
  static SorvoUInt128 magnitude(Int128 v) {
    return v < 0 ? static_cast<SorvoUInt128>(-v) : static_cast<SorvoUInt128>(v);
  }
  void giveUp() { fast_ = false; }

  Int128 sum_ = 0;
  int unit_ = 0;
  bool started_ = false;
  bool fast_ = true;
};

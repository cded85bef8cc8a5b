#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

__extension__ typedef unsigned __int128 SorvoUInt128;

// An exact base-10 number: sign, a mantissa of at most 38 decimal digits and
// an exponent in −128…127, plus a not-a-number state that cells never hold.
//
// Always compact: trailing zero digits of the mantissa move into the exponent
// as far as the exponent allows, and zero is mantissa 0, exponent 0, never
// negative. Equality and hashing are therefore plain field comparisons.
class Decimal {
 public:
  enum class Status { ok, lossOfPrecision, underflow, overflow };

  static constexpr int kMaxDigits = 38;
  static constexpr int kMinExponent = -128;
  static constexpr int kMaxExponent = 127;

  Decimal() = default;  // zero
  static Decimal fromInt(std::int64_t value);
  static Decimal nan();

  // Parses plain decimal text: optional sign, digits with an optional "." and
  // an optional exponent (the grammar of SorvoRules::decimal, without the
  // trimming and the 32-digit check). Returns nullopt for anything else, for
  // more than 38 significant digits, and when the exponent after taking the
  // fraction digits into account lies outside −128…127.
  static std::optional<Decimal> parse(std::string_view text);

  bool isNaN() const { return nan_; }
  bool isZero() const { return !nan_ && mantissa_ == 0; }
  bool isNegative() const { return negative_; }
  SorvoUInt128 mantissa() const { return mantissa_; }
  int exponent() const { return exponent_; }

  // Canonical text: plain positional digits, "-" for negatives, no exponent,
  // no grouping, no trailing fractional zeros ("NaN" for not-a-number).
  std::string toString() const;
  void appendTo(std::string& out) const;

  // Exact addition; `result` is set only when the status is ok. A result that
  // needs more than 38 digits or lies outside the exponent range is not ok.
  static Status add(const Decimal& a, const Decimal& b, Decimal& result);
  // Addition with plain rounding: an exact sum as add() gives it, else the
  // sum rounded half away from zero to 38 significant digits, which sets
  // `result` and reports lossOfPrecision. Overflow and NaN operands leave
  // `result` unset.
  static Status addRounded(const Decimal& a, const Decimal& b, Decimal& result);
  // Division correctly rounded to 38 significant digits, half away from zero.
  // Division by zero or a result outside the exponent range gives not ok.
  static Status divide(const Decimal& a, const Decimal& b, Decimal& result);

  // Total order by numeric value (NaN sorts before every number).
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);
  friend bool operator==(const Decimal& a, const Decimal& b) {
    return a.nan_ == b.nan_ && a.negative_ == b.negative_ && a.exponent_ == b.exponent_ &&
           a.mantissa_ == b.mantissa_;
  }
  std::size_t hash() const;

  // Builds a compact value from parts; used by the parser and arithmetic.
  // Returns nullopt when the value cannot be represented.
  static std::optional<Decimal> fromParts(bool negative, SorvoUInt128 mantissa, int exponent);

 private:
  SorvoUInt128 mantissa_ = 0;
  std::int16_t exponent_ = 0;
  bool negative_ = false;
  bool nan_ = false;
};

template <>
struct std::hash<Decimal> {
  std::size_t operator()(const Decimal& d) const noexcept { return d.hash(); }
};

#include "sorvo/decimal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using U128 = SorvoUInt128;
using U64 = std::uint64_t;

constexpr std::array<U128, 39> makePowersOfTen() {
  std::array<U128, 39> p{};
  p[0] = 1;
  for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}
constexpr std::array<U128, 39> kPow10 = makePowersOfTen();
constexpr U128 kMantissaLimit = kPow10[Decimal::kMaxDigits];  // the first 39-digit value
constexpr U64 kTen19 = 10000000000000000000ULL;

// Digits of a non-zero mantissa (1 for zero); at most 39 for any 128-bit value.
int digitCount(U128 v) {
  int n = 1;
  while (n < 39 && v >= kPow10[static_cast<std::size_t>(n)]) ++n;
  return n;
}

// Unsigned 256-bit integer, wide enough for a 38-digit mantissa shifted by
// up to 38 decimal places (below 10^77). Limbs are little-endian.
struct U256 {
  std::array<U64, 4> w{};

  static U256 from(U128 v) {
    U256 r;
    r.w[0] = static_cast<U64>(v);
    r.w[1] = static_cast<U64>(v >> 64);
    return r;
  }
  bool fitsU128() const { return w[2] == 0 && w[3] == 0; }
  U128 low() const { return (static_cast<U128>(w[1]) << 64) | w[0]; }
  bool bit(int i) const { return (w[static_cast<std::size_t>(i / 64)] >> (i % 64)) & 1U; }
  void setBit(int i) { w[static_cast<std::size_t>(i / 64)] |= U64{1} << (i % 64); }

  // The caller keeps the product below 2^256.
  void multiplyBy(U64 m) {
    U128 carry = 0;
    for (auto& limb : w) {
      const U128 t = static_cast<U128>(limb) * m + carry;
      limb = static_cast<U64>(t);
      carry = t >> 64;
    }
  }
  void multiplyByPowerOfTen(int k) {
    for (; k >= 19; k -= 19) multiplyBy(kTen19);
    if (k > 0) multiplyBy(static_cast<U64>(kPow10[static_cast<std::size_t>(k)]));
  }
  // Divides in place and returns the remainder.
  U64 divideBy(U64 d) {
    U128 rem = 0;
    for (std::size_t i = w.size(); i-- > 0;) {
      const U128 cur = (rem << 64) | w[i];
      w[i] = static_cast<U64>(cur / d);
      rem = cur % d;
    }
    return static_cast<U64>(rem);
  }
  void shiftLeftOne() {
    for (std::size_t i = w.size(); i-- > 1;) w[i] = (w[i] << 1) | (w[i - 1] >> 63);
    w[0] <<= 1;
  }
};

int compare(const U256& a, const U256& b) {
  for (std::size_t i = a.w.size(); i-- > 0;) {
    if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
  }
  return 0;
}

U256 add(const U256& a, const U256& b) {
  U256 r;
  U64 carry = 0;
  for (std::size_t i = 0; i < r.w.size(); ++i) {
    const U128 t = static_cast<U128>(a.w[i]) + b.w[i] + carry;
    r.w[i] = static_cast<U64>(t);
    carry = static_cast<U64>(t >> 64);
  }
  return r;
}

// Requires a >= b.
U256 subtract(const U256& a, const U256& b) {
  U256 r;
  U64 borrow = 0;
  for (std::size_t i = 0; i < r.w.size(); ++i) {
    const U64 bi = b.w[i] + borrow;
    borrow = (bi < borrow || a.w[i] < bi) ? 1 : 0;
    r.w[i] = a.w[i] - bi;
  }
  return r;
}

// Quotient of num / den rounded half away from zero. Requires den != 0 and
// den < 2^255 so that the shifted remainder never overflows.
U256 roundedQuotient(const U256& num, const U256& den) {
  U256 q;
  U256 r;
  for (int i = 255; i >= 0; --i) {
    r.shiftLeftOne();
    if (num.bit(i)) r.w[0] |= 1;
    if (compare(r, den) >= 0) {
      r = subtract(r, den);
      q.setBit(i);
    }
  }
  // Round up when the remainder is at least half the divisor: r >= den - r.
  if (compare(r, subtract(den, r)) >= 0) q = add(q, U256::from(1));
  return q;
}

// Writes the digits of v (no sign) to buf and returns their count.
int writeDigits(U128 v, char* buf) {
  if (v <= UINT64_MAX) {
    return static_cast<int>(std::to_chars(buf, buf + 40, static_cast<U64>(v)).ptr - buf);
  }
  // v < 2^128 < 10^39, so the high part is below 10^20 and fits 64 bits.
  const U64 high = static_cast<U64>(v / kTen19);
  U64 low = static_cast<U64>(v % kTen19);
  const int n = static_cast<int>(std::to_chars(buf, buf + 21, high).ptr - buf);
  for (int i = n + 18; i >= n; --i) {
    buf[i] = static_cast<char>('0' + low % 10);
    low /= 10;
  }
  return n + 19;
}

U64 mix(U64 x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Decimal Decimal::fromInt(std::int64_t value) {
  const U64 magnitude = value < 0 ? U64{0} - static_cast<U64>(value) : static_cast<U64>(value);
  return *fromParts(value < 0, magnitude, 0);
}

Decimal Decimal::nan() {
  Decimal d;
  d.nan_ = true;
  return d;
}

std::optional<Decimal> Decimal::fromParts(bool negative, SorvoUInt128 mantissa, int exponent) {
  if (mantissa == 0) return Decimal();
  // Most mantissas fit 64 bits, where dividing by ten is a multiplication
  // rather than a call into the 128-bit division.
  if (mantissa <= UINT64_MAX) {
    auto small = static_cast<std::uint64_t>(mantissa);
    while (exponent < kMaxExponent && small % 10 == 0) {
      small /= 10;
      ++exponent;
    }
    mantissa = small;
  } else {
    // Only a mantissa wider than 64 bits is left with zeros to strip.
    while (exponent < kMaxExponent && mantissa % 10 == 0) {
      mantissa /= 10;
      ++exponent;
    }
  }
  // An exponent above the range still fits when the mantissa has room for
  // the extra zero digits (10^128 is 10e127).
  while (exponent > kMaxExponent && mantissa < kPow10[kMaxDigits - 1]) {
    mantissa *= 10;
    --exponent;
  }
  if (mantissa >= kMantissaLimit || exponent < kMinExponent || exponent > kMaxExponent) return std::nullopt;
  Decimal d;
  d.mantissa_ = mantissa;
  d.exponent_ = static_cast<std::int16_t>(exponent);
  d.negative_ = negative;
  return d;
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t intStart = i;
  while (i < n && isDigit(text[i])) ++i;
  const std::size_t intEnd = i;
  std::size_t fracStart = i;
  std::size_t fracEnd = i;
  if (i < n && text[i] == '.') {
    fracStart = ++i;
    while (i < n && isDigit(text[i])) ++i;
    fracEnd = i;
  }
  if (intEnd == intStart && fracEnd == fracStart) return std::nullopt;

  // Saturates: anything this large is out of range whatever the fraction.
  std::int64_t exponent = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exponentNegative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
      exponentNegative = text[i] == '-';
      ++i;
    }
    const std::size_t start = i;
    for (; i < n && isDigit(text[i]); ++i) {
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (i == start) return std::nullopt;
    if (exponentNegative) exponent = -exponent;
  }
  if (i != n) return std::nullopt;

  const auto fractionDigits = static_cast<std::int64_t>(fracEnd - fracStart);
  const std::int64_t scaled = exponent - fractionDigits;
  if (scaled < kMinExponent || scaled > kMaxExponent) return std::nullopt;

  // Leading zeros are dropped; zeros between significant digits are kept
  // pending until the next non-zero digit, so trailing zeros end up in the
  // exponent and never count toward the 38 digits.
  U128 mantissa = 0;
  int significant = 0;
  std::int64_t pendingZeros = 0;
  auto take = [&](char c) {
    if (c == '0') {
      if (significant > 0) ++pendingZeros;
      return true;
    }
    if (significant + pendingZeros + 1 > kMaxDigits) return false;
    for (; pendingZeros > 0; --pendingZeros, ++significant) mantissa *= 10;
    mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
    ++significant;
    return true;
  };
  for (std::size_t k = intStart; k < intEnd; ++k)
    if (!take(text[k])) return std::nullopt;
  for (std::size_t k = fracStart; k < fracEnd; ++k)
    if (!take(text[k])) return std::nullopt;
  if (significant == 0) return Decimal();

  // Beyond 127 + 38 nothing fits; clamping keeps the int conversion safe.
  const std::int64_t finalExponent = std::min<std::int64_t>(scaled + pendingZeros, 1000);
  return fromParts(negative, mantissa, static_cast<int>(finalExponent));
}

std::string Decimal::toString() const {
  std::string out;
  appendTo(out);
  return out;
}

void Decimal::appendTo(std::string& out) const {
  if (nan_) {
    out += "NaN";
    return;
  }
  char buf[40];
  const int n = writeDigits(mantissa_, buf);
  if (negative_) out += '-';
  const int e = exponent_;
  if (e >= 0) {
    out.append(buf, static_cast<std::size_t>(n));
    out.append(static_cast<std::size_t>(e), '0');
    return;
  }
  const int fraction = -e;
  if (fraction < n) {
    out.append(buf, static_cast<std::size_t>(n - fraction));
    out += '.';
    out.append(buf + (n - fraction), static_cast<std::size_t>(fraction));
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(fraction - n), '0');
    out.append(buf, static_cast<std::size_t>(n));
  }
}

Decimal::Status Decimal::add(const Decimal& a, const Decimal& b, Decimal& result) {
  if (a.nan_ || b.nan_) return Status::lossOfPrecision;
  if (a.isZero()) {
    result = b;
    return Status::ok;
  }
  if (b.isZero()) {
    result = a;
    return Status::ok;
  }
  const Decimal& high = a.exponent_ >= b.exponent_ ? a : b;
  const Decimal& low = &high == &a ? b : a;
  const int shift = high.exponent_ - low.exponent_;
  // With different exponents the operand with the smaller one is compact
  // (its exponent is below the maximum), so its last digit is non-zero and
  // stays the last digit of the sum: the sum then needs at least `shift + 1`
  // digits, which cannot fit once the shift exceeds 38.
  if (shift > kMaxDigits) return Status::lossOfPrecision;

  U256 x = U256::from(high.mantissa_);
  x.multiplyByPowerOfTen(shift);
  const U256 y = U256::from(low.mantissa_);
  U256 sum;
  bool negative = high.negative_;
  if (high.negative_ == low.negative_) {
    sum = ::add(x, y);
  } else {
    const int order = compare(x, y);
    if (order == 0) {
      result = Decimal();
      return Status::ok;
    }
    if (order > 0) {
      sum = subtract(x, y);
    } else {
      sum = subtract(y, x);
      negative = low.negative_;
    }
  }

  int exponent = low.exponent_;
  while (exponent < kMaxExponent) {
    U256 reduced = sum;
    if (reduced.divideBy(10) != 0) break;
    sum = reduced;
    ++exponent;
  }
  if (!sum.fitsU128() || sum.low() >= kMantissaLimit)
    return exponent == kMaxExponent ? Status::overflow : Status::lossOfPrecision;
  result.mantissa_ = sum.low();
  result.exponent_ = static_cast<std::int16_t>(exponent);
  result.negative_ = negative;
  result.nan_ = false;
  return Status::ok;
}

Decimal::Status Decimal::addRounded(const Decimal& a, const Decimal& b, Decimal& result) {
  const Status exact = add(a, b, result);
  if (exact != Status::lossOfPrecision || a.nan_ || b.nan_) return exact;

  // Rare and never on a hot path, so plain decimal digits do: both
  // magnitudes aligned at the smaller exponent, least significant digit
  // first (at most 255 + 39 places).
  const int base = std::min<int>(a.exponent_, b.exponent_);
  const auto digitsOf = [base](const Decimal& d) {
    std::vector<int> out(static_cast<std::size_t>(d.exponent_ - base), 0);
    char buf[40];
    const int n = writeDigits(d.mantissa_, buf);
    for (int i = n - 1; i >= 0; --i) out.push_back(buf[i] - '0');
    return out;
  };
  std::vector<int> x = digitsOf(a);
  std::vector<int> y = digitsOf(b);
  bool negative = a.negative_;
  const auto larger = [](const std::vector<int>& p, const std::vector<int>& q) {
    if (p.size() != q.size()) return p.size() > q.size();
    for (std::size_t i = p.size(); i-- > 0;)
      if (p[i] != q[i]) return p[i] > q[i];
    return false;
  };
  if (a.negative_ != b.negative_ && larger(y, x)) {
    std::swap(x, y);
    negative = b.negative_;
  }
  x.resize(std::max(x.size(), y.size()) + 1, 0);
  y.resize(x.size(), 0);
  const int step = a.negative_ == b.negative_ ? 1 : -1;
  int carry = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    int digit = x[i] + step * y[i] + carry;
    carry = 0;
    if (digit >= 10) {
      digit -= 10;
      carry = 1;
    } else if (digit < 0) {
      digit += 10;
      carry = -1;
    }
    x[i] = digit;
  }
  while (!x.empty() && x.back() == 0) x.pop_back();

  // Keep the 38 leading digits; the first dropped one decides the rounding.
  const std::size_t drop = x.size() > static_cast<std::size_t>(kMaxDigits) ? x.size() - kMaxDigits : 0;
  U128 mantissa = 0;
  for (std::size_t i = x.size(); i-- > drop;) mantissa = mantissa * 10 + static_cast<unsigned>(x[i]);
  if (drop > 0 && x[drop - 1] >= 5) ++mantissa;
  const auto value = fromParts(negative, mantissa, base + static_cast<int>(drop));
  if (!value) return Status::overflow;
  result = *value;
  return Status::lossOfPrecision;
}

Decimal::Status Decimal::divide(const Decimal& a, const Decimal& b, Decimal& result) {
  if (a.nan_ || b.nan_) return Status::lossOfPrecision;
  if (b.isZero()) return Status::overflow;
  if (a.isZero()) {
    result = Decimal();
    return Status::ok;
  }
  const bool negative = a.negative_ != b.negative_;
  const U256 den = U256::from(b.mantissa_);
  const U256 limit = U256::from(kMantissaLimit);

  // Scale the dividend so the quotient has exactly 38 digits: with
  // k = 38 + digits(b) - digits(a) it has 38 or 39, and one step less fixes
  // the latter. k stays within 0…75, so the dividend stays below 10^76.
  int k = kMaxDigits + digitCount(b.mantissa_) - digitCount(a.mantissa_);
  U256 q;
  for (;; --k) {
    U256 num = U256::from(a.mantissa_);
    num.multiplyByPowerOfTen(k);
    q = roundedQuotient(num, den);
    if (compare(q, limit) < 0) break;
    // Either 39 digits before rounding, or 99…9 rounded up to 10^38: one
    // place less fixes both. A second step happens only when rounding again
    // reaches 10^38, which needs k >= 2 (a quotient of at most 38 digits at
    // k = 0 has no remainder to round), so k never goes below 0.
  }
  int exponent = a.exponent_ - b.exponent_ - k;
  U128 mantissa = q.low();
  while (exponent < kMaxExponent && mantissa % 10 == 0) {
    mantissa /= 10;
    ++exponent;
  }

  if (exponent < kMinExponent) {
    // Too small for 38 digits: round afresh at the smallest exponent, which
    // keeps fewer digits; nothing left means underflow.
    const int places = a.exponent_ - b.exponent_ - kMinExponent;  // below k
    U256 num = U256::from(a.mantissa_);
    U256 divisor = den;
    if (places >= 0) {
      num.multiplyByPowerOfTen(places);
    } else {
      // The quotient of the mantissas is below 10^38, so 39 or more places
      // leave less than a tenth of the smallest unit.
      if (-places > kMaxDigits) return Status::underflow;
      divisor.multiplyByPowerOfTen(-places);
    }
    const U256 small = roundedQuotient(num, divisor);
    if (small.fitsU128() && small.low() == 0) return Status::underflow;
    mantissa = small.low();
    exponent = kMinExponent;
  }

  const auto value = fromParts(negative, mantissa, exponent);
  if (!value) return Status::overflow;
  result = *value;
  return Status::ok;
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  if (a.nan_ || b.nan_) {
    if (a.nan_ && b.nan_) return std::strong_ordering::equal;
    return a.nan_ ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  const int signA = a.mantissa_ == 0 ? 0 : (a.negative_ ? -1 : 1);
  const int signB = b.mantissa_ == 0 ? 0 : (b.negative_ ? -1 : 1);
  if (signA != signB || signA == 0) return signA <=> signB;

  // Compare magnitudes: first by the position of the leading digit, then by
  // the mantissas brought to the same digit count.
  const int digitsA = digitCount(a.mantissa_);
  const int digitsB = digitCount(b.mantissa_);
  std::strong_ordering magnitude = (digitsA + a.exponent_) <=> (digitsB + b.exponent_);
  if (magnitude == 0) {
    U128 ma = a.mantissa_;
    U128 mb = b.mantissa_;
    if (digitsA < digitsB) ma *= kPow10[static_cast<std::size_t>(digitsB - digitsA)];
    if (digitsB < digitsA) mb *= kPow10[static_cast<std::size_t>(digitsA - digitsB)];
    magnitude = ma <=> mb;
  }
  return signA > 0 ? magnitude : 0 <=> magnitude;
}

std::size_t Decimal::hash() const {
  U64 h = mix(static_cast<U64>(mantissa_));
  h = mix(h ^ static_cast<U64>(mantissa_ >> 64));
  h = mix(h ^ (static_cast<U64>(static_cast<std::uint16_t>(exponent_)) | (U64{negative_} << 16) |
               (U64{nan_} << 17)));
  return static_cast<std::size_t>(h);
}

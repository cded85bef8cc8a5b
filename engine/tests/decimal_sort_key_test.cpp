#include "decimal_sort_key.h"

#include "decimal_order.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

int sign(std::strong_ordering o) { return o < 0 ? -1 : (o > 0 ? 1 : 0); }

// Decimals near the edges that matter: equal values written differently,
// every digit count, both exponent limits, both signs and zero.
std::vector<Decimal> sampleDecimals() {
  std::vector<Decimal> out = {Decimal(), Decimal::nan()};
  for (const char* text : {"1", "1.5", "1.50", "15", "0.15", "-1.5", "-15", "9", "10", "99999999999999999999999999999999999999",
                           "-99999999999999999999999999999999999999", "1e127", "1e-128", "-1e127", "-1e-128",
                           "18446744073709551615", "18446744073709551616", "0.000001", "-0.000001"}) {
    out.push_back(*Decimal::parse(text));
  }
  std::mt19937_64 random(7);
  for (int i = 0; i < 400; ++i) {
    SorvoUInt128 mantissa = random() % 1000;
    const int extra = static_cast<int>(random() % 36);
    for (int k = 0; k < extra; ++k) mantissa = mantissa * 10 + random() % 10;
    const int exponent = static_cast<int>(random() % 40) - 20;
    if (auto d = Decimal::fromParts(random() % 2 == 0, mantissa, exponent)) out.push_back(*d);
  }
  return out;
}

TEST(DecimalSortKeyTest, OrdersExactlyAsTheDecimals) {
  const auto values = sampleDecimals();
  for (const Decimal& a : values) {
    const SorvoDecimalSortKey keyA = SorvoDecimalSortKey::of(a);
    for (const Decimal& b : values) {
      const int expected = sign(a <=> b);
      if (sign(keyA <=> SorvoDecimalSortKey::of(b)) != expected) {
        ADD_FAILURE() << a.toString() << " <=> " << b.toString() << " should be " << expected;
        return;
      }
    }
  }
}

// Inline number cells give their key from the parts; it must be the key of
// the decimal, at every digit count and power-of-ten boundary.
TEST(DecimalSortKeyTest, KeyFromCompactPartsEqualsTheDecimalKey) {
  std::vector<Decimal> values = sampleDecimals();
  for (std::uint64_t p = 1, k = 0; k < 20; ++k, p *= 10)
    for (const std::uint64_t m : {p - 1, p, p + 1})
      for (const int exponent : {-128, -3, 0, 5, 127})
        if (auto d = Decimal::fromParts(m % 2 == 0, m, exponent)) values.push_back(*d);
  values.push_back(*Decimal::fromParts(false, UINT64_MAX, 0));
  for (const Decimal& d : values) {
    if (d.isNaN() || d.mantissa() > UINT64_MAX) continue;
    SCOPED_TRACE(d.toString());
    EXPECT_EQ(SorvoDecimalSortKey::ofCompact(d.isNegative(), static_cast<std::uint64_t>(d.mantissa()), d.exponent()),
              SorvoDecimalSortKey::of(d));
  }
}

// The 12-byte key of a compact decimal of up to 19 digits orders exactly
// as the full key, at every digit count and power-of-ten boundary; a
// mantissa of 20 digits has none.
TEST(DecimalSortKeyTest, NarrowKeyOrdersAsTheFullKey) {
  std::vector<Decimal> values = sampleDecimals();
  for (std::uint64_t p = 1, k = 0; k < 20; ++k, p *= 10)
    for (const std::uint64_t m : {p - 1, p, p + 1})
      for (const int exponent : {-128, -3, 0, 5, 127})
        for (const bool negative : {false, true})
          if (auto d = Decimal::fromParts(negative, m, exponent)) values.push_back(*d);
  values.push_back(*Decimal::fromParts(false, UINT64_MAX, 0));
  struct Keys {
    Decimal value;
    SorvoDecimalSortKey full;
    std::uint32_t rank;
    std::uint64_t digits;
  };
  std::vector<Keys> narrow;
  for (const Decimal& d : values) {
    if (d.isNaN() || d.mantissa() > UINT64_MAX) continue;
    const auto mantissa = static_cast<std::uint64_t>(d.mantissa());
    Keys keys{d, SorvoDecimalSortKey::of(d), 0, 0};
    const bool has =
        SorvoDecimalSortKey::narrowOfCompact(d.isNegative(), mantissa, d.exponent(), keys.rank, keys.digits);
    EXPECT_EQ(has, mantissa < 10'000'000'000'000'000'000ull) << d.toString();
    if (has) narrow.push_back(keys);
  }
  ASSERT_GT(narrow.size(), 300u);
  for (const Keys& a : narrow)
    for (const Keys& b : narrow) {
      const int got = a.rank != b.rank ? (a.rank < b.rank ? -1 : 1) : (a.digits < b.digits ? -1 : a.digits > b.digits);
      if (got != sign(a.full <=> b.full)) {
        ADD_FAILURE() << a.value.toString() << " <=> " << b.value.toString();
        return;
      }
    }
}

// The radix order must equal the stable comparison sort, ties included:
// lists drawn with many repeats, values equal but written differently, and
// 38-digit values that differ only past the prefix the radix sort reads.
TEST(DecimalSortKeyTest, RadixOrderEqualsTheStableComparisonOrder) {
  std::vector<Decimal> pool = sampleDecimals();
  for (const char* text : {"12345678901234567890123456789012345678", "12345678901234567890123456789012345677",
                           "12345678901234567890123456789012345679", "-12345678901234567890123456789012345678",
                           "-12345678901234567890123456789012345677", "1.2345678901234567890123456789012345678",
                           "1.23456789012345678901234567890123456780", "0"}) {
    pool.push_back(*Decimal::parse(text));
  }
  std::mt19937_64 random(11);
  for (const std::size_t size : {std::size_t{1023}, std::size_t{1024}, std::size_t{5000}, std::size_t{40000}}) {
    for (const std::size_t distinct : {std::size_t{3}, std::size_t{40}, pool.size()}) {
      std::vector<SorvoDecimalSortKey> keys;
      for (std::size_t i = 0; i < size; ++i) keys.push_back(SorvoDecimalSortKey::of(pool[random() % distinct]));
      for (const bool ascending : {true, false}) {
        SCOPED_TRACE(std::to_string(size) + " keys of " + std::to_string(distinct) + (ascending ? " up" : " down"));
        EXPECT_EQ(SorvoDecimalOrder::sorted(keys, ascending), SorvoDecimalOrder::byComparison(keys, ascending));
      }
    }
  }
  // Long lists split into buckets by their highest differing bits: values
  // crowded into a narrow range (so into a few large buckets sorted by
  // their lower bits), a few far from them, and both signs.
  std::vector<SorvoDecimalSortKey> crowded;
  for (int i = 0; i < 40'000; ++i) {
    const std::uint64_t r = random();
    const std::string text = r % 20 == 0   ? "-" + std::to_string(r % 97) + ".25"
                             : r % 20 == 1 ? std::to_string(r % 5) + "." + std::to_string(r % 1000)
                                           : "1000." + std::to_string(r % 100'000);
    crowded.push_back(SorvoDecimalSortKey::of(*Decimal::parse(text)));
  }
  for (const bool ascending : {true, false}) {
    SCOPED_TRACE(ascending ? "crowded up" : "crowded down");
    EXPECT_EQ(SorvoDecimalOrder::sorted(crowded, ascending), SorvoDecimalOrder::byComparison(crowded, ascending));
  }
}

}  // namespace

#include "decimal_sort_key.h"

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

}  // namespace

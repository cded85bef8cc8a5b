/*
 * Exercises Decimal through tables of decimal text: parsing, canonical output, ordering, hashing,
 * addition and division. The helper dec() turns text into values, so almost every test also leans
 * on the parser, and results are compared mainly as canonical text. Two limits shape the cases: a
 * mantissa holds at most 38 significant digits, and the exponent runs from -128 to 127. Arithmetic
 * tests that expect a failure preload the output with 42, so that a write on failure would show.
 */
#include "sorvo/decimal.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <unordered_set>

namespace {

// For text that must parse. A refusal records a failure but doesn't stop the test: NaN stands in,
// so the caller never dereferences an empty optional.
Decimal dec(std::string_view text) {
  auto d = Decimal::parse(text);
  EXPECT_TRUE(d.has_value()) << text;
  return d.value_or(Decimal::nan());
}

// The largest mantissa, 10^38 - 1. Adding one unit gives 10^38, which still fits because its
// trailing zeros move into the exponent.
const std::string kMax38 = std::string(38, '9');

// Canonical text has no exponent, no plus sign, no needless zeros at either end and no sign on
// zero, so each value has a single spelling.
TEST(DecimalTest, CanonicalTextIsPlainPositionalDigits) {
  struct Case {
    std::string text;
    std::string canonical;
  };
  // The written exponent and the fraction digits combine: "-12.340E+2" is 12340 with exponent 2 -
  // 3 = -1, which reduces to -1234. The longest outputs come from kMax38 with exponent 127, 165
  // digits in all.
  const Case cases[] = {
      {"0", "0"},
      {"-0", "0"},
      {"-0.000e5", "0"},
      {"1.50", "1.5"},
      {"25e1", "250"},
      {"2.5e1", "25"},
      {"-0.5", "-0.5"},
      {"1e-3", "0.001"},
      {"+3", "3"},
      {"5.", "5"},
      {".5", "0.5"},
      {"007.100", "7.1"},
      {"100", "100"},
      {"-12.340E+2", "-1234"},
      {"1e3", "1000"},
      {kMax38, kMax38},
      {"-" + kMax38 + "e-38", "-0." + kMax38},
      {"1e-128", "0." + std::string(127, '0') + "1"},
      {"1e127", "1" + std::string(127, '0')},
      {"10e127", "1" + std::string(128, '0')},
      {"1" + std::string(128, '0'), "1" + std::string(128, '0')},
      {kMax38 + "e127", kMax38 + std::string(127, '0')},
      {"0." + std::string(127, '0') + "1", "0." + std::string(127, '0') + "1"},
      {"18446744073709551616", "18446744073709551616"},  // 2^64: the two-part digit path
      {"10000000000000000000000000000000000001", "10000000000000000000000000000000000001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Decimal d = dec(c.text);
    EXPECT_EQ(d.toString(), c.canonical);
    // Text already in the string must stay, since appendTo adds to the end and doesn't replace.
    std::string appended = "x";
    d.appendTo(appended);
    EXPECT_EQ(appended, "x" + c.canonical);
    EXPECT_EQ(dec(c.canonical), d);  // the canonical text reads back
  }
}

// Trailing zeros move from the mantissa to the exponent: 1.500 is 1500e-3 and is held as 15e-1.
// Zero has one form, without sign and with exponent 0, whatever was written.
TEST(DecimalTest, ValuesStayCompact) {
  const Decimal d = dec("1.500");
  EXPECT_EQ(d.mantissa(), 15U);
  EXPECT_EQ(d.exponent(), -1);
  const Decimal zero = dec("-0.00e7");
  EXPECT_TRUE(zero.isZero());
  EXPECT_FALSE(zero.isNegative());
  EXPECT_EQ(zero.exponent(), 0);
  EXPECT_EQ(zero, Decimal());
  // 10^128 keeps a trailing zero because the exponent cannot reach 128.
  const Decimal big = dec("1e127");
  EXPECT_EQ(Decimal::fromParts(false, 1, 128), Decimal::fromParts(false, 10, 127));
  EXPECT_EQ(Decimal::fromParts(false, 10, 127)->mantissa(), 10U);
  EXPECT_EQ(big.mantissa(), 1U);
  // A zero mantissa drops both the sign and the exponent passed with it.
  EXPECT_EQ(Decimal::fromParts(true, 0, 50), Decimal());
  // An exponent below the limit is accepted when trailing zeros can lift it back: 1500e-130 is
  // 15e-128, which is 1.5e-127.
  EXPECT_EQ(Decimal::fromParts(false, 1500, -130), dec("1.5e-127"));
}

TEST(DecimalTest, ParseRefusesMalformedAndUnrepresentableText) {
  // Text is held to a stricter exponent rule than fromParts: "1e128" is refused here, though
  // fromParts(false, 1, 128) gives 10e127. Zero gets no exception, so "0e200" is refused too. The
  // last two exponents don't fit in 64 bits and must be refused, not wrapped into range.
  const std::string refused[] = {
      "",        ".",       "+",     "-",     "e5",    "1e",     "1e+",   "1,5",   "1 000", "12abc",
      " 1",      "1 ",      "inf",   "nan",   "NaN",   "0x10",   "1..2",  "1.2.3", "--1",   "1e5.5",
      "1e128",   "0e200",   "1e-129", "0.1e-128", "١٢",
      kMax38 + "9",  // 39 significant digits
      "1" + std::string(37, '0') + "1",
      "1" + std::string(200, '0'),  // 10^200 has no 38-digit form
      "0." + std::string(128, '0') + "1",
      "1." + std::string(129, '0'),  // the fraction digits push the exponent below −128
      "1e99999999999999999999999",
      "1e-99999999999999999999999",
  };
  for (const auto& text : refused) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Decimal::parse(text).has_value());
  }
}

TEST(DecimalTest, ExponentRangeCountsFractionDigits) {
  struct Case {
    std::string_view text;
    bool accepted;
  };
  // The number tested against -128 to 127 is the written exponent less the count of fraction
  // digits. So "1.5e128" passes as 15e127, while "0.5e-128" fails as 5e-129.
  constexpr Case cases[] = {
      {"1e127", true},    {"1e128", false},    {"1e-128", true},   {"1e-129", false},
      {"0e200", false},   {"0e127", true},     {"1.5e128", true},  {"15e-129", false},
      {"0.5e-127", true}, {"0.5e-128", false}, {"100e127", true},  {"1e+127", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Decimal::parse(c.text).has_value(), c.accepted);
  }
}

TEST(DecimalTest, LeadingAndTrailingZerosDoNotCountAsSignificant) {
  // Of these 128 digits just 1 + 36 + 1 = 38 are significant. The 50 leading zeros vanish and the
  // 40 trailing ones become the exponent.
  const std::string longZeros = std::string(50, '0') + "1" + std::string(36, '0') + "2" + std::string(40, '0');
  const Decimal d = dec(longZeros);
  EXPECT_EQ(d.exponent(), 40);
  EXPECT_EQ(d.toString(), "1" + std::string(36, '0') + "2" + std::string(40, '0'));
}

TEST(DecimalTest, FromIntCoversTheWholeRange) {
  EXPECT_EQ(Decimal::fromInt(0), Decimal());
  EXPECT_EQ(Decimal::fromInt(-120).toString(), "-120");
  EXPECT_EQ(Decimal::fromInt(-120).exponent(), 1);
  // The magnitude of INT64_MIN is 2^63, one more than INT64_MAX, so it can't be had by negating
  // within a signed 64-bit integer.
  EXPECT_EQ(Decimal::fromInt(INT64_MIN).toString(), "-9223372036854775808");
  EXPECT_EQ(Decimal::fromInt(INT64_MAX).toString(), "9223372036854775807");
}

TEST(DecimalTest, OrderIsByValue) {
  // Strictly increasing.
  const std::string ascending[] = {
      "-" + kMax38 + "e127", "-1e20", "-10.5", "-10", "-9.99", "-1e-128", "0", "1e-128", "2e-128",
      "0.09",                "0.1",   "0.11",  "1",   "1.0000000000000000000000000000000000001",
      "9",                   "10",    "99e10", "1e12", kMax38,  "1e38",    kMax38 + "e127",
  };
  // The list is strictly increasing, so comparing two positions gives the expected order of the
  // two values. Both directions and each value against itself are covered. Pairs such as 99e10 and
  // 1e12 show that neither the mantissa nor the exponent alone decides.
  const std::size_t n = std::size(ascending);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      SCOPED_TRACE(ascending[i] + " vs " + ascending[j]);
      EXPECT_EQ(dec(ascending[i]) <=> dec(ascending[j]), i <=> j);
    }
  }
  EXPECT_EQ(dec("1.50") <=> dec("1.5"), std::strong_ordering::equal);
  EXPECT_EQ(dec("1.50"), dec("1.5"));
  // NaN sorts below even a large negative number and equals itself, so the order stays total and
  // sorting needs no special case.
  EXPECT_EQ(Decimal::nan() <=> dec("-1e127"), std::strong_ordering::less);
  EXPECT_EQ(Decimal::nan() <=> Decimal::nan(), std::strong_ordering::equal);
  EXPECT_NE(Decimal::nan(), Decimal());
}

TEST(DecimalTest, EqualValuesHashAlike) {
  EXPECT_EQ(dec("1.50").hash(), dec("1.5").hash());
  EXPECT_EQ(dec("-0").hash(), Decimal().hash());
  // 1, 1.0 and 10e-1 are one value and must collapse to one entry. With -1 and 0.1 that makes
  // three.
  const std::unordered_set<Decimal> set = {dec("1"), dec("1.0"), dec("10e-1"), dec("-1"), dec("0.1")};
  EXPECT_EQ(set.size(), 3U);
}

TEST(DecimalTest, AdditionIsExact) {
  struct Case {
    std::string a;
    std::string b;
    std::string sum;
  };
  // The exact sum must fit once trailing zeros are dropped. 1e20 + 1e-17 needs 21 integer digits
  // and 17 fraction digits, just 38.
  const Case cases[] = {
      {"0.1", "0.2", "0.3"},
      {"0.5", "0.5", "1"},
      {"-1.25", "1.25", "0"},
      {"-5", "3", "-2"},
      {"3", "-5", "-2"},
      {"0", "-7.5", "-7.5"},
      {"1e20", "1e-17", "100000000000000000000.00000000000000001"},  // exactly 38 digits
      {kMax38, "-" + kMax38, "0"},
      {kMax38 + "e-38", "1e-38", "1"},
      {kMax38, "1", "1" + std::string(38, '0')},  // 10^38 compacts to one digit
      {"1e-128", "1e-128", "0." + std::string(127, '0') + "2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " + " + c.b);
    // Each sum is taken in both operand orders, because aligning the exponents treats the larger
    // and the smaller one differently.
    for (const bool swapped : {false, true}) {
      Decimal result = Decimal::fromInt(42);
      const auto status = swapped ? Decimal::add(dec(c.b), dec(c.a), result) : Decimal::add(dec(c.a), dec(c.b), result);
      ASSERT_EQ(status, Decimal::Status::ok);
      EXPECT_EQ(result.toString(), c.sum);
      EXPECT_EQ(result, dec(c.sum));
    }
  }
}

TEST(DecimalTest, AdditionNeedingMoreThan38DigitsIsRefusedNotRounded) {
  struct Case {
    std::string a;
    std::string b;
    Decimal::Status status;
  };
  // lossOfPrecision means that the sum is in range but has too many digits: 1e38 - 0.1 is 38 nines
  // followed by .9, 39 digits. overflow means that the size itself is too great: 99…9e127 + 1e127
  // is 10^165, and even with 38 digits it would need exponent 128.
  const Case cases[] = {
      {kMax38, "0.1", Decimal::Status::lossOfPrecision},
      {"1e20", "1e-18", Decimal::Status::lossOfPrecision},  // 39 digits
      {"1e127", "1e-128", Decimal::Status::lossOfPrecision},
      {kMax38 + "e10", "1", Decimal::Status::lossOfPrecision},
      {"1e38", "-1e-1", Decimal::Status::lossOfPrecision},
      {"1e127", "-1e-10", Decimal::Status::lossOfPrecision},
      {kMax38 + "e89", kMax38 + "e89", Decimal::Status::lossOfPrecision},  // 39 digits, no trailing zero
      {kMax38 + "e127", "1e127", Decimal::Status::overflow},
      {"-" + kMax38 + "e127", "-" + kMax38 + "e127", Decimal::Status::overflow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " + " + c.b);
    Decimal result = Decimal::fromInt(42);
    EXPECT_EQ(Decimal::add(dec(c.a), dec(c.b), result), c.status);
    EXPECT_EQ(Decimal::add(dec(c.b), dec(c.a), result), c.status);
    EXPECT_EQ(result, Decimal::fromInt(42));  // untouched on failure
  }
  Decimal result;
  // A NaN operand must fail, but which status it gives is left open.
  EXPECT_NE(Decimal::add(Decimal::nan(), Decimal::fromInt(1), result), Decimal::Status::ok);
}

// Here lossOfPrecision comes with a usable result, the rounded sum, whereas add leaves its output
// alone for the same status. Only overflow leaves the output unset.
TEST(DecimalTest, RoundedAdditionKeeps38DigitsHalfAwayFromZero) {
  struct Case {
    std::string a;
    std::string b;
    Decimal::Status status;
    std::string sum;  // empty: result left unset
  };
  // In 1e20 + 5e-18 the 39th digit is a 5, so the 38th goes up from 0 to 1. Rounding can itself
  // overflow: 99…9e127 + 5e126 is a half unit above the maximum and would become 10^165.
  const Case cases[] = {
      {"0.1", "0.2", Decimal::Status::ok, "0.3"},
      {"1e30", "1e-30", Decimal::Status::lossOfPrecision, "1" + std::string(30, '0')},
      {"1e20", "1e-18", Decimal::Status::lossOfPrecision, "100000000000000000000"},
      {"1e20", "5e-18", Decimal::Status::lossOfPrecision, "100000000000000000000.00000000000000001"},
      {"-1e20", "-5e-18", Decimal::Status::lossOfPrecision, "-100000000000000000000.00000000000000001"},
      {kMax38, "0.4", Decimal::Status::lossOfPrecision, kMax38},
      {kMax38, "0.5", Decimal::Status::lossOfPrecision, "1" + std::string(38, '0')},
      // opposite signs: 99…9.9 with 39 digits rounds up to the next power
      {"1e38", "-1e-1", Decimal::Status::lossOfPrecision, "1" + std::string(38, '0')},
      {"-1e38", "1e-1", Decimal::Status::lossOfPrecision, "-1" + std::string(38, '0')},
      {"1e127", "-1e-10", Decimal::Status::lossOfPrecision, "1" + std::string(127, '0')},
      {"1e127", "1e-128", Decimal::Status::lossOfPrecision, "1" + std::string(127, '0')},
      {kMax38 + "e89", kMax38 + "e89", Decimal::Status::lossOfPrecision,
       "2" + std::string(127, '0')},  // 1999…98e89 rounds to 2e127
      {kMax38 + "e127", "1e127", Decimal::Status::overflow, ""},
      {kMax38 + "e127", "5e126", Decimal::Status::overflow, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " + " + c.b);
    for (const bool swapped : {false, true}) {
      Decimal result = Decimal::fromInt(42);
      const auto status = swapped ? Decimal::addRounded(dec(c.b), dec(c.a), result)
                                  : Decimal::addRounded(dec(c.a), dec(c.b), result);
      EXPECT_EQ(status, c.status);
      EXPECT_EQ(result.toString(), c.sum.empty() ? "42" : c.sum);
    }
  }
}

TEST(DecimalTest, DivisionRoundsTo38DigitsHalfAwayFromZero) {
  struct Case {
    std::string a;
    std::string b;
    std::string quotient;
  };
  // Quotients normally keep 38 significant digits, but never go past the 128th decimal place.
  // 1e-100 / 3 starts at place 101, so just 28 threes remain.
  const Case cases[] = {
      {"2", "3", "0." + std::string(37, '6') + "7"},
      {"-2", "3", "-0." + std::string(37, '6') + "7"},
      {"2", "-3", "-0." + std::string(37, '6') + "7"},
      {"1", "3", "0." + std::string(38, '3')},
      {"1", "8", "0.125"},
      {"10", "4", "2.5"},
      {"-10", "-4", "2.5"},
      {"0", "7", "0"},
      {"1", "7", "0.14285714285714285714285714285714285714"},
      {"22", "7", "3.1428571428571428571428571428571428571"},
      {"100", "7", "14.285714285714285714285714285714285714"},
      {"1e-100", "3", "0." + std::string(100, '0') + std::string(28, '3')},  // shortened by the exponent range
      {"6e-128", "4", "0." + std::string(127, '0') + "2"},                  // 1.5e-128 rounds up
      {"-5e-128", "10", "-0." + std::string(127, '0') + "1"},               // half rounds away from zero
      {kMax38, "1", kMax38},
      {kMax38, "10", std::string(37, '9') + ".9"},
      {"1", kMax38, "0." + std::string(37, '0') + "1"},  // the next digit, 76 places down, rounds away
      {"1e127", "1e-1", "1" + std::string(128, '0')},
      {"123456789", "1e-5", "12345678900000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    Decimal result;
    ASSERT_EQ(Decimal::divide(dec(c.a), dec(c.b), result), Decimal::Status::ok);
    EXPECT_EQ(result.toString(), c.quotient);
  }
}

TEST(DecimalTest, DivisionOutsideTheRangeIsNotOk) {
  struct Case {
    std::string a;
    std::string b;
  };
  // A nonzero quotient that rounds to zero is a failure, not a zero. 4e-128 / 10 is 0.4 of the
  // smallest unit and fails, while 5e-128 / 10 is a half and rounds away to 1e-128.
  const Case cases[] = {
      {"1", "0"},            // by zero
      {"0", "0"},
      {"1e127", "1e-128"},   // far too large
      {kMax38 + "e127", "0.1"},
      {"1e-128", "1e10"},    // rounds to nothing
      {"4e-128", "10"},      // 0.4e-128 rounds to zero
      {"1e-128", kMax38 + "e127"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    Decimal result = Decimal::fromInt(42);
    // The tests ask only for some failure, so the choice of status for each case isn't fixed here.
    EXPECT_NE(Decimal::divide(dec(c.a), dec(c.b), result), Decimal::Status::ok);
    EXPECT_EQ(result, Decimal::fromInt(42));
  }
  Decimal result;
  EXPECT_NE(Decimal::divide(Decimal::fromInt(1), Decimal::nan(), result), Decimal::Status::ok);
}

}  // namespace

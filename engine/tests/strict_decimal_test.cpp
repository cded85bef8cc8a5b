/*
 * Pins down which texts are accepted as decimals, how a refusal quotes its input, and when a sum
 * is refused for losing digits. Parsing trims white space, but the error message quotes the text
 * before trimming, cut to 40 graphemes. The sum test builds its inputs with the same parser, so it
 * relies on the parsing rules checked earlier.
 */
#include "sorvo/strict_decimal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sorvo/error.h"

namespace {

std::string refusal(const std::string& quoted) {
  return "‘" + quoted + "’ is not an unambiguous decimal number. Use a dot for decimals and no thousands separator.";
}

TEST(StrictDecimalTest, AcceptsPlainDecimalsAfterTrimmingWhiteSpace) {
  struct Case {
    std::string text;
    std::string value;
  };
  // Results are normalised: a plus sign, the sign of zero and a trailing dot disappear, and a
  // leading zero is added. The limit of 32 counts digits written, not digits of the value: 30 + 2
  // passes although the result has 42.
  const Case cases[] = {
      {" 12 ", "12"},
      {"\t\n12\r\n", "12"},
      {"\u00A012\u3000", "12"},       // no-break and ideographic spaces
      {"\u2028-1.5\u2029\u0085", "-1.5"},  // line and paragraph separators, NEL
      {"+3", "3"},
      {"-0.5", "-0.5"},
      {"5.", "5"},
      {".5", "0.5"},
      {"1e3", "1000"},
      {"1E-2", "0.01"},
      {"-0", "0"},
      {"1e127", "1" + std::string(127, '0')},
      {std::string(32, '9'), std::string(32, '9')},                           // 32 digits
      {std::string(16, '1') + "." + std::string(16, '2'), std::string(16, '1') + "." + std::string(16, '2')},
      {"1" + std::string(29, '0') + "e12", "1" + std::string(41, '0')},       // 30 + 2 exponent digits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SorvoRules::decimal(c.text).toString(), c.value);
  }
}

TEST(StrictDecimalTest, RefusesAmbiguousTextQuotingItAsPassedIn) {
  // One step past each limit is refused: 33 digits, or exponent 128 where 127 passes. Zero gets no
  // exception, so "0e200" fails. The text with a NUL needs its explicit length, since a C string
  // would end at the NUL.
  const std::string refused[] = {
      "1,5",
      "1 000",
      "12abc",
      "e5",
      ".",
      "",
      "   ",
      "\u200B12",  // zero-width space is not white space
      "12\uFEFF",
      "inf",
      "nan",
      "NaN",
      "Infinity",
      "0x1A",
      "\u0661\u0662",  // Arabic-Indic digits
      "１２",            // full-width digits
      "1e",
      "1.2.3",
      "1e128",
      "0e200",
      std::string(33, '1'),                        // 33 digits
      std::string(20, '0') + "." + std::string(13, '0'),  // zeros count too
      "1" + std::string(30, '0') + "e12",          // 31 + 2 exponent digits
      "1e" + std::string(32, '0'),
      std::string("1\0", 2),
      "\xFF" "1",
  };
  for (const auto& text : refused) {
    SCOPED_TRACE(text);
    try {
      SorvoRules::decimal(text);
      ADD_FAILURE() << "accepted";
    } catch (const SorvoError& error) {
      // The longest text here has 34 characters, below the cut at 40, so the whole input is
      // expected back, white space included.
      EXPECT_EQ(error.message(), refusal(text));
    }
  }
}

TEST(StrictDecimalTest, MessageQuotesTheFirst40GraphemesOfTheUntrimmedText) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  // With 39 fillers, the next cluster is the 40th and last one quoted, so it must come through
  // whole.
  const std::string x39(39, 'x');
  // Leading spaces count: 2 + 38 letters make 40. Each flag is one grapheme made of two code
  // points, and the joined family is one as well, leaving room for 38 and 39 letters.
  const Case cases[] = {
      {"  " + std::string(50, 'a'), "  " + std::string(38, 'a')},
      {std::string(40, 'b'), std::string(40, 'b')},
      {x39 + "\r\n" + "tail", x39 + "\r\n"},         // CR LF is one cluster
      {x39 + "\r\n" + "é", x39 + "\r\n"},            // the same through the full rule
      {x39 + "e\u0301" + "zz", x39 + "e\u0301"},      // a combining accent stays with its letter
      {std::string(45, 'x') + "ü", std::string(40, 'x')},
      {"🇩🇪🇫🇷" + std::string(40, 'y'), "🇩🇪🇫🇷" + std::string(38, 'y')},
      {"👩‍👩‍👧" + std::string(40, 'z'), "👩‍👩‍👧" + std::string(39, 'z')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      SorvoRules::decimal(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const SorvoError& error) {
      EXPECT_EQ(error.message(), refusal(c.quoted));
    }
  }
}

TEST(StrictDecimalTest, ExactSumAddsInOrderAndRefusesLoss) {
  // An empty list sums to zero and is not an error.
  EXPECT_EQ(SorvoRules::exactSum({}), Decimal());
  const std::vector<Decimal> values = {SorvoRules::decimal("0.1"), SorvoRules::decimal("0.2"),
                                       SorvoRules::decimal("-0.3"), SorvoRules::decimal("1e20")};
  EXPECT_EQ(SorvoRules::exactSum(values).toString(), "100000000000000000000");

  // The second list needs 32 + 7 = 39 digits. In the third, the 1e30 pair cancels and 1e-20 fits;
  // adding 1e20 then needs 21 + 20 = 41.
  const std::vector<std::vector<std::string>> lossy = {
      {"1e20", "1e-18"},                                    // exact sum needs 39 digits
      {std::string(32, '9'), "1e-7"},
      {"1e30", "-1e30", "1e-20", "1e20"},                   // partial sums decide, in list order
  };
  for (const auto& texts : lossy) {
    std::vector<Decimal> list;
    // Parsing stays outside the try block, so a refused addend cannot pass for a refused sum.
    for (const auto& t : texts) list.push_back(SorvoRules::decimal(t));
    try {
      SorvoRules::exactSum(list);
      ADD_FAILURE() << texts.front() << " … summed";
    } catch (const SorvoError& error) {
      EXPECT_STREQ(error.what(),
                   "This sum exceeds supported decimal precision. Narrow the numeric range before aggregating.");
    }
  }
}

}  // namespace

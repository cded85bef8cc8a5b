/*
 * Pins the exact text the JSON writer produces for scalars, reals, strings and nested containers.
 * Most cases build a Value tree and compare the result of SorvoJSON::write in the pretty layout,
 * the compact one or both, while appendReal and appendString are also checked on their own,
 * appending to a string the caller owns. The tests share no state, so their order does not matter.
 */
#include "sorvo/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sorvo/error.h"

namespace {

using SorvoJSON::Layout;
using SorvoJSON::Value;

std::string escaped(std::string_view s) {
  std::string out;
  SorvoJSON::appendString(out, s);
  return out;
}

TEST(JSONWriterTest, Scalars) {
  struct Case {
    Value value;
    std::string_view text;
  };
  // Decimals are written from their value and not their source text: 1.50 loses its trailing zero
  // and -12e3 is spelled out as -12000. The smallest 64-bit integer has no positive counterpart,
  // so code that negated it before printing would overflow.
  const Case cases[] = {
      {Value::null(), "null"},
      {Value::boolean(true), "true"},
      {Value::boolean(false), "false"},
      {Value::integer(-42), "-42"},
      {Value::integer(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {Value::decimal(*Decimal::parse("1.50")), "1.5"},
      {Value::decimal(*Decimal::parse("-12e3")), "-12000"},
      {Value::string("x"), "\"x\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SorvoJSON::write(c.value, Layout::pretty), c.text);
    EXPECT_EQ(SorvoJSON::write(c.value, Layout::compact), c.text);
  }
}

TEST(JSONWriterTest, RealsAreShortestRoundTripWithoutTrailingPointZero) {
  struct Case {
    double value;
    std::string_view text;
  };
  const Case cases[] = {
      {6.0, "6"},
      {0.0, "0"},
      {-0.5, "-0.5"},
      {0.1, "0.1"},
      {739896300.5, "739896300.5"},
      {739896300.123456, "739896300.123456"},
      {745000000.0, "745000000"},  // dates keep positional digits
      {-3600.0, "-3600"},
      {1e22, "1e+22"},  // exponents only for extreme magnitudes
      {1e-7, "1e-07"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out;
    SorvoJSON::appendReal(out, c.value);
    EXPECT_EQ(out, c.text);
    // Parsing the text back must give the identical double, hence exact equality and no tolerance.
    EXPECT_EQ(std::stod(out), c.value);
  }
}

TEST(JSONWriterTest, NonFiniteRealsAreRefused) {
  for (const double d : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    std::string out;
    EXPECT_THROW(SorvoJSON::appendReal(out, d), SorvoSystemError);
    // The refusal must also get out of write when the real sits inside an array.
    EXPECT_THROW(SorvoJSON::write(Value::array({Value::real(d)}), Layout::compact), SorvoSystemError);
  }
}

TEST(JSONWriterTest, StringEscapes) {
  struct Case {
    std::string_view raw, json;
  };
  // The slash is escaped too, while 0x7F and U+2028 pass through raw. The control-byte case passes
  // its length because its first byte is NUL, which would otherwise end the view at once.
  const Case cases[] = {
      {"", R"("")"},
      {"a/b", R"("a\/b")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"back\\slash", R"("back\\slash")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string_view("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"\x7f", "\"\x7f\""},
      {"\u00E9\u4E2D\U0001F600", "\"\u00E9\u4E2D\U0001F600\""},
      {"\u2028", "\"\u2028\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.raw)));
    EXPECT_EQ(escaped(c.raw), c.json);
  }
}

TEST(JSONWriterTest, NestedLayouts) {
  // Keys are given out of order at both levels (b before a, y before x), so the expected text
  // shows that nested objects are sorted as well.
  const Value value = Value::object({
      {"b", Value::array({Value::integer(1), Value::object({{"y", Value::boolean(true)}, {"x", Value::null()}})})},
      {"a", Value::object({})},
      {"c", Value::array({})},
      {"d", Value::string("v")},
  });
  EXPECT_EQ(SorvoJSON::write(value, Layout::pretty),
            "{\n"
            "  \"a\" : {\n"
            "\n"
            "  },\n"
            "  \"b\" : [\n"
            "    1,\n"
            "    {\n"
            "      \"x\" : null,\n"
            "      \"y\" : true\n"
            "    }\n"
            "  ],\n"
            "  \"c\" : [\n"
            "\n"
            "  ],\n"
            "  \"d\" : \"v\"\n"
            "}");
  EXPECT_EQ(SorvoJSON::write(value, Layout::compact), R"({"a":{},"b":[1,{"x":null,"y":true}],"c":[],"d":"v"})");
}

TEST(JSONWriterTest, TopLevelEmpties) {
  EXPECT_EQ(SorvoJSON::write(Value::array({}), Layout::pretty), "[\n\n]");
  EXPECT_EQ(SorvoJSON::write(Value::object({}), Layout::pretty), "{\n\n}");
  EXPECT_EQ(SorvoJSON::write(Value::array({}), Layout::compact), "[]");
  EXPECT_EQ(SorvoJSON::write(Value::object({}), Layout::compact), "{}");
  EXPECT_EQ(SorvoJSON::write(Value::array({Value::array({})}), Layout::pretty), "[\n  [\n\n  ]\n]");
}

TEST(JSONWriterTest, KeysSortByUTF8Bytes) {
  // First bytes decide: Z is 0x5A, a is 0x61, z is 0x7A and é starts with 0xC3, so it comes last.
  // "a/" precedes "ab" because 0x2F is below 0x62.
  const Value value = Value::object({{"\u00E9", Value::integer(1)},
                                     {"z", Value::integer(2)},
                                     {"ab", Value::integer(3)},
                                     {"Z", Value::integer(4)},
                                     {"a", Value::integer(5)},
                                     {"a/", Value::integer(6)}});
  EXPECT_EQ(SorvoJSON::write(value, Layout::compact),
            "{\"Z\":4,\"a\":5,\"a\\/\":6,\"ab\":3,\"z\":2,\"\u00E9\":1}");
}

}  // namespace

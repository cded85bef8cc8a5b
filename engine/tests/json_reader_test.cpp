#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "json_reader.h"
#include "json_reference_reader.h"
#include "json_source_scan.h"
#include "sorvo/error.h"
#include "sorvo/table.h"

namespace {

constexpr std::string_view kFlat =
    "Use a JSON array of flat records. Nested objects/arrays need to be flattened at the source.";
constexpr std::string_view kNoColumns = "The JSON source has no columns. Add at least one record before validating.";
constexpr std::string_view kRowLimit = "The source exceeds the 100,000-row run limit.";
constexpr std::string_view kTooLarge = "The source exceeds the 20 MB run limit.";
constexpr std::string_view kTable = "Use up to 500 uniquely named columns and 100,000 complete rows.";

std::string notDecimal(std::string_view text) {
  return "‘" + std::string(text) + "’ is not an unambiguous decimal number. Use a dot for decimals and no thousands separator.";
}

std::string errorOf(std::string_view data, std::string_view key = "") {
  try {
    SorvoTable::json(data, key);
  } catch (const SorvoError& e) {
    return e.message();
  }
  return "(no error)";
}

// Each cell as kind:display, for compact expectations.
std::vector<std::vector<std::string>> described(const SorvoTable& table) {
  std::vector<std::vector<std::string>> out;
  for (const SorvoRow& row : table.rows) {
    auto& cells = out.emplace_back();
    for (const SorvoCell& cell : row) cells.push_back(std::string(cell.kindText()) + ":" + cell.display());
  }
  return out;
}

// The read's whole answer: its message, or every column and cell.
template <class Read>
std::string answerOf(Read read) {
  try {
    const SorvoTable table = read();
    std::string out;
    for (const std::string& column : table.columns) out += column + "|";
    for (const auto& row : described(table)) {
      out += "\n";
      for (const std::string& cell : row) out += cell + "|";
    }
    return out;
  } catch (const SorvoError& e) {
    return "error: " + e.message();
  }
}

std::string records(std::size_t count) {
  std::string s = "[";
  for (std::size_t i = 0; i < count; ++i) s += i == 0 ? "{\"a\":1}" : ",{\"a\":1}";
  return s + "]";
}

TEST(JsonReaderTest, ReadsTheArrayAtTheTopOrUnderItsKey) {
  struct Case {
    std::string_view document;
    std::string_view key;
    std::string_view error;  // empty: one column a holding the number 1
  };
  const Case kCases[] = {
      {R"([{"a":1}])", "", ""},
      {R"({"rows":[{"a":1}],"meta":{"deep":[[1,2],{"x":null}]}})", "rows", ""},
      {R"({"meta":[true],"rows":[{"a":1}]})", "rows", ""},
      // numbers before the records, one of them wider than 64 bits
      {R"({"meta":[123456789012345678901234,-5],"rows":[{"a":1}]})", "rows", ""},
      {R"({"rows":[{"a":1}]})", "", kFlat},
      {R"({"rows":[{"a":1}]})", "Rows", kFlat},
      {R"({"rows":{"a":1}})", "rows", kFlat},
      {R"([{"a":1}])", "rows", kFlat},
      // a repeated key: the last one counts, and only it must hold records
      {R"({"rows":[[1],5],"rows":[{"a":1}]})", "rows", ""},
      {R"({"rows":7,"rows":[{"a":1}]})", "rows", ""},
      {R"({"rows":[{"b":1}],"rows":[{"a":1}]})", "rows", ""},
      {R"({"rows":[{"a":1}],"rows":[[1]]})", "rows", kFlat},
      {R"({"rows":[{"a":1}],"rows":{"b":2}})", "rows", kFlat},
      {R"({"rows":[{"a":1}],"rows":[{"a":1},{"a":[]}]})", "rows", kFlat},
      // a string followed by a colon where a value ends is malformed anywhere
      {R"({"rows":[{"a":1}],"x":"b":1})", "rows", kFlat},
      {R"({"rows":[{"a":1}],"x":["b":1]})", "rows", kFlat},
      {R"({"x":{"y":"z":1},"rows":[{"a":1}]})", "rows", kFlat},
      {R"({"rows":[{"a":1}],"x":[1,"b"]]})", "rows", kFlat},
      {R"({"rows":[{"a":1}],"x":[1,"b"})", "rows", kFlat},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.document);
    if (c.error.empty()) {
      const SorvoTable table = SorvoTable::json(c.document, c.key);
      EXPECT_EQ(table.columns, std::vector<std::string>{"a"});
      EXPECT_EQ(described(table), (std::vector<std::vector<std::string>>{{"number:1"}}));
    } else {
      EXPECT_EQ(errorOf(c.document, c.key), c.error);
    }
  }
}

TEST(JsonReaderTest, ColumnsAreTheSortedUnionWithNullWhereAbsent) {
  const SorvoTable table = SorvoTable::json(R"([{"b":1,"a":"x"},{"c":true},{"B":null}])", "");
  EXPECT_EQ(table.columns, (std::vector<std::string>{"B", "a", "b", "c"}));
  EXPECT_EQ(described(table), (std::vector<std::vector<std::string>>{
                                  {"null:", "text:x", "number:1", "null:"},
                                  {"null:", "null:", "null:", "boolean:true"},
                                  {"null:", "null:", "null:", "null:"},
                              }));
}

TEST(JsonReaderTest, KindsAreKeptAndNumbersAreExact) {
  const SorvoTable table = SorvoTable::json(
      R"([{"s":"12","n":12,"t":true,"f":false,"z":null,"d":1.50,"e":-2.5E3,
          "big":12345678901234567890.123456789012,"tiny":1e-100,"u":"\u00e9\/",
          "wide":12345678901234567890123456789012,"wider":-18446744073709551616}])",
      "");
  EXPECT_EQ(table.columns, (std::vector<std::string>{"big", "d", "e", "f", "n", "s", "t", "tiny", "u", "wide",
                                                     "wider", "z"}));
  EXPECT_EQ(described(table)[0],
            (std::vector<std::string>{"number:12345678901234567890.123456789012", "number:1.5", "number:-2500",
                                      "boolean:false", "number:12", "text:12", "boolean:true",
                                      "number:0." + std::string(99, '0') + "1", "text:é/",
                                      "number:12345678901234567890123456789012", "number:-18446744073709551616",
                                      "null:"}));
}

TEST(JsonReaderTest, NumberPreScanRunsFirstAndOnlyOutsideStrings) {
  const std::string digits33(33, '7');
  struct Case {
    std::string document;
    std::string_view key;
    std::string error;
  };
  const Case kCases[] = {
      // refused in a member the key does not select, before decoding
      {R"({"rows":[{"a":1}],"other":[)" + digits33 + "]}", "rows", notDecimal(digits33)},
      // refused even when the document would not decode anyway
      {"[{\"a\":1.2.3}", "", notDecimal("1.2.3")},
      {"[-]", "", notDecimal("-")},
      {"[{\"a\":12abc}]", "", notDecimal("12abc")},
      // the token ends at the next delimiter, so a colon stays inside it
      {"{1:2}", "", notDecimal("1:2")},
      // digits in strings and names are not numbers
      {R"([{"1a":")" + digits33 + "\",\"q\\\"1\":\"x\"}]", "", ""},
      // a number the pre-scan accepts but JSON does not is a decoding failure
      {"[{\"a\":01}]", "", std::string(kFlat)},
      {"[{\"a\":.5}]", "", std::string(kFlat)},
      {"[{\"a\":5.}]", "", std::string(kFlat)},
      {"[{\"a\":-01}]", "", std::string(kFlat)},
      {"[{\"a\":1.e5}]", "", std::string(kFlat)},
      {"[{\"a\":-0.0e+0}]", "", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.document);
    EXPECT_EQ(errorOf(c.document, c.key), c.error.empty() ? "(no error)" : c.error);
  }
}

// The pre-scan skips strings several bytes at a time: an escaped quote or
// backslash at any place within those bytes must neither end the string
// early (its digits would become numbers) nor hide the number after it.
TEST(JsonReaderTest, EscapesAtEveryOffsetKeepStringsAndNumbersApart) {
  std::string document = "[";
  std::vector<std::vector<std::string>> expected;
  for (std::size_t before = 0; before < 18; ++before) {
    const std::string lead(before, 'x'), tail(before % 5, 'y');
    if (before > 0) document += ",";
    document += R"({"s":")" + lead + R"(\"12\\)" + tail + R"(\\", "n":-)" + std::to_string(before) + ".5}";
    expected.push_back({"number:-" + std::to_string(before) + ".5", "text:" + lead + "\"12\\" + tail + "\\"});
  }
  document += "]";
  EXPECT_EQ(described(SorvoTable::json(document, "")), expected);
}

TEST(JsonReaderTest, EachFailureHasItsMessage) {
  struct Case {
    std::string_view document;
    std::string_view error;
  };
  const Case kCases[] = {
      {"", kFlat},
      {"not json", kFlat},
      {R"([{"a":1},])", kFlat},
      {R"([{"a":1}] [])", kFlat},
      {R"([{"a":[1]}])", kFlat},
      {R"([{"a":{"b":1}}])", kFlat},
      {R"([1])", kFlat},
      {R"([{"a":1},"x"])", kFlat},
      {R"({"a":1})", kFlat},
      {R"([{"a":"b":1}])", kFlat},
      {R"([{"a":1},"x":1])", kFlat},
      {R"([{"a":1}]])", kFlat},
      {R"([{"a":tru}])", kFlat},
      {R"([{"a":nul}])", kFlat},
      {R"([{"a":nulll}])", kFlat},
      {R"([{"a":"\x"}])", kFlat},
      {R"([{"\x":1}])", kFlat},
      {"[{\"a\":\"tab\there\"}]", kFlat},
      {"[{\"a\":1}", kFlat},
      {"[]", kNoColumns},
      {"[{}]", kNoColumns},
      {"[{},{}]", kNoColumns},
      {R"([{"":1}])", kTable},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.document);
    EXPECT_EQ(errorOf(c.document), c.error);
  }
}

TEST(JsonReaderTest, LimitsOnSizeRowsAndColumns) {
  EXPECT_EQ(SorvoTable::json(records(100'000), "").rows.size(), 100'000u);
  EXPECT_EQ(errorOf(records(100'001)), kRowLimit);
  // Past the limit the records are still checked.
  std::string nestedLate = records(100'001);
  nestedLate.insert(nestedLate.size() - 1, ",{\"a\":[]}");
  EXPECT_EQ(errorOf(nestedLate), kFlat);

  std::string wide = "[{";
  for (int i = 0; i < 501; ++i) wide += (i ? ",\"c" : "\"c") + std::to_string(i) + "\":1";
  EXPECT_EQ(errorOf(wide + "}]"), kTable);
  // Once a table could not hold the names the rows are dropped, but the
  // document is still checked to its end, and the row limit still counts.
  EXPECT_EQ(errorOf(wide + "},{\"a\":[]}]"), kFlat);
  EXPECT_EQ(errorOf(wide + "},{\"a\":1}"), kFlat);
  std::string wideThenMany = records(100'001);
  wideThenMany.insert(1, wide.substr(1) + "},");
  EXPECT_EQ(errorOf(wideThenMany), kRowLimit);
  EXPECT_EQ(errorOf("[{\"" + std::string(257, 'n') + "\":1}]"), kTable);

  std::string large = "[{\"a\":\"" + std::string(SorvoTable::byteLimit - 10, 'x') + "\"}]";
  EXPECT_EQ(large.size(), SorvoTable::byteLimit);
  EXPECT_EQ(SorvoTable::json(large, "").rows.size(), 1u);
  large.insert(1, " ");
  EXPECT_EQ(errorOf(large), kTooLarge);
}

TEST(JsonReaderTest, DeepNestingFailsWithoutExhaustingTheStack) {
  struct Case {
    std::string name;
    std::string document;
    std::string_view key;
    std::string_view error;
  };
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // `inner` inside `containers` containers, the top object counted.
  auto within = [](int containers, std::string_view inner, bool objects) {
    std::string open, close;
    for (int i = 1; i < containers; ++i) {
      open += objects ? "{\"y\":" : "[";
      close += objects ? "}" : "]";
    }
    return "{\"rows\":[{\"a\":1}],\"x\":" + open + std::string(inner) + close + "}";
  };
  const Case kCases[] = {
      {"unclosed", std::string(1'000'000, '['), "", kFlat},
      {"deep array", nested(100'000), "", kFlat},
      {"deep member", "{\"rows\":[{\"a\":1}],\"x\":" + nested(600) + "}", "rows", kFlat},
      {"moderate member", "{\"rows\":[{\"a\":1}],\"x\":" + nested(100) + "}", "rows", ""},
      // the limit: a value in at most 511 containers; an empty one holds
      // no value, so it may sit there itself
      {"number in 511 arrays", within(511, "1", false), "rows", ""},
      {"number in 512 arrays", within(512, "1", false), "rows", kFlat},
      {"number in 511 objects", within(511, "1", true), "rows", ""},
      {"number in 512 objects", within(512, "1", true), "rows", kFlat},
      {"empty array in 511", within(511, "[]", false), "rows", ""},
      {"empty object in 511", within(511, "{}", true), "rows", ""},
      {"empty array in 512", within(512, "[]", false), "rows", kFlat},
      {"string in 512", within(512, "\"s\"", true), "rows", kFlat},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(errorOf(c.document, c.key), c.error.empty() ? "(no error)" : c.error);
  }
}

// The file connector hands the reader its own read buffer, with spare bytes
// after the document, instead of a padded copy. Wherever the document ends
// (after a number, inside a string or a name, at a brace) and whatever the
// spare bytes hold, the answer is the copying entry's.
TEST(JsonReaderTest, ReadingInTheReadBufferAnswersAsTheCopyDoes) {
  struct Case {
    std::string_view document;
    std::string_view key;
  };
  const Case kCases[] = {
      {R"([{"a":1,"b":"x","c":true,"d":null}])", ""},
      {R"([{"a\"b":"\u00e9\\"},{"e\u0301":-0.5e1}])", ""},
      {"[{\"a\":1}]\n", ""},
      {R"({"rows":[{"a":1}],"n":[1,2.5,-3]})", "rows"},
      {"[{\"a\":12345", ""},
      {"[{\"a\":1},7", ""},
      {"[{\"a\":1}]7", ""},
      {"[{\"a\":\"xy", ""},
      {"[{\"a\":\"x\\", ""},
      {"{\"rows\":[{\"a\":1}],\"k", "rows"},
      {"{\"rows\":[{\"a\":1}],\"k\":tru", "rows"},
      {"[{\"a\":nul", ""},
      {"[{\"a\":1}]]", ""},
      {"[", ""},
      {"", ""},
  };
  for (const Case& c : kCases) {
    for (const char spare : {'\0', ']', '}', '"', '\\', '1', ' '}) {
      SCOPED_TRACE(std::string(c.document) + " followed by " + std::string(1, spare));
      // exactly as large as the entry asks, so a read past it is caught
      const std::size_t size = c.document.size();
      std::unique_ptr<char[]> buffer(new char[size + SorvoJSONSource::readPadding]);
      std::copy(c.document.begin(), c.document.end(), buffer.get());
      std::fill(buffer.get() + size, buffer.get() + size + SorvoJSONSource::readPadding, spare);
      EXPECT_EQ(answerOf([&] { return SorvoJSONSource::readPadded(buffer.get(), size, c.key); }),
                answerOf([&] { return SorvoTable::json(c.document, c.key); }));
    }
  }
}

// Names and texts without escapes are taken as they stand in the text, and
// a name repeating the one before it at its place is not decoded again:
// names that only start alike, escapes that spell a seen name, blanks after
// a closing quote, documents cut inside a repeated name.
TEST(JsonReaderTest, NamesAndTextsTakenAsTheyStandMatchTheReference) {
  const std::string_view kDocuments[] = {
      R"([{"ab":1},{"a":2},{"abc":3},{"ab":4}])",
      R"([{"a":1},{"a\u0062":2},{"ab":3}])",
      R"([{"a\"":1},{"a\"":2},{"a":3}])",
      R"([{"a\\":1},{"a\\":2},{"a":3}])",
      R"([{"a\\":1},{"a\"":2}])",
      R"([{"a":"x" , "b":"y"
            ,"c":"" },{"a" : "\u0041" ,"b":"q\\" })",
      R"([{"a":"12345678","b":"123456789"},{"b":"1234567\"","a":"\\2345678"}])",
      R"([{"abcdef":1},{"abc)",
      R"([{"abcdef":1},{"abcdef)",
      R"([{"abcdef":1},{"abcdef")",
  };
  for (const std::string_view document : kDocuments) {
    SCOPED_TRACE(document);
    const auto reference = SorvoJSONReference::read(document, "");
    ASSERT_TRUE(reference.has_value());
    const auto reader = SorvoJSONReference::readerOutcome(document, "");
    if (reference->malformed) {
      EXPECT_EQ(reader.error, kFlat);
    } else {
      EXPECT_EQ(reader, *reference);
    }
  }
}

// A large array is read in parts at once, cut at commas after a "}".
// Whatever the parts' size, the answer is that of the read in one part:
// names first seen (or spelt otherwise) in a later part, an empty or a
// nested record in any part, a cut inside a nested value or a string, a
// failure of the pre-scan after a malformed part, limits over all parts.
// Each document is also read on one line, with and without a blank after
// its commas, where a cut reads the record after it on its own.
TEST(JsonReaderTest, ReadingInPartsAnswersAsOnePartDoes) {
  std::string manyNames = "[\n", manyRecords = "[\n";
  for (int i = 0; i < 600; ++i) manyNames += "{\"c" + std::to_string(i) + "\":1},\n";
  for (int i = 0; i < 100'001; ++i) manyRecords += "{\"a\":1},\n";
  manyNames += "{}]";
  manyRecords += "{\"a\":1}]";
  const std::string kDocuments[] = {
      "[\n{\"a\":1},\n{\"b\":\"x\"},\n{\"c\":true,\"a\":2},\n{\"a\":null}\n]",
      "[\n{\"\xC3\xA9\":1},\n{\"x\":2},\n{\"e\xCC\x81\":3,\"x\":4}\n]",
      "[\n{\"e\xCC\x81\":1},\n{\"x\":2},\n{\"\xC3\xA9\":3}\n]  \n",
      "[\n{\"a\":1},\n{\"a\":2},\n]",
      "[\n{\"a\":1},\n{\"a\":[1]},\n{\"a\":3}\n]",
      "[\n{\"a\":[{\"x\":1},\n{\"y\":2}]},\n{\"a\":1}\n]",
      "[\n{\"a\":1},,\n{\"a\":2},\n{\"a\":1.2.3}\n]",
      "[\n{\"a\":\"x},\n{\"},\n{\"a\":2}\n]",
      "[\n{\"a\":\"\\\"},\n{\"a\":1}\n]",
      "[\n{\"a\":1},\n{\"a\":2}\n] x",
      "[\n{\"a\":1},\n{\"a\":2}\n]\n[{\"a\":3}]",
      "[\n{},\n{},\n{}\n]",
      "[\n{\"a\":-1},\n{\"a\":1e5},\n{\"a\":01}\n]",
      "[\r\n{\"a\":1},\r\n{\"a\":2}\r\n]",
      "{\"rows\":[\n{\"a\":1},\n{\"a\":2}\n]}",
      "\xEF\xBB\xBF[\n{\"a\":1},\n{\"a\":2}\n]",
      "[\n{\"a\":1},\n{\"a\":2}\n",
      "[\n{\"a\":1}},\n{\"a\":2}\n]",
      "\n{\"a\":1},\n{\"a\":2}\n]",
      "[\n{\"a\":\"},{\"},\n{\"a\":\"}, {\"},\n{\"a\":3}\n]",
      "[\n{\"a\":1.5},\n{\"a\":-2e3,\"b\":7},\n{\"a\":3,\"b\":08}\n]",
      "[\n{\"a\":1},\n{\"\\u0061\":2,\"a\\\"b\":3},\n{\"a\":4}\n]",
      "[\n{\"a\":1},\n{\"b\":{\"c\":1}},\n{\"a\":2}\n]",
      "[\n{\"a\":1},\n{\"a\":2},\n5,\n{\"a\":3}\n]",
      "[\n{\"a\":1},\n{\"a\":2},\n{\"a\":3},\n]",
      manyNames,
      manyRecords,
  };
  const auto withLineBreaksAs = [](std::string text, std::string_view replacement) {
    std::string out;
    for (const char c : text) {
      if (c == '\n') out += replacement;
      else out += c;
    }
    return out;
  };
  const auto expectSameInParts = [](const std::string& document, std::string_view key) {
    SCOPED_TRACE(document.substr(0, 80));
    const auto whole = SorvoJSONReference::readerOutcome(document, key, 0);
    for (const std::size_t partBytes : {1, 5, 16}) {
      EXPECT_EQ(SorvoJSONReference::readerOutcome(document, key, partBytes), whole) << partBytes;
    }
  };
  for (const std::string& given : kDocuments) {
    for (const std::string& document : {given, withLineBreaksAs(given, ""), withLineBreaksAs(given, " ")}) {
      expectSameInParts(document, "");
      // The same array as the one member of an object, under its key.
      expectSameInParts("{\"rows\": " + document + "}", "rows");
    }
  }
}

// An array under a key is read in parts when it is the object's one member;
// other members before or after it, a repeated or escaped key, a key that
// names nothing and text after the object all answer as the read in one
// part does.
TEST(JsonReaderTest, ReadingAKeyedArrayInPartsAnswersAsOnePartDoes) {
  const std::string kRecords = "[{\"a\":1},{\"a\":2},\n{\"a\":3}, {\"b\":\"x\"}]";
  const std::string kDocuments[] = {
      "{\"rows\":" + kRecords + "}",
      " { \"rows\" :\n" + kRecords + " } \n",
      "{\"rows\":" + kRecords + ", \"more\":[{\"c\":1},{\"c\":2}]}",
      "{\"more\":[{\"c\":1},{\"c\":2}], \"rows\":" + kRecords + "}",
      "{\"rows\":" + kRecords + ",\"rows\":[{\"d\":1},{\"d\":2}]}",
      "{\"r\\u006fws\":" + kRecords + "}",
      "{\" rows\":" + kRecords + "}",
      "{\"rows \":" + kRecords + "}",
      "{\"rows\":" + kRecords + "} x",
      "{\"rows\":" + kRecords + "]}",
      "{\"rows\":{\"a\":[{\"x\":1},{\"y\":2}]}}",
      "{\"rows\":[{\"a\":1},{\"a\":01},{\"a\":2}]}",
      "{\"rows\":[]}",
  };
  for (const std::string& document : kDocuments) {
    for (const std::string_view key : {"rows", "more", "row"}) {
      SCOPED_TRACE(std::string(key) + " in " + document);
      const auto whole = SorvoJSONReference::readerOutcome(document, key, 0);
      for (const std::size_t partBytes : {1, 5, 16}) {
        EXPECT_EQ(SorvoJSONReference::readerOutcome(document, key, partBytes), whole) << partBytes;
      }
    }
  }
}

// A large text is pre-scanned in pieces at once, each starting after a line
// break. Whatever the pieces' size, the outcome is that of one scan from the
// start: line breaks inside strings (raw, escaped, after an escaped
// backslash), numbers good, bad and outside the JSON grammar on either side.
TEST(JsonReaderTest, PreScanInPiecesMatchesOneScan) {
  std::mt19937 random(20261231);
  const std::vector<std::string> pieces = {"\n", "\n", "\n", "\\n", "\"", "\\\"", "\\\\", "\\", "12", "-3.5",
                                           "1e5", "01", "1.2.3", "x", " ", ",", "{", "}", "[", "]", ":", "\"a\nb\"",
                                           "\"q\"", "\"\\\\\"\n", "é", "7\n"};
  std::size_t failures = 0, notJSON = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const std::size_t count = 5 + random() % 60;
    for (std::size_t i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    SCOPED_TRACE(text);
    const std::string whole = SorvoJSONReference::prescanOutcome(text, 0);
    failures += whole.starts_with("error") ? 1 : 0;
    notJSON += whole.starts_with("not") ? 1 : 0;
    for (const std::size_t pieceBytes : {1, 2, 3, 7, 64}) EXPECT_EQ(SorvoJSONReference::prescanOutcome(text, pieceBytes), whole) << pieceBytes;
  }
  // The generator must reach failures and verdicts both ways.
  EXPECT_GT(failures, 300u);
  EXPECT_GT(notJSON, 40u);
  EXPECT_LT(failures + notJSON, 2900u);
}

TEST(JsonReaderTest, EquivalentNamesAreOneColumnAndALaterDuplicateWins) {
  // precomposed é and e + combining acute name the same member
  const SorvoTable table = SorvoTable::json("[{\"\xC3\xA9\":1},{\"e\xCC\x81\":2,\"x\":1,\"x\":3}]", "");
  EXPECT_EQ(table.columns, (std::vector<std::string>{"x", "\xC3\xA9"}));
  EXPECT_EQ(described(table), (std::vector<std::vector<std::string>>{{"null:", "number:1"},
                                                                     {"number:3", "number:2"}}));
}

// Documents built from the pieces the pre-scan must keep apart: strings
// with escapes, quotes, digits and minus signs at every length around the
// eight-byte skip, numbers of every shape (some too long for the strict
// test), equivalent member names, members outside the array key, nested
// values. Each is read by the reader and by the plain reference decoder;
// some are cut or have a byte changed, which the reader must refuse when the
// reference finds them malformed.
TEST(JsonReaderTest, ReaderAgreesWithThePlainReferenceDecoder) {
  std::mt19937 random(20261231);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const std::vector<std::string> stringPieces = {"a", "x", "7", "-", "-3", "1e5", "\\\"", "\\\\", "\\u00e9",
                                                 "\\ud83d\\ude00", "\\n", "\\/", ",", "]", "}", ":", " ", "é", "\"\"",
                                                 "\\u0041"};
  const std::vector<std::string> names = {"\"a\"", "\"b\"", "\"é\"", "\"e\u0301\"", "\"1\"", "\"-\"",
                                          "\"a\\\"b\"", "\"Z\""};
  const std::vector<std::string> numbers = {"0", "-0", "12", "-7.25", "1e3", "2.5E-2", "0.000", "123456789012345678901234567890",
                                            "1234567890123456789012345678901234", "1e200", "-12.5e+1", "9007199254740993"};
  const auto randomString = [&] {
    std::string out = "\"";
    const std::size_t pieces = pick(12);
    for (std::size_t i = 0; i < pieces; ++i) out += stringPieces[pick(stringPieces.size())];
    return out + "\"";
  };
  const auto randomValue = [&](bool allowNested) -> std::string {
    switch (pick(allowNested ? 8 : 7)) {
      case 0: case 1: return numbers[pick(numbers.size())];
      case 2: case 3: return randomString();
      case 4: return "true";
      case 5: return "false";
      case 6: return "null";
      default: return pick(2) ? "[1]" : "{\"n\":2}";
    }
  };
  const auto space = [&] { return std::string(pick(3), pick(2) ? ' ' : '\n'); };
  std::size_t compared = 0, refused = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string array = "[" + space();
    const std::size_t recordCount = pick(5);
    for (std::size_t r = 0; r < recordCount; ++r) {
      if (r > 0) array += "," + space();
      array += "{";
      const std::size_t members = pick(5);
      for (std::size_t m = 0; m < members; ++m) {
        if (m > 0) array += "," + space();
        array += names[pick(names.size())] + space() + ":" + space() + randomValue(round % 10 == 0);
      }
      array += "}";
    }
    array += space() + "]";
    std::string key;
    std::string document = array;
    if (pick(3) == 0) {
      key = "rows";
      document = "{\"before\":" + randomValue(true) + ",\"rows\":" + array + ",\"after\":[" + numbers[pick(numbers.size())] + "]}";
    }
    if (pick(8) == 0 && !document.empty()) {
      const std::size_t at = pick(document.size());
      if (pick(2)) document.erase(at, 1 + pick(3));
      else document[at] = "\"\\:,[]{}-19e."[pick(14)];
    }
    SCOPED_TRACE(document);
    const auto reader = SorvoJSONReference::readerOutcome(document, key);
    // Read in parts of a few bytes too, where lines end in "},".
    EXPECT_EQ(SorvoJSONReference::readerOutcome(document, key, 1 + round % 8), reader);
    const auto reference = SorvoJSONReference::read(document, key);
    if (!reference) continue;
    if (reference->malformed) {
      EXPECT_FALSE(reader.error.empty());
      ++refused;
      continue;
    }
    EXPECT_EQ(reader, *reference);
    ++compared;
  }
  // The generator must reach both kinds of document.
  EXPECT_GT(compared, 2000u);
  EXPECT_GT(refused, 50u);
}

}  // namespace

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sorvo/table.h"
#include "table_text.h"

namespace {

SorvoCell num(std::string_view text) { return SorvoCell::number(*Decimal::parse(text)); }
SorvoCell txt(std::string_view text) { return SorvoCell::text(text); }

TEST(TableEncodersTest, CSVOfMixedCells) {
  const SorvoTable table({"a", "b"}, {{txt("x,y"), num("2")}, {SorvoCell::null(), SorvoCell::boolean(true)}});
  EXPECT_EQ(table.csvData(), "a,b\r\n\"x,y\",2\r\n,true\r\n");
}

TEST(TableEncodersTest, CSVQuotesFieldsWithSpecialCharacters) {
  struct Case {
    std::string_view text, field;
  };
  const Case cases[] = {
      {"a\"b", "\"a\"\"b\""},
      {"\"", "\"\"\"\""},
      {"line\nbreak", "\"line\nbreak\""},
      {"cr\ronly", "\"cr\ronly\""},
      {"pair\r\nbreak", "\"pair\r\nbreak\""},
      {",\u0301", "\",\u0301\""},   // a comma fused with a combining mark is still a comma scalar
      {"\"\u0301", "\"\"\"\u0301\""},
      {"\n\u0308", "\"\n\u0308\""},
      {"  spaced  ", "  spaced  "},
      {"", ""},
      {"tab\tand;semicolon", "tab\tand;semicolon"},
      {"\u00E9t\u00E9", "\u00E9t\u00E9"},
      {"a longer text with \"two\" quotes, and a comma", "\"a longer text with \"\"two\"\" quotes, and a comma\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    const SorvoTable table({"c"}, {{txt(c.text)}});
    EXPECT_EQ(table.csvData(), "c\r\n" + std::string(c.field) + "\r\n");
  }
}

TEST(TableEncodersTest, CSVFindsASpecialCharacterAtEveryPosition) {
  // The quoting check reads eight bytes at a time: each special character,
  // and near misses (bytes one off, a non-ASCII byte), at every position of
  // fields around that width, against the plain rule.
  for (const char special : {',', '\n', '\r', '"', '+', '-', '\x0B', '\x0E', '!', '#', '\xC3'}) {
    const bool quoted = special == ',' || special == '\n' || special == '\r' || special == '"';
    for (std::size_t length = 1; length <= 25; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        std::string field(length, 'x');
        field[at] = special;
        SCOPED_TRACE(testing::PrintToString(field));
        const std::string out = SorvoTable({"c"}, {{txt(field)}}).csvData();
        const std::string body = out.substr(3, out.size() - 5);
        ASSERT_EQ(body.front() == '"' && body.back() == '"' && body.size() > length, quoted);
      }
    }
  }
}

// Numbers are spelt from their cells' bytes where they fit inline: every
// scale from far below the point to far above it, both signs, zero, and
// mantissas of every length (past 64 bits they are stored apart) must read
// as the decimal's own text, also in rows long enough to fill the row's
// buffer several times.
TEST(TableEncodersTest, CSVSpellsNumbersAsTheirDecimals) {
  std::vector<SorvoCell> cells;
  std::vector<std::string> texts;
  for (int exponent = -45; exponent <= 25; ++exponent)
    for (const char* digits : {"1", "7", "42", "1000000", "123456789", "18446744073709551615", "18446744073709551616",
                               "99999999999999999999999999999999999999"})
      for (const bool negative : {false, true}) {
        const auto value = Decimal::parse((negative ? "-" : "") + std::string(digits) + "e" + std::to_string(exponent));
        if (!value) continue;
        cells.push_back(SorvoCell::number(*value));
        texts.push_back(value->toString());
      }
  for (const char* text : {"0", "-0.000", "0e30"}) {
    cells.push_back(num(text));
    texts.push_back(Decimal::parse(text)->toString());
  }
  ASSERT_GT(cells.size(), 1000u);
  constexpr std::size_t kWidth = 100;
  std::vector<std::string> names;
  for (std::size_t c = 0; c < kWidth; ++c) names.push_back("c" + std::to_string(c));
  std::vector<SorvoRow> rows;
  std::string expected;
  for (std::size_t at = 0; at < cells.size(); at += kWidth) {
    SorvoRow row;
    for (std::size_t c = 0; c < kWidth; ++c) {
      const std::size_t i = (at + c) % cells.size();
      row.push_back(cells[i]);
      expected += (c ? "," : "") + texts[i];
    }
    rows.push_back(std::move(row));
    expected += "\r\n";
  }
  const std::string out = SorvoTable(names, std::move(rows)).csvData();
  EXPECT_EQ(out.substr(out.find("\r\n") + 2), expected);
}

// Room for a text is taken from its first row's length; a first row far
// longer than the rest (one very long text) must not ask for more than the
// text can come to.
TEST(TableEncodersTest, ALongFirstRowDoesNotMisjudgeTheRoomNeeded) {
  for (const std::size_t rows : {std::size_t{10'000}, std::size_t{30'000}}) {
    SCOPED_TRACE(rows);
    std::vector<SorvoRow> made;
    made.push_back({txt(std::string(6'000'000, 'w'))});
    for (std::size_t r = 1; r < rows; ++r) made.push_back({txt("r" + std::to_string(r))});
    const SorvoTable table({"c"}, std::move(made));
    std::string expected = "c\r\n" + std::string(6'000'000, 'w') + "\r\n";
    for (std::size_t r = 1; r < rows; ++r) expected += "r" + std::to_string(r) + "\r\n";
    EXPECT_EQ(table.csvData(), expected);
    std::string joined;
    for (const auto& piece : SorvoTableText::csv(table, 60'000'000)) joined += piece;
    EXPECT_EQ(joined, expected);
  }
}

TEST(TableEncodersTest, CSVHeaderIsQuotedLikeFieldsAndKeepsColumnOrder) {
  EXPECT_EQ(SorvoTable({"b", "a,1", "q\""}, {}).csvData(), "b,\"a,1\",\"q\"\"\"\r\n");
}

TEST(TableEncodersTest, NullAndEmptyTextDifferOnlyInJSON) {
  const SorvoTable table({"e", "n"}, {{txt(""), SorvoCell::null()}});
  EXPECT_EQ(table.csvData(), "e,n\r\n,\r\n");
  EXPECT_EQ(table.jsonData(),
            "[\n"
            "  {\n"
            "    \"e\" : \"\",\n"
            "    \"n\" : null\n"
            "  }\n"
            "]");
}

TEST(TableEncodersTest, JSONIsPrettyWithSortedMembers) {
  const SorvoTable table({"b", "a"}, {{txt("x"), num("1")}, {txt(""), SorvoCell::null()}});
  EXPECT_EQ(table.jsonData(),
            "[\n"
            "  {\n"
            "    \"a\" : 1,\n"
            "    \"b\" : \"x\"\n"
            "  },\n"
            "  {\n"
            "    \"a\" : null,\n"
            "    \"b\" : \"\"\n"
            "  }\n"
            "]");
  EXPECT_EQ(table.csvData(), "b,a\r\nx,1\r\n,\r\n");
}

TEST(TableEncodersTest, JSONValuesAndKeys) {
  const SorvoTable table({"\u00E9", "Z", "a/b", "a"},
                         {{txt("caf\u00E9 \"1/2\"\t"), num("-12345678901234567890.125"), SorvoCell::boolean(false),
                           num("0.5")}});
  EXPECT_EQ(table.jsonData(),
            "[\n"
            "  {\n"
            "    \"Z\" : -12345678901234567890.125,\n"
            "    \"a\" : 0.5,\n"
            "    \"a\\/b\" : false,\n"
            "    \"\u00E9\" : \"caf\u00E9 \\\"1\\/2\\\"\\t\"\n"
            "  }\n"
            "]");
}

TEST(TableEncodersTest, TableWithoutRows) {
  const SorvoTable table({"b", "a"}, {});
  EXPECT_EQ(table.csvData(), "b,a\r\n");
  EXPECT_EQ(table.jsonData(), "[\n\n]");
}

TEST(TableEncodersTest, BudgetStopsEarlyAndOtherwiseChangesNothing) {
  std::vector<SorvoRow> rows;
  for (int i = 0; i < 1000; ++i) rows.push_back({txt("row " + std::to_string(i)), num(std::to_string(i))});
  const SorvoTable table({"name", "value"}, std::move(rows));
  struct Encoder {
    const char* name;
    std::string (SorvoTable::*encode)(std::size_t) const;
  };
  for (const auto& e : {Encoder{"csv", &SorvoTable::csvData}, Encoder{"json", &SorvoTable::jsonData}}) {
    SCOPED_TRACE(e.name);
    const std::string full = (table.*e.encode)(std::numeric_limits<std::size_t>::max());
    EXPECT_EQ((table.*e.encode)(full.size()), full);
    for (const std::size_t budget : {std::size_t{0}, std::size_t{100}, full.size() / 2, full.size() - 1}) {
      SCOPED_TRACE(budget);
      const std::string cut = (table.*e.encode)(budget);
      EXPECT_GT(cut.size(), budget);
      EXPECT_LT(cut.size(), budget + 100);  // at most about one row past the budget
      EXPECT_EQ(full.compare(0, cut.size(), cut), 0);
    }
  }
}

// Tables of several row blocks are measured and written block by block on
// the work pool; the text must be what encoding small pieces one by one
// gives, joined, and the budget must still stop it soon after the limit.
TEST(TableEncodersTest, LargeTablesEncodeAsTheirPiecesDo) {
  const std::vector<SorvoCell> kinds = {txt("plain"), txt("a,b"), txt("say \"hi\""), txt("line\r\nbreak"), txt(""),
                                        txt("caf\xC3\xA9 with a text long enough to live apart"), num("-12.50"),
                                        num("123456789012345678901234567890"), SorvoCell::boolean(false),
                                        SorvoCell::null()};
  std::vector<SorvoRow> rows;
  for (std::size_t r = 0; r < 30'000; ++r) {
    SorvoRow row;
    for (std::size_t c = 0; c < 4; ++c) row.push_back(kinds[(r * 7 + c * 3 + r / 11) % kinds.size()]);
    rows.push_back(std::move(row));
  }
  const std::vector<std::string> names = {"a", "b,c", "d", "e"};
  std::string csvPieces, jsonPieces = "[\n";
  for (std::size_t from = 0; from < rows.size(); from += 2'000) {
    const SorvoTable piece(names, std::vector<SorvoRow>(rows.begin() + from, rows.begin() + from + 2'000));
    const std::string csv = piece.csvData();
    csvPieces += from == 0 ? csv : csv.substr(SorvoTable(names, {}).csvData().size());
    // Each piece's records without its brackets; the last record of every
    // piece but the final one is followed by a comma in the whole.
    std::string json = piece.jsonData();
    json = json.substr(2, json.size() - 3);
    if (from + 2'000 < rows.size()) json.insert(json.size() - 1, ",");
    jsonPieces += json;
  }
  jsonPieces += "]";
  const SorvoTable table(names, std::move(rows));
  struct Encoder {
    const char* name;
    std::string (SorvoTable::*encode)(std::size_t) const;
    const std::string& expected;
  };
  for (const auto& e :
       {Encoder{"csv", &SorvoTable::csvData, csvPieces}, Encoder{"json", &SorvoTable::jsonData, jsonPieces}}) {
    SCOPED_TRACE(e.name);
    const std::string full = (table.*e.encode)(std::numeric_limits<std::size_t>::max());
    EXPECT_EQ(full, e.expected);
    EXPECT_EQ((table.*e.encode)(full.size()), full);
    for (const std::size_t budget : {full.size() - 1, full.size() / 3}) {
      SCOPED_TRACE(budget);
      const std::string cut = (table.*e.encode)(budget);
      EXPECT_GT(cut.size(), budget);
      EXPECT_LT(cut.size(), budget + 800);  // at most about one record past the budget
      EXPECT_EQ(full.compare(0, cut.size(), cut), 0);
    }
  }
  // The pieces a run writes one after another: the whole text within the
  // budget, and over it when the text is, even by one byte.
  using Pieces = std::tuple<const char*, std::vector<std::string> (*)(const SorvoTable&, std::size_t), std::string>;
  for (const auto& [name, pieces, whole] : {Pieces{"csv", SorvoTableText::csv, table.csvData()},
                                            Pieces{"json", SorvoTableText::json, table.jsonData()}}) {
    SCOPED_TRACE(name);
    std::string joined;
    for (const auto& piece : pieces(table, whole.size())) joined += piece;
    EXPECT_EQ(joined, whole);
    for (const std::size_t budget : {whole.size() - 1, whole.size() / 3, std::size_t{0}})
      EXPECT_GT(SorvoTableText::size(pieces(table, budget)), budget) << budget;
  }
}

}  // namespace

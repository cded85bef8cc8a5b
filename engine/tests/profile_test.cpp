/*
 * Builds small tables, has SorvoProfile::make work out their column and row figures, and compares
 * these with values computed by hand. The JSON tests then send a profile through toJSON and
 * SorvoJSON::write, pin the resulting text, and read it back with fromJSON. Each test makes its
 * own tables, so none depends on another having run. The coverage sentence stands as a literal in
 * two expected JSON texts, so a new wording has to be entered there as well.
 */
#include "sorvo/profile.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sorvo/error.h"
#include "support/rules_table_text.h"

namespace {

using namespace rules_test;
using Texts = std::vector<std::string>;
using Stat = std::optional<std::string>;

// Every case profiles one column named v. The statistics are compared as texts, so the way a
// number is written is checked too: 1e30 has to come out as a 1 with thirty zeros, and 1.50 as
// 1.5.
TEST(Profile, ColumnStatistics) {
  struct Case {
    const char* name;
    std::vector<SorvoCell> cells;
    Texts types;
    // Null and the empty text both count as missing, and distinct counts only what remains: null,
    // "" and 5 give 2 missing and 1 distinct. The number 1.5 and the text 1.5 stay two distinct
    // values.
    std::int64_t missing, distinct;
    // An empty optional means the statistic is absent, as for text and boolean columns. The mean
    // can be absent while the median is present, because the two are worked out and lost
    // separately.
    Stat minimum, maximum, mean, median;
  };
  // The same letter in two encodings, precomposed (two bytes) and e with a combining accent (three
  // bytes). With a blank as third cell the column has 2 distinct texts, and the blank is not
  // counted as missing.
  const std::string kNFC = "\xC3\xA9", kNFD = "e\xCC\x81";
  const Case cases[] = {
      {"texts that look like numbers", {T("1"), T("2")}, {"text"}, 0, 2, {}, {}, {}, {}},
      {"even count", {N("4"), N("1"), N("3"), N("2")}, {"number"}, 0, 4, "1", "4", "2.5", "2.5"},
      {"odd count", {N("3"), N("1"), N("2")}, {"number"}, 0, 3, "1", "3", "2", "2"},
      {"null, empty and a number", {Null(), T(""), N("5")}, {"null", "number", "text"}, 2, 1, "5", "5", "5", "5"},
      {"equal numbers and a look-alike text", {N("1.5"), N("1.50"), T("1.5")}, {"number", "text"}, 0, 2, "1.5",
       "1.5", "1.5", "1.5"},
      {"canonically equivalent texts", {T(kNFC), T(kNFD), T(" ")}, {"text"}, 0, 2, {}, {}, {}, {}},
      {"booleans", {B(true), B(false), B(true), Null()}, {"boolean", "null"}, 1, 2, {}, {}, {}, {}},
      {"negative midpoint", {N("-1"), N("-2")}, {"number"}, 0, 2, "-2", "-1", "-1.5", "-1.5"},
      {"mean rounded to 38 digits", {N("1"), N("0"), N("0")}, {"number"}, 0, 2, "0", "1",
       "0." + std::string(38, '3'), "0"},
      // The exact sum needs 61 digits: only the mean is lost.
      {"sum beyond precision", {N("1e30"), N("1"), N("1e-30")}, {"number"}, 0, 3,
       "0.000000000000000000000000000001", "1000000000000000000000000000000", {}, "1"},
      // The midpoint of the two middle numbers is rounded, while the mean is lost.
      {"midpoint beyond precision", {N("1e30"), N("1e-30")}, {"number"}, 0, 2,
       "0.000000000000000000000000000001", "1000000000000000000000000000000", {},
       "500000000000000000000000000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SorvoProfile profile = SorvoProfile::make(columnTable("v", c.cells));
    // Stops the test here when the count is wrong, since the next line reads the first element.
    ASSERT_EQ(profile.columns.size(), 1u);
    const SorvoColumnProfile& column = profile.columns[0];
    EXPECT_EQ(column.name, "v");
    EXPECT_EQ(column.types, c.types);
    EXPECT_EQ(column.missing, c.missing);
    EXPECT_EQ(column.distinct, c.distinct);
    EXPECT_EQ(column.minimum, c.minimum);
    EXPECT_EQ(column.maximum, c.maximum);
    EXPECT_EQ(column.mean, c.mean);
    EXPECT_EQ(column.median, c.median);
  }
}

// Without rows each column still gets its entry, with no types, zero counts and no statistics,
// rather than being left out.
TEST(Profile, TableWithoutRows) {
  const SorvoProfile profile = SorvoProfile::make(SorvoTable({"a", "b"}, {}));
  EXPECT_EQ(profile.coverage, SorvoProfile::coverageNote);
  EXPECT_EQ(profile.rowCount, 0);
  EXPECT_EQ(profile.duplicateRows, 0);
  ASSERT_EQ(profile.columns.size(), 2u);
  for (const auto& column : profile.columns) {
    SCOPED_TRACE(column.name);
    // The name is taken from the result itself, so this comparison is about the remaining fields.
    EXPECT_EQ(column, (SorvoColumnProfile{column.name, {}, 0, 0, {}, {}, {}, {}}));
  }
}

// The count is of rows that repeat an earlier one, not of groups: three identical rows give 2.
// Cells of different types never match here, so 1 as number, 1 as text, null and "" leave four
// different rows.
TEST(Profile, DuplicateRowsCompareEveryCell) {
  struct Case {
    const char* name;
    std::vector<SorvoRow> rows;
    std::int64_t duplicates;
  };
  const Case cases[] = {
      {"three identical rows", {{T("a"), N("1")}, {T("a"), N("1")}, {T("a"), N("1")}}, 2},
      {"equal by value and canonical equivalence", {{T("\xC3\xA9"), N("1")}, {T("e\xCC\x81"), N("1.0")}}, 1},
      {"one differing cell", {{T("a"), N("1")}, {T("a"), T("1")}, {T("a"), Null()}, {T("a"), T("")}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SorvoProfile profile = SorvoProfile::make(SorvoTable({"k", "v"}, c.rows));
    EXPECT_EQ(profile.rowCount, static_cast<std::int64_t>(c.rows.size()));
    EXPECT_EQ(profile.duplicateRows, c.duplicates);
  }
}

// Pins the layout character by character: sorted keys, a blank on both sides of the colon, and the
// slash in a name escaped. Statistics are written as strings, and the text column simply lacks the
// four keys instead of holding null.
TEST(ProfileJSON, PrettyFormIsExact) {
  const SorvoTable table({"price", "note/text"}, {{N("1"), T("a")}, {N("2"), Null()}});
  const std::string expected = R"({
  "columns" : [
    {
      "distinct" : 2,
      "maximum" : "2",
      "mean" : "1.5",
      "median" : "1.5",
      "minimum" : "1",
      "missing" : 0,
      "name" : "price",
      "types" : [
        "number"
      ]
    },
    {
      "distinct" : 1,
      "missing" : 1,
      "name" : "note\/text",
      "types" : [
        "null",
        "text"
      ]
    }
  ],
  "coverage" : "Full bounded input; not a sample. Numeric metrics use typed numbers and exclude missing values. Distinct counts exclude missing values. Means use Decimal rounding; unavailable means can indicate a precision limit.",
  "duplicateRows" : 0,
  "rowCount" : 2
})";
  EXPECT_EQ(SorvoJSON::write(SorvoProfile::make(table).toJSON(), SorvoJSON::Layout::pretty), expected);
}

// The blank line between the brackets of the empty types list belongs to the expected text;
// removing it while tidying the literal makes the test fail.
TEST(ProfileJSON, EmptyTypesAndColumnsKeepTheirLayout) {
  const std::string expected = R"({
  "columns" : [
    {
      "distinct" : 0,
      "missing" : 0,
      "name" : "a",
      "types" : [

      ]
    }
  ],
  "coverage" : "Full bounded input; not a sample. Numeric metrics use typed numbers and exclude missing values. Distinct counts exclude missing values. Means use Decimal rounding; unavailable means can indicate a precision limit.",
  "duplicateRows" : 0,
  "rowCount" : 0
})";
  EXPECT_EQ(SorvoJSON::write(SorvoProfile::make(SorvoTable({"a"}, {})).toJSON(), SorvoJSON::Layout::pretty), expected);
}

// The table covers both shapes at once: price has all four statistics, with a mean of 5.5 / 3 that
// must survive in its rounded form, and note has none. The last two rows are equal, so
// duplicateRows is 1 and not just zero.
TEST(ProfileJSON, DecodesItsOwnFormAndRefusesBrokenOnes) {
  const SorvoTable table({"price", "note"}, {{N("1"), T("a")}, {N("2.25"), Null()}, {N("2.25"), Null()}});
  const SorvoProfile profile = SorvoProfile::make(table);
  EXPECT_EQ(SorvoProfile::fromJSON(SorvoJSON::write(profile.toJSON(), SorvoJSON::Layout::pretty)), profile);

  // One defect per text: rowCount absent, rowCount as a string, a column without distinct, a mean
  // given as a number instead of a string, a root that is no object, and JSON that breaks off. A
  // column without statistics is no defect, as the round trip above shows.
  const std::string bad[] = {
      R"({"coverage":"x","duplicateRows":0,"columns":[]})",
      R"({"coverage":"x","rowCount":"1","duplicateRows":0,"columns":[]})",
      R"({"coverage":"x","rowCount":1,"duplicateRows":0,"columns":[{"name":"a","types":[],"missing":0}]})",
      R"({"coverage":"x","rowCount":1,"duplicateRows":0,"columns":[{"name":"a","types":[],"missing":0,"distinct":0,"mean":2}]})",
      R"([])",
      R"({"coverage":)",
  };
  for (const auto& json : bad) {
    SCOPED_TRACE(json);
    EXPECT_THROW(SorvoProfile::fromJSON(json), SorvoSystemError);
  }
}

}  // namespace

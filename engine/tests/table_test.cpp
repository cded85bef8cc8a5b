/*
 * Pins down the rules a SorvoTable keeps: which shapes its constructor takes or refuses, how
 * schema() sums up the kinds in a column, and when two tables are equal. Small builders make
 * names, rows and numbers to order, and most tests run them through a list of named cases. The
 * accept and refuse lists sit on either side of the same limits, so moving one means changing
 * both.
 */
#include "sorvo/table.h"

#include <gtest/gtest.h>

#include "sorvo/error.h"

namespace {

// Expected for each refusal below, whichever rule was broken, so the constructor has to report one
// text for all of them.
constexpr std::string_view kMessage = "Use up to 500 uniquely named columns and 100,000 complete rows.";

std::vector<std::string> names(std::size_t count) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back("c" + std::to_string(i));
  return out;
}

SorvoRow row(std::size_t width) { return SorvoRow(width, SorvoCell::text("v")); }

std::vector<SorvoRow> rows(std::size_t count, std::size_t width) { return std::vector<SorvoRow>(count, row(width)); }

// Dereferences the parse result unchecked, so the text must be a valid decimal.
SorvoCell num(std::string_view text) { return SorvoCell::number(*Decimal::parse(text)); }

TEST(TableTest, AcceptsTheLimits) {
  struct Case {
    const char* name;
    std::vector<std::string> columns;
    std::vector<SorvoRow> rows;
  };
  // The name of 128 two-byte characters comes to 256 bytes, the same as 256 times 'n'. The next
  // test refuses 129 of them, 258 bytes, though 129 characters are far below 256: the limit counts
  // bytes.
  const Case cases[] = {
      {"500 columns", names(500), rows(2, 500)},
      {"100,000 rows", names(2), rows(100'000, 2)},
      {"256-byte name", {std::string(256, 'n')}, {}},
      {"128 two-byte characters", {[] {
         std::string s;
         for (int i = 0; i < 128; ++i) s += "\u00E9";
         return s;
       }()},
       {}},
      {"names differing in case", {"a", "A"}, {}},
      {"no rows", {"a"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SorvoTable table(c.columns, c.rows);
    EXPECT_EQ(table.columns, c.columns);
    EXPECT_EQ(table.rows.size(), c.rows.size());
  }
}

TEST(TableTest, RefusesBrokenInvariantsWithOneMessage) {
  std::string twoByteName;
  for (int i = 0; i < 129; ++i) twoByteName += "\u00E9";  // 258 bytes in 129 characters
  // The faulty rows are the second and the third, so checking only the first row's width would not
  // pass.
  std::vector<SorvoRow> shortRow = rows(3, 2);
  shortRow[1].pop_back();
  std::vector<SorvoRow> longRow = rows(3, 2);
  longRow[2].push_back(SorvoCell::null());
  struct Case {
    const char* name;
    std::vector<std::string> columns;
    std::vector<SorvoRow> rows;
  };
  const Case cases[] = {
      {"no columns", {}, {}},
      {"501 columns", names(501), {}},
      {"equal names", {"a", "b", "a"}, {}},
      {"canonically equivalent names", {"\u00E9", "e\u0301"}, {}},
      {"empty name", {"a", ""}, {}},
      {"257-byte name", {std::string(257, 'n')}, {}},
      {"129 two-byte characters", {twoByteName}, {}},
      {"100,001 rows", names(1), rows(100'001, 1)},
      {"short row", names(2), shortRow},
      {"long row", names(2), longRow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      SorvoTable(c.columns, c.rows);
      ADD_FAILURE() << "accepted";
    } catch (const SorvoError& e) {
      EXPECT_EQ(e.message(), kMessage);
    }
  }
}

TEST(TableTest, SchemaListsSortedNonNullKinds) {
  const SorvoTable table({"price", "mixed", "all", "nulls", "flag"},
                         {
                             {num("1.5"), SorvoCell::null(), SorvoCell::text("x"), SorvoCell::null(), SorvoCell::boolean(false)},
                             {SorvoCell::text(""), SorvoCell::boolean(true), num("2"), SorvoCell::null(), SorvoCell::boolean(true)},
                             {num("3"), SorvoCell::text("t"), SorvoCell::boolean(true), SorvoCell::null(), SorvoCell::null()},
                         });
  // Kinds are sorted, not listed as met: "all" holds a text, a number and a boolean in that order
  // and gives boolean|number|text. The empty text in "price" still counts as text.
  const std::vector<std::string> expected = {"price:number|text", "mixed:boolean|text", "all:boolean|number|text",
                                             "nulls:unknown", "flag:boolean"};
  EXPECT_EQ(table.schema(), expected);
  const std::vector<std::string> empty = {"note:unknown", "b:unknown"};
  EXPECT_EQ(SorvoTable({"note", "b"}, {}).schema(), empty);
}

// Large tables are walked in blocks of rows: a kind seen in one block only,
// the last one included, still counts.
TEST(TableTest, SchemaCountsKindsSeenInAnyBlock) {
  std::vector<SorvoRow> rows;
  for (int r = 0; r < 40'000; ++r) {
    SorvoRow row;
    // The only boolean is in the very last row, index 39,999, so a walk that dropped the final
    // block would report unknown for "late".
    row.push_back(r == 39'999 ? SorvoCell::boolean(true) : SorvoCell::null());
    row.push_back(r == 9'000 ? num("4") : SorvoCell::text("t"));
    row.push_back(SorvoCell::null());
    rows.push_back(std::move(row));
  }
  const std::vector<std::string> expected = {"late:boolean", "middle:number|text", "none:unknown"};
  EXPECT_EQ(SorvoTable({"late", "middle", "none"}, std::move(rows)).schema(), expected);
}

TEST(TableTest, Equality) {
  const SorvoTable base({"\u00E9", "n"}, {{SorvoCell::text("x"), num("1.5")}});
  struct Case {
    const char* name;
    SorvoTable other;
    bool equal;
  };
  // 1.5 equals 1.50 and the two spellings of é match, but the number 1.5 differs from the text
  // "1.5", and column order counts.
  const Case cases[] = {
      {"same", SorvoTable({"\u00E9", "n"}, {{SorvoCell::text("x"), num("1.5")}}), true},
      {"equivalent names and equal values", SorvoTable({"e\u0301", "n"}, {{SorvoCell::text("x"), num("1.50")}}), true},
      {"columns swapped", SorvoTable({"n", "\u00E9"}, {{num("1.5"), SorvoCell::text("x")}}), false},
      {"different cell", SorvoTable({"\u00E9", "n"}, {{SorvoCell::text("x"), SorvoCell::text("1.5")}}), false},
      {"extra row", SorvoTable({"\u00E9", "n"}, {{SorvoCell::text("x"), num("1.5")}, {SorvoCell::null(), SorvoCell::null()}}),
       false},
      {"no rows", SorvoTable({"\u00E9", "n"}, {}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(base == c.other, c.equal);
    // Swapping the sides must not change the answer, which matters most where one table has more
    // rows.
    EXPECT_EQ(c.other == base, c.equal);
  }
}

}  // namespace

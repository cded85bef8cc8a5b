/*
 * Runs single rules and short rule lists through SorvoRules::apply and compares what comes back
 * with expected rows, column names or whole error messages. Small builders make the rules, run()
 * applies one of them, and rowsText turns a table into one string per row, with texts in single
 * quotes and numbers, booleans and null bare, so that '1' and 1 stay apart in an expectation. Most
 * tests loop over a local table of cases under SCOPED_TRACE, which names the failing case. The
 * tests share nothing but constant strings and builders, so they can run in any order.
 */
#include "sorvo/rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "sorvo/error.h"
#include "support/rules_table_text.h"

namespace {

using namespace rules_test;
using Op = SorvoOperation;
using Cmp = SorvoComparison;
using Agg = SorvoAggregate;
using Rows = std::vector<std::string>;

// The two spellings differ in bytes but are canonically equal, so a filter, sort or deduplication
// that compared raw bytes would tell them apart and fail the cases that use both.
const std::string kNFC = "\xC3\xA9";   // é as one scalar
const std::string kNFD = "e\xCC\x81";  // e + combining acute accent
// Expected both when a sum or average does not fit and when a sum overflows in the first of
// several failing groups.
const std::string kPrecision =
    "This sum exceeds supported decimal precision. Narrow the numeric range before aggregating.";

// Builds the expected message around the offending text. The result is compared as a whole string,
// so the curly quotes must match byte for byte. For a boolean cell the text is its display: true
// is reported as notDecimal("true").
std::string notDecimal(const std::string& text) {
  return "‘" + text + "’ is not an unambiguous decimal number. Use a dot for decimals and no thousands separator.";
}

// SorvoRule::make takes its arguments by position: operation, column, value, output, columns,
// group columns, comparison, measure, ascending. Several neighbours are plain strings, so a
// swapped pair would still compile; the builders keep that order in one place.
SorvoRule selectRule(std::vector<std::string> columns) { return SorvoRule::make(Op::select, "", "", "", std::move(columns)); }
SorvoRule renameRule(std::string column, std::string output) { return SorvoRule::make(Op::rename, std::move(column), "", std::move(output)); }
SorvoRule filterRule(std::string column, Cmp test, std::string value) {
  return SorvoRule::make(Op::filter, std::move(column), std::move(value), "", {}, {}, test);
}
// The comparison and the measure here only fill the places before the direction, which comes last.
SorvoRule sortRule(std::string column, bool ascending) {
  return SorvoRule::make(Op::sort, std::move(column), "", "", {}, {}, Cmp::equals, Agg::count, ascending);
}
// An empty column list makes the whole row the key; otherwise only the listed columns count.
SorvoRule dedupeRule(std::vector<std::string> columns) { return SorvoRule::make(Op::deduplicate, "", "", "", std::move(columns)); }
SorvoRule aggregateRule(Agg measure, std::string column, std::vector<std::string> groupBy, std::string output) {
  return SorvoRule::make(Op::aggregate, std::move(column), "", std::move(output), {}, std::move(groupBy), Cmp::equals, measure);
}

SorvoTable run(const SorvoTable& table, const SorvoRule& rule) { return SorvoRules::apply(table, {rule}); }

// The price column mixes a text, a number and a boolean on purpose: it makes sorting, numeric
// filtering, number conversion and averaging each fail with their own message. Each call builds a
// new table, so a test can compare its input with an untouched one.
SorvoTable people() {
  return SorvoTable({"name", "price", "city"}, {{T("Ada"), T("12"), T("Oslo")},
                                                {T("Bo"), N("3.5"), T("Paris")},
                                                {T("Cy"), B(true), Null()}});
}

// Trimming a trimmed cell changes nothing, so thirty trims must give the same 'a' as one, and the
// test shows that the thirtieth step is still allowed.
TEST(RulesApply, ThirtyRulesRunAndThirtyOneFailBeforeAnyRule) {
  const SorvoTable input = columnTable("v", {T("  a  ")});
  const std::vector<SorvoRule> thirty(30, SorvoRule::make(Op::trim, "v"));
  EXPECT_EQ(rowsText(SorvoRules::apply(input, thirty)), Rows{"'a'"});

  // The count check comes before the cancellation check and before any rule,
  // even one that would fail.
  std::vector<SorvoRule> thirtyOne(31, SorvoRule::make(Op::trim, "missing"));
  std::stop_source stop;
  stop.request_stop();
  try {
    SorvoRules::apply(input, thirtyOne, stop.get_token());
    ADD_FAILURE() << "31 rules ran";
  } catch (const SorvoError& e) {
    EXPECT_EQ(e.message(), "Use up to 30 steps per pipeline.");
  }
}

TEST(RulesApply, EmptyListReturnsTheInput) {
  const SorvoTable input = people();
  // With no rule to run, the whole table must come back equal, columns and rows alike, and no
  // error may be raised.
  EXPECT_EQ(SorvoRules::apply(input, {}), input);
}

TEST(RulesApply, StopRequestedBeforeApplyCancelsAndLeavesTheTable) {
  const SorvoTable input = people();
  const SorvoTable before = input;
  std::stop_source stop;
  stop.request_stop();
  // A rule that would fail is never reached: cancellation is checked first.
  EXPECT_THROW(SorvoRules::apply(input, {SorvoRule::make(Op::trim, "name"), SorvoRule::make(Op::trim, "nope")},
                                 stop.get_token()),
               SorvoCancelled);
  EXPECT_EQ(input, before);
}

TEST(RulesApply, FailureInALaterRuleLeavesInputAndRulesUntouched) {
  const SorvoTable input = people();
  const SorvoTable before = input;
  // The first three rules pass, and the descending sort turns the rows round to Cy, Bo, Ada. The
  // number rule then keeps Cy's null and fails on 'Paris', so the failure comes after earlier
  // rules have already done their work.
  const std::vector<SorvoRule> rules = {SorvoRule::make(Op::trim, "city"), renameRule("city", "town"),
                                        sortRule("name", false), SorvoRule::make(Op::number, "town")};
  const std::vector<SorvoRule> rulesBefore = rules;
  EXPECT_THROW(SorvoRules::apply(input, rules), SorvoError);
  EXPECT_EQ(input, before);
  // The rule list is compared too, because apply must not write to the rules it is given.
  EXPECT_EQ(rules, rulesBefore);
}

TEST(RulesApply, RulesChainOnTheCurrentTable) {
  // Each step depends on the ones before it. Trimming makes both names 'Ada' and conversion makes
  // both prices 12, so only then are the first and last rows duplicates. The filter drops Cy,
  // whose price is empty, and the descending sort leaves 40, 12, 3.5. The final select names cost,
  // a column that exists only after the rename.
  const SorvoTable input({"name", "price"}, {{T(" Ada "), T(" 12 ")},
                                             {T("Bo"), T("3.5")},
                                             {T("Cy"), T("")},
                                             {T("Di"), T("40")},
                                             {T("Ada"), T("12.0")}});
  const SorvoTable out = SorvoRules::apply(
      input, {SorvoRule::make(Op::trim, "name"), SorvoRule::make(Op::number, "price"),
              filterRule("price", Cmp::greaterThan, "3"), dedupeRule({}), sortRule("price", false),
              renameRule("price", "cost"), selectRule({"cost", "name"})});
  EXPECT_EQ(out.columns, (std::vector<std::string>{"cost", "name"}));
  EXPECT_EQ(rowsText(out), (Rows{"40, 'Di'", "12, 'Ada'", "3.5, 'Bo'"}));
}

TEST(RulesApply, EachMessageInCheckOrder) {
  // One byte over the limit: RenamesInPlace shows that a name of 256 bytes is accepted.
  const std::string longName(257, 'x');
  struct Case {
    const char* name;
    SorvoRule rule;
    std::string message;
  };
  const std::string uniqueColumn = "Select at least one unique column.";
  const std::string newName = "Choose a new, unique column name.";
  const std::string groupNames = "Choose unique group columns and a new metric name.";
  // Many cases carry two faults at once, and the expected message shows which check runs first.
  // For example, renaming 'nope' to an empty name must complain about the missing column, while
  // selecting 'nope', 'name', 'name' must complain about the repeat. The bad threshold case runs
  // on a price column whose first cell is a text, so the threshold has to be read before any cell
  // is looked at.
  const Case cases[] = {
      {"select nothing", selectRule({}), uniqueColumn},
      {"select twice", selectRule({"name", "name"}), uniqueColumn},
      {"select twice before lookup", selectRule({"nope", "name", "name"}), uniqueColumn},
      {"select unknown", selectRule({"name", "nope"}), "Column ‘nope’ is not available for this step."},

      {"rename unknown before name check", renameRule("nope", ""), "Column ‘nope’ is not available for this step."},
      {"rename to empty", renameRule("name", ""), newName},
      {"rename to 257 bytes", renameRule("name", longName), newName},
      {"rename to own name", renameRule("name", "name"), newName},
      {"rename to another column", renameRule("name", "city"), newName},

      {"trim is case-sensitive", SorvoRule::make(Op::trim, "Name"), "Column ‘Name’ is not available for this step."},
      {"trim does not trim names", SorvoRule::make(Op::trim, "name "), "Column ‘name ’ is not available for this step."},

      {"filter unknown before value", filterRule("nope", Cmp::greaterThan, "1,5"),
       "Column ‘nope’ is not available for this step."},
      {"filter bad threshold", filterRule("price", Cmp::greaterThan, "1,5"), notDecimal("1,5")},
      {"filter less than text", filterRule("price", Cmp::lessThan, "1"),
       "Convert ‘price’ to numbers before numeric filtering."},

      {"number unknown", SorvoRule::make(Op::number, "nope"), "Column ‘nope’ is not available for this step."},
      {"number on a boolean", SorvoRule::make(Op::number, "price"), notDecimal("true")},
      {"number on a word", SorvoRule::make(Op::number, "city"), notDecimal("Oslo")},

      {"sort unknown", sortRule("nope", true), "Column ‘nope’ is not available for this step."},
      {"sort mixed", sortRule("price", true), "‘price’ has mixed types. Convert it to one type before sorting."},

      {"dedupe unknown key", dedupeRule({"name", "nope"}), "Column ‘nope’ is not available for this step."},

      {"aggregate unknown group before names", aggregateRule(Agg::sum, "price", {"nope"}, ""),
       "Column ‘nope’ is not available for this step."},
      {"aggregate group twice", aggregateRule(Agg::count, "", {"city", "city"}, "n"), groupNames},
      {"aggregate empty output", aggregateRule(Agg::count, "", {"city"}, ""), groupNames},
      {"aggregate 257-byte output", aggregateRule(Agg::count, "", {}, longName), groupNames},
      {"aggregate output is a group", aggregateRule(Agg::count, "", {"city"}, "city"), groupNames},
      {"aggregate names before measure", aggregateRule(Agg::sum, "nope", {"city"}, "city"), groupNames},
      {"aggregate unknown measure", aggregateRule(Agg::sum, "nope", {"city"}, "total"),
       "Column ‘nope’ is not available for this step."},
      {"aggregate text measure", aggregateRule(Agg::average, "price", {}, "mean"),
       "Convert ‘price’ to numbers before aggregating."},
  };
  const SorvoTable input = people();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      run(input, c.rule);
      // Records the missing error without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const SorvoError& e) {
      EXPECT_EQ(e.message(), c.message);
    }
    // Checked after every case, since a rule that fails part of the way through must not leave
    // changes in the caller's table. It also keeps the next case on the same input.
    EXPECT_EQ(input, people());
  }
}

TEST(RulesApply, BadThresholdFailsEvenWithoutRows) {
  // With no rows there is no cell to compare, so the error can come only from reading the
  // threshold ahead of the row walk. A threshold parsed on first use would let this rule pass.
  const SorvoTable empty({"price"}, {});
  try {
    run(empty, filterRule("price", Cmp::greaterThan, "1,5"));
    ADD_FAILURE() << "no error";
  } catch (const SorvoError& e) {
    EXPECT_EQ(e.message(), notDecimal("1,5"));
  }
}

TEST(RulesSelect, KeepsColumnsInRuleOrder) {
  const SorvoTable out = run(people(), selectRule({"city", "name"}));
  EXPECT_EQ(out.columns, (std::vector<std::string>{"city", "name"}));
  EXPECT_EQ(rowsText(out), (Rows{"'Oslo', 'Ada'", "'Paris', 'Bo'", "null, 'Cy'"}));
}

TEST(RulesRename, RenamesInPlace) {
  // The longest name allowed; the 257-byte name in EachMessageInCheckOrder is the first one
  // refused.
  const std::string longest(256, 'n');
  const SorvoTable out = run(people(), renameRule("price", longest));
  EXPECT_EQ(out.columns, (std::vector<std::string>{"name", longest, "city"}));
  EXPECT_EQ(out.rows, people().rows);
}

TEST(RulesTrim, TrimsTextCellsOnly) {
  // A text made only of white space becomes an empty text, not null, and numbers, booleans and
  // null pass through unchanged.
  const SorvoTable in = columnTable("v", {T("  a b \n"), T("\t\r\n"), T("\xC2\xA0x\xE2\x80\x83"), T("\xE2\x80\x8By"),
                                          T("z"), N("-1.5"), B(false), Null(), T("")});
  // No-break and em spaces are white space; a zero-width space is not.
  EXPECT_EQ(rowsText(run(in, SorvoRule::make(Op::trim, "v"))),
            (Rows{"'a b'", "''", "'x'", "'\xE2\x80\x8By'", "'z'", "-1.5", "false", "null", "''"}));
}

TEST(RulesNumber, ConvertsNonEmptyTextAndKeepsTheRest) {
  // The rule ignores white space around a number by itself, so " 12 " needs no trim first.
  // Converted cells show the canonical form: 1e3 becomes 1000 and -0.50 becomes -0.5. Empty text
  // stays an empty text instead of turning into null or an error.
  const SorvoTable in = columnTable("v", {T(" 12 "), T(""), Null(), N("3.5"), T("1e3"), T("-0.50"), T(".5")});
  const SorvoTable out = run(in, SorvoRule::make(Op::number, "v"));
  EXPECT_EQ(rowsText(out), (Rows{"12", "''", "null", "3.5", "1000", "-0.5", "0.5"}));
}

// Tables of many row blocks, which the rules work through on several
// threads: the first failing row in row order gives the message, whichever
// block fails first in time, and every converted and reordered cell ends up
// where one pass puts it.
TEST(RulesNumber, ManyRowsConvertInOrderAndTheFirstFailingRowSpeaks) {
  std::vector<SorvoCell> cells;
  // The two remainders run through 9,770 different pairs before repeating, so every value occurs
  // several times in 60,000 rows. The largest is 976.9, first made at row 9,769 (9,769 % 977 = 976
  // and 9,769 % 10 = 9), and the descending sort must bring it to the front.
  for (int i = 0; i < 60'000; ++i) cells.push_back(T(std::to_string(i % 977) + "." + std::to_string(i % 10)));
  const SorvoTable clean = columnTable("v", cells);
  const SorvoTable out = SorvoRules::apply(clean, {SorvoRule::make(Op::number, "v"), sortRule("v", false)});
  ASSERT_EQ(out.rows.size(), 60'000u);
  EXPECT_EQ(cellText(out.rows.front()[0]), "976.9");
  // Checks neighbours only, which is enough to prove the whole column is in descending order.
  // Equal neighbours are allowed because values repeat. ASSERT stops at the first bad pair instead
  // of reporting thousands.
  for (std::size_t r = 1; r < out.rows.size(); ++r)
    ASSERT_FALSE(*out.rows[r - 1][0].numeric() < *out.rows[r][0].numeric()) << r;

  struct Case {
    std::vector<std::pair<int, SorvoCell>> bad;
    std::string message;
  };
  // The bad rows are listed out of row order, and the smallest failing row must win: the boolean
  // at 9,000 over the text at 50,000, and 8,191 over its neighbour 8,192. In the last case the
  // empty text at row 100 comes earlier still but is no failure, so it must not be the one
  // reported.
  const Case cases[] = {
      {{{50'000, T("1,5")}, {9'000, B(true)}}, notDecimal("true")},
      {{{59'999, T("x")}}, notDecimal("x")},
      {{{8'192, T("2,0")}, {8'191, T("1,0")}, {100, T("")}}, notDecimal("1,0")},
  };
  for (const Case& c : cases) {
    // Starts from the clean cells each time, so the faults of one case do not carry over into the
    // next.
    std::vector<SorvoCell> faulty = cells;
    for (const auto& [row, cell] : c.bad) faulty[static_cast<std::size_t>(row)] = cell;
    const SorvoTable in = columnTable("v", faulty);
    try {
      run(in, SorvoRule::make(Op::number, "v"));
      ADD_FAILURE() << "no failure";
    } catch (const SorvoError& e) {
      EXPECT_EQ(e.message(), c.message);
    }
  }
}

TEST(RulesFilter, EachComparison) {
  // Two tables are needed because greater-than and less-than refuse a text cell that is not empty.
  // This one mixes kinds for the comparisons that work on displayed text; the other holds only
  // numbers and missing cells.
  const SorvoTable words = columnTable("v", {T("Paris"), T("PARIS"), N("1.50"), T("1.5"), T(""), Null(), T(" "),
                                             B(true), T(kNFC), T(kNFD)});
  const SorvoTable numbers = columnTable("v", {N("1"), N("2"), T(""), Null(), N("2.0"), N("3"), N("-1")});
  struct Case {
    const char* name;
    const SorvoTable& table;
    Cmp test;
    std::string value;
    Rows kept;
  };
  // Expected rows show the display form, so the number written 1.50 appears as 1.5 and equals the
  // filter text "1.5", just as the text cell does. Numeric tests compare values: 2.0 is not
  // greater than 2 and is dropped, and missing cells never pass them. A text of one space is not
  // empty, so it is kept by the not-empty tests.
  const Case cases[] = {
      {"equals text", words, Cmp::equals, "Paris", {"'Paris'"}},
      {"equals display of a number", words, Cmp::equals, "1.5", {"1.5", "'1.5'"}},
      {"equals empty keeps null and empty", words, Cmp::equals, "", {"''", "null"}},
      {"equals boolean display", words, Cmp::equals, "true", {"true"}},
      {"equals canonical equivalents", words, Cmp::equals, kNFD, {"'" + kNFC + "'", "'" + kNFD + "'"}},
      {"not equals empty", words, Cmp::notEquals, "",
       {"'Paris'", "'PARIS'", "1.5", "'1.5'", "' '", "true", "'" + kNFC + "'", "'" + kNFD + "'"}},
      {"contains ignores case", words, Cmp::contains, "aRi", {"'Paris'", "'PARIS'"}},
      {"contains number display", words, Cmp::contains, ".5", {"1.5", "'1.5'"}},
      {"contains empty matches nothing", words, Cmp::contains, "", {}},
      {"is empty", words, Cmp::isEmpty, "ignored", {"''", "null"}},
      {"is not empty", words, Cmp::isNotEmpty, "",
       {"'Paris'", "'PARIS'", "1.5", "'1.5'", "' '", "true", "'" + kNFC + "'", "'" + kNFD + "'"}},
      {"greater than drops equal and missing", numbers, Cmp::greaterThan, "2", {"3"}},
      {"greater than trimmed threshold", numbers, Cmp::greaterThan, " 1 ", {"2", "2", "3"}},
      {"less than", numbers, Cmp::lessThan, "2", {"1", "-1"}},
      {"less than nothing smaller", numbers, Cmp::lessThan, "-1", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rowsText(run(c.table, filterRule("v", c.test, c.value))), c.kept);
  }
}

TEST(RulesSort, StableWithMissingFirstAscendingAndLastDescending) {
  // The second column labels each input row with a letter, so a case can state the whole expected
  // order as one string, including the order among equal keys.
  const SorvoTable numbers({"v", "row"}, {{N("2"), T("a")}, {T(""), T("b")}, {N("1"), T("c")},
                                          {Null(), T("d")}, {N("2"), T("e")}, {N("1.0"), T("f")}});
  // Texts order by NFC bytes: upper case before lower, é after f, and the two
  // spellings of é are equal, so they keep their input order.
  const SorvoTable texts({"v", "row"}, {{T("b"), T("a")}, {T("B"), T("b")}, {T("a"), T("c")},
                                        {T(kNFC), T("d")}, {T("f"), T("e")}, {T(kNFD), T("f")}});
  const SorvoTable truths({"v", "row"}, {{B(true), T("a")}, {B(false), T("b")}, {T(""), T("c")}, {B(true), T("d")}});
  // Null and empty text count as equal when sorting, so a column of nothing else keeps its input
  // order in both directions.
  const SorvoTable blanks({"v", "row"}, {{Null(), T("a")}, {T(""), T("b")}, {Null(), T("c")}});
  struct Case {
    const char* name;
    const SorvoTable& table;
    bool ascending;
    std::string order;
  };
  // Descending is not ascending read backwards, because equal rows keep their input order both
  // ways. For the numbers, ascending gives bd (missing), cf (ones), ae (twos); descending gives
  // ae, cf, bd, whereas a plain reversal would give eafcdb.
  const Case cases[] = {
      {"numbers ascending", numbers, true, "bdcfae"},
      {"numbers descending", numbers, false, "aecfbd"},
      {"texts ascending", texts, true, "bcaedf"},
      {"texts descending", texts, false, "dfeacb"},
      {"booleans ascending", truths, true, "cbad"},
      {"booleans descending", truths, false, "adbc"},
      {"only missing ascending", blanks, true, "abc"},
      {"only missing descending", blanks, false, "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SorvoTable out = run(c.table, sortRule("v", c.ascending));
    std::string order;
    for (const auto& row : out.rows) order += row[1].textValue();
    EXPECT_EQ(order, c.order);
  }
}

// A large column's keys are worked out in row blocks, each block's first
// key placed after the present rows before it: missing cells spread over
// the blocks, and a run of them across a block's edge, must leave the
// order a plain stable sort gives.
TEST(RulesSort, LargeColumnsWithMissingCellsOrderAsAPlainStableSort) {
  constexpr int kRows = 40'000;
  std::vector<SorvoRow> rows;
  std::vector<std::pair<std::optional<Decimal>, int>> plain;
  for (int r = 0; r < kRows; ++r) {
    const bool missing = r % 7 == 3 || (r >= 8'100 && r < 8'300);
    // There are only 501 whole parts for 40,000 rows, so ties are plentiful and stability is
    // really tested. Rows 0 and 501 hold 0.5 and 0.50: equal values in different spellings, so row
    // 0 must come first in both directions.
    const std::string text = std::to_string((r * 7919) % 501) + (r % 2 ? ".50" : ".5");
    rows.push_back({missing ? Null() : N(text), T(std::to_string(r))});
    // The reference keeps its own decimals and row numbers, with nullopt for a missing cell,
    // because the rows themselves are moved into the table below.
    plain.push_back({missing ? std::nullopt : Decimal::parse(text), r});
  }
  const SorvoTable table({"v", "row"}, std::move(rows));
  for (const bool ascending : {true, false}) {
    SCOPED_TRACE(ascending ? "ascending" : "descending");
    // A fresh copy for each direction: sorting the ascending result again would let ties inherit
    // its order rather than the input's.
    auto expected = plain;
    std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
      // When either side is missing, the direction alone decides which goes first. Two missing
      // cells give false both ways round, so they count as equal and stable_sort keeps their input
      // order, as the comparison must for the sort to be valid.
      if (!a.first || !b.first) return ascending ? !a.first && b.first : a.first && !b.first;
      return ascending ? *a.first < *b.first : *b.first < *a.first;
    });
    const SorvoTable out = run(table, sortRule("v", ascending));
    ASSERT_EQ(out.rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
      if (out.rows[i][1].textValue() != std::to_string(expected[i].second)) {
        // Reports the first wrong row and ends the test, since one misplaced row would usually
        // shift many after it.
        ADD_FAILURE() << "row " << i << " is " << out.rows[i][1].textValue() << ", not " << expected[i].second;
        return;
      }
  }
}

TEST(RulesSort, MixedKindsAreRefused) {
  struct Case {
    const char* name;
    SorvoTable table;
  };
  // Missing cells have no kind of their own, so the empty text and the null in the last two cases
  // neither cause the refusal nor hide it; the two real kinds around them do.
  const Case cases[] = {
      {"text 1 and number 1", columnTable("v", {T("1"), N("1")})},
      {"boolean and text", columnTable("v", {B(true), T(""), T("x")})},
      {"number and boolean", columnTable("v", {N("0"), Null(), B(false)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      run(c.table, sortRule("v", true));
      ADD_FAILURE() << "sorted";
    } catch (const SorvoError& e) {
      EXPECT_EQ(e.message(), "‘v’ has mixed types. Convert it to one type before sorting.");
    }
  }
}

TEST(RulesDeduplicate, KeepsFirstRowOfEachKey) {
  // Repeats come in four forms: the same text, equal numbers written 1 and 1.0, the two spellings
  // of é, and two nulls, which count as equal here.
  const SorvoTable in({"k", "v"}, {{T("1"), T("x")}, {N("1"), T("x")}, {T("1"), T("x")}, {N("1.0"), T("y")},
                                   {T(kNFC), T("z")}, {T(kNFD), T("z")}, {Null(), T("x")}, {Null(), T("x")}});
  struct Case {
    std::vector<std::string> columns;
    Rows kept;
  };
  // With all columns as the key, 1.0 with 'y' survives because its second cell differs; keyed on k
  // alone it falls to the earlier 1. Naming k twice is allowed and changes nothing, unlike in a
  // select. Keyed on v, the kept row for 'y' is the one holding 1, as it is the first with that
  // value.
  const Case cases[] = {
      // Text "1" and number 1 are different keys; 1 and 1.0 and the two
      // spellings of é are equal ones.
      {{}, {"'1', 'x'", "1, 'x'", "1, 'y'", "'" + kNFC + "', 'z'", "null, 'x'"}},
      {{"k"}, {"'1', 'x'", "1, 'x'", "'" + kNFC + "', 'z'", "null, 'x'"}},
      {{"k", "k"}, {"'1', 'x'", "1, 'x'", "'" + kNFC + "', 'z'", "null, 'x'"}},
      {{"v"}, {"'1', 'x'", "1, 'y'", "'" + kNFC + "', 'z'"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.columns));
    EXPECT_EQ(rowsText(run(in, dedupeRule(c.columns))), c.kept);
  }
}

TEST(RulesAggregate, GroupsInFirstAppearanceOrder) {
  const SorvoTable sales({"region", "city", "price"}, {{T("N"), T("Oslo"), N("10")},
                                                      {T("S"), T("Rome"), N("5")},
                                                      {T("N"), T("Oslo"), N("2.5")},
                                                      {T("N"), T("Bergen"), T("")},
                                                      {T("S"), T("Rome"), Null()},
                                                      {T("E"), T("Riga"), N("1")},
                                                      {T("N"), T("Bergen"), N("4")}});
  struct Case {
    const char* name;
    Agg measure;
    std::string column;
    std::vector<std::string> groupBy;
    Rows rows;
  };
  // Group N has four rows but only three prices, so its count is 4 while its average is (10 + 2.5
  // + 4) / 3 = 5.5. Groups come out as N, S, E, the order in which they first appear, not sorted.
  // The count case names a column that does not exist, which is fine because counting never looks
  // it up.
  const Case cases[] = {
      {"count includes missing cells; column unread", Agg::count, "nope", {"region"}, {"'N', 4", "'S', 2", "'E', 1"}},
      {"sum", Agg::sum, "price", {"region"}, {"'N', 16.5", "'S', 5", "'E', 1"}},
      {"average over numbers only", Agg::average, "price", {"region"}, {"'N', 5.5", "'S', 5", "'E', 1"}},
      {"minimum", Agg::minimum, "price", {"region"}, {"'N', 2.5", "'S', 5", "'E', 1"}},
      {"maximum", Agg::maximum, "price", {"region"}, {"'N', 10", "'S', 5", "'E', 1"}},
      {"two group columns", Agg::sum, "price", {"region", "city"},
       {"'N', 'Oslo', 12.5", "'S', 'Rome', 5", "'N', 'Bergen', 4", "'E', 'Riga', 1"}},
      {"group order follows the rule", Agg::count, "", {"city", "region"},
       {"'Oslo', 'N', 2", "'Rome', 'S', 2", "'Bergen', 'N', 2", "'Riga', 'E', 1"}},
      {"no group columns", Agg::sum, "price", {}, {"22.5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SorvoTable out = run(sales, aggregateRule(c.measure, c.column, c.groupBy, "metric"));
    // The result holds the group columns in the rule's order, followed by the metric.
    auto columns = c.groupBy;
    columns.push_back("metric");
    EXPECT_EQ(out.columns, columns);
    EXPECT_EQ(rowsText(out), c.rows);
  }
}

TEST(RulesAggregate, MissingOnlyGroupsAndEmptyTables) {
  const SorvoTable blanks({"g", "v"}, {{T("a"), T("")}, {T("a"), Null()}, {T("b"), N("1")}, {N("1"), N("2")}, {T("1"), N("3")}});
  const SorvoTable empty({"g", "v"}, {});
  struct Case {
    const char* name;
    const SorvoTable& table;
    Agg measure;
    std::vector<std::string> groupBy;
    Rows rows;
  };
  // A group without numbers gives null for its sum, average or maximum, never zero, while count
  // still counts its rows. An empty table gives one row when there are no group columns, and no
  // rows when there are, since no group ever appears. Text 1 and number 1 form separate groups.
  const Case cases[] = {
      {"sum of missing cells is null", blanks, Agg::sum, {"g"}, {"'a', null", "'b', 1", "1, 2", "'1', 3"}},
      {"count of missing cells", blanks, Agg::count, {"g"}, {"'a', 2", "'b', 1", "1, 1", "'1', 1"}},
      {"average of missing cells is null", blanks, Agg::average, {"g"}, {"'a', null", "'b', 1", "1, 2", "'1', 3"}},
      {"maximum of missing cells is null", blanks, Agg::maximum, {"g"}, {"'a', null", "'b', 1", "1, 2", "'1', 3"}},
      {"empty count", empty, Agg::count, {}, {"0"}},
      {"empty sum", empty, Agg::sum, {}, {"null"}},
      {"empty average", empty, Agg::average, {}, {"null"}},
      {"empty minimum", empty, Agg::minimum, {}, {"null"}},
      {"empty maximum", empty, Agg::maximum, {}, {"null"}},
      {"empty with groups", empty, Agg::count, {"g"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rowsText(run(c.table, aggregateRule(c.measure, "v", c.groupBy, "m"))), c.rows);
  }
}

TEST(RulesAggregate, AverageIsRoundedToThirtyEightDigits) {
  // The sum is 1 and the missing-free count is 3, so the average is a third, which has no exact
  // decimal form and must be cut to 38 digits instead of refused.
  const SorvoTable in = columnTable("v", {N("1"), N("0"), N("0")});
  EXPECT_EQ(rowsText(run(in, aggregateRule(Agg::average, "v", {}, "m"))),
            Rows{"0." + std::string(38, '3')});
}

TEST(RulesAggregate, SumsAndAveragesBeyondPrecisionFail) {
  struct Case {
    const char* name;
    std::vector<SorvoCell> cells;
    Agg measure;
  };
  // Adding 1e30 and 1e-30 exactly needs every place from the 30th power down to the minus 30th, 61
  // digits, and the sum is refused rather than rounded. An average fails the same way even though
  // its quotient could be rounded. In the last case the sum is exact, so it is the division by
  // three that fails.
  const Case cases[] = {
      {"sum needing 61 digits", {N("1e30"), N("1e-30")}, Agg::sum},
      {"average over a sum needing 61 digits", {N("1e30"), N("1e-30")}, Agg::average},
      // The quotient rounds to nothing at the smallest exponent: refused,
      // never written as zero.
      {"average below the exponent range", {N("1e-128"), N("0"), N("0")}, Agg::average},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      run(columnTable("v", c.cells), aggregateRule(c.measure, "v", {}, "m"));
      ADD_FAILURE() << "no error";
    } catch (const SorvoError& e) {
      EXPECT_EQ(e.message(), kPrecision);
    }
  }
}

TEST(RulesAggregate, FirstFailingGroupDecidesTheMessage) {
  // The first group overflows its sum; a later group holds a text.
  const SorvoTable in({"g", "v"}, {{T("a"), N("1e30")}, {T("b"), T("x")}, {T("a"), N("1e-30")}});
  // Group a appears first but overflows only at the third row, after the text in group b at the
  // second. Expecting the precision message pins the choice to group order, not to the row where a
  // fault is met first; by row order the text would be reported.
  try {
    run(in, aggregateRule(Agg::sum, "v", {"g"}, "m"));
    ADD_FAILURE() << "no error";
  } catch (const SorvoError& e) {
    EXPECT_EQ(e.message(), kPrecision);
  }
}

}  // namespace

// The rule engine's shortcuts checked against plain ways to the same answer.
//
// A rule list applied at once must give what its rules give one at a time,
// each on the table the previous one returned: the engine carries row
// orders, picked columns and rewritten columns from rule to rule instead of
// building a table after each, and every such path has to agree with the
// plain one, in results and in the first failure's message.
//
// Deduplicating a large table hashes only the key columns that tell a
// sample of rows apart; the rows kept must still be exactly the first of
// each key by cell equality, whatever the sample saw.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "sorvo/error.h"
#include "sorvo/rules.h"
#include "sorvo/text.h"
#include "support/rules_random_tables.h"
#include "support/rules_table_text.h"

namespace {

struct Outcome {
  std::vector<std::string> columns;
  std::vector<std::string> rows;
  std::string error;
};

Outcome atOnce(const SorvoTable& table, const std::vector<SorvoRule>& rules) {
  try {
    const SorvoTable out = SorvoRules::apply(table, rules);
    return {out.columns, rules_test::rowsText(out), ""};
  } catch (const SorvoError& e) {
    return {{}, {}, e.what()};
  }
}

// The same list over a table the caller gives up: the result takes over
// its rows and cells instead of copying them.
Outcome givenUp(SorvoTable table, const std::vector<SorvoRule>& rules) {
  try {
    const SorvoTable out = SorvoRules::apply(std::move(table), rules);
    return {out.columns, rules_test::rowsText(out), ""};
  } catch (const SorvoError& e) {
    return {{}, {}, e.what()};
  }
}

Outcome oneAtATime(const SorvoTable& table, const std::vector<SorvoRule>& rules) {
  SorvoTable current = table;
  try {
    for (const auto& rule : rules) current = SorvoRules::apply(current, {rule});
  } catch (const SorvoError& e) {
    return {{}, {}, e.what()};
  }
  return {current.columns, rules_test::rowsText(current), ""};
}

TEST(RulesChain, ListAtOnceEqualsRulesOneAtATime) {
  int succeeded = 0;
  for (std::uint64_t seed = 1; seed <= 4000; ++seed) {
    rules_random::Random random{seed};
    const SorvoTable table = rules_random::table(random);
    const std::vector<SorvoRule> rules = rules_random::rules(random, table.columns);
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Outcome whole = atOnce(table, rules);
    const Outcome steps = oneAtATime(table, rules);
    const Outcome taken = givenUp(table, rules);
    ASSERT_EQ(whole.error, steps.error);
    ASSERT_EQ(whole.columns, steps.columns);
    ASSERT_EQ(whole.rows, steps.rows);
    ASSERT_EQ(taken.error, whole.error);
    ASSERT_EQ(taken.columns, whole.columns);
    ASSERT_EQ(taken.rows, whole.rows);
    if (whole.error.empty()) ++succeeded;
  }
  // The generator must keep reaching the end of lists, or the check thins out.
  EXPECT_GT(succeeded, 1000);
}

// Tables of several row blocks, so the result's rows are made on several
// threads: kept in place while the rows keep their order, rebuilt after a
// sort, from trimmed and numbered columns and picked ones alike.
TEST(RulesChain, GivenUpLargeTableGivesTheSameResult) {
  using Op = SorvoOperation;
  std::vector<SorvoRow> rows;
  for (int r = 0; r < 30'000; ++r) {
    SorvoRow row;
    row.push_back(SorvoCell::text(" k" + std::to_string(r % 977) + " "));
    row.push_back(SorvoCell::text(std::to_string((r * 7919) % 1000) + ".5"));
    row.push_back(SorvoCell::text("a text long enough to live apart, row " + std::to_string(r)));
    row.push_back(r % 11 == 0 ? SorvoCell::null() : SorvoCell::boolean(r % 2 == 0));
    rows.push_back(std::move(row));
  }
  const SorvoTable table({"key", "amount", "note", "flag"}, std::move(rows));
  SorvoRule keep = SorvoRule::make(Op::filter, "amount");
  keep.comparison = SorvoComparison::greaterThan;
  keep.value = "300";
  SorvoRule byAmount = SorvoRule::make(Op::sort, "amount");
  byAmount.ascending = false;
  SorvoRule pick = SorvoRule::make(Op::select);
  pick.columns = {"note", "amount", "key"};
  SorvoRule renamed = SorvoRule::make(Op::rename, "flag");
  renamed.output = "flagged";
  const std::vector<std::vector<SorvoRule>> lists = {
      {SorvoRule::make(Op::trim, "key"), SorvoRule::make(Op::number, "amount"), keep, pick},
      {SorvoRule::make(Op::number, "amount"), byAmount, pick},
      {SorvoRule::make(Op::trim, "key"), SorvoRule::make(Op::deduplicate)},
      {renamed},
      {SorvoRule::make(Op::number, "note")},
  };
  for (std::size_t i = 0; i < lists.size(); ++i) {
    SCOPED_TRACE("list " + std::to_string(i));
    const Outcome kept = atOnce(table, lists[i]);
    const Outcome taken = givenUp(table, lists[i]);
    EXPECT_EQ(taken.error, kept.error);
    EXPECT_EQ(taken.columns, kept.columns);
    EXPECT_EQ(taken.rows, kept.rows);
  }
}

// Trim, number and filter decide row by row, so a large table (walked in
// blocks on the work pool) must give what its small pieces give one by one,
// joined in order; a failure anywhere gives the sentence of the first.
TEST(RulesChain, RowByRowRulesOnALargeTableEqualItsPieces) {
  using Op = SorvoOperation;
  constexpr int kRows = 50'000, kPiece = 5'000;
  std::vector<SorvoRow> rows;
  for (int r = 0; r < kRows; ++r) {
    SorvoRow row;
    const std::string tail = std::to_string(r % 50);
    row.push_back(SorvoCell::text(r % 3 == 0 ? "  padded " + tail : "plain" + tail));
    row.push_back(r % 17 == 0 ? SorvoCell::text("") : SorvoCell::text(std::to_string(r % 400) + ".25"));
    row.push_back(SorvoCell::text(r == 37'123 ? "not a number" : std::to_string(r % 9)));
    rows.push_back(std::move(row));
  }
  const std::vector<std::string> names = {"name", "amount", "late"};
  const auto rule = [](Op op, const char* column, SorvoComparison comparison = SorvoComparison::equals,
                       const char* value = "") {
    SorvoRule out = SorvoRule::make(op, column);
    out.comparison = comparison;
    out.value = value;
    return out;
  };
  const std::vector<std::vector<SorvoRule>> lists = {
      {rule(Op::trim, "name")},
      {rule(Op::trim, "amount")},  // nothing to trim: the column stays as read
      {rule(Op::number, "amount"), rule(Op::filter, "amount", SorvoComparison::greaterThan, "200")},
      {rule(Op::filter, "name", SorvoComparison::contains, "ADDED 1")},
      {rule(Op::filter, "name", SorvoComparison::notEquals, "plain7")},
      {rule(Op::filter, "amount", SorvoComparison::isEmpty)},
      {rule(Op::filter, "late", SorvoComparison::lessThan, "3")},  // fails only in a late block
      {rule(Op::number, "late")},
  };
  for (std::size_t i = 0; i < lists.size(); ++i) {
    SCOPED_TRACE("list " + std::to_string(i));
    Outcome pieces;
    for (int from = 0; from < kRows && pieces.error.empty(); from += kPiece) {
      const SorvoTable piece(names, std::vector<SorvoRow>(rows.begin() + from, rows.begin() + from + kPiece));
      Outcome part = atOnce(piece, lists[i]);
      pieces.error = part.error;
      pieces.columns = part.columns;
      pieces.rows.insert(pieces.rows.end(), part.rows.begin(), part.rows.end());
    }
    if (!pieces.error.empty()) pieces = {{}, {}, pieces.error};
    const Outcome whole = atOnce(SorvoTable(names, rows), lists[i]);
    EXPECT_EQ(whole.error, pieces.error);
    EXPECT_EQ(whole.columns, pieces.columns);
    EXPECT_EQ(whole.rows, pieces.rows);
  }
}

TEST(RulesChain, InputStaysAsItWas) {
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    rules_random::Random random{seed};
    const SorvoTable table = rules_random::table(random);
    const std::vector<std::string> before = rules_test::rowsText(table);
    const std::vector<SorvoRule> rules = rules_random::rules(random, table.columns);
    SCOPED_TRACE("seed " + std::to_string(seed));
    try {
      SorvoTable out = SorvoRules::apply(table, rules);
      out = SorvoTable();  // the result shares text storage with the input; dropping it must not touch the input
    } catch (const SorvoError&) {
    }
    EXPECT_EQ(rules_test::rowsText(table), before);
  }
}

// A text that two cells share exactly when they are equal: the kind, then
// the canonical form (NFC for texts, canonical decimal text for numbers).
std::string canonicalKey(const SorvoRow& row) {
  std::string key;
  for (const auto& cell : row) {
    key += cell.kindText();
    key += ':';
    key += cell.isText() ? SorvoText::nfc(cell.textValue()) : cell.display();
    key += '\x1F';
  }
  return key;
}

TEST(RulesDeduplicate, LargeTablesKeepTheFirstRowOfEachKey) {
  const std::string nfc = "caf\xC3\xA9 au lait, a longer text", nfd = "cafe\xCC\x81 au lait, a longer text";
  // Each case makes row r of a 20,000-row table.
  struct Case {
    const char* name;
    SorvoRow (*row)(std::size_t r, const std::string& nfc, const std::string& nfd);
  };
  const Case cases[] = {
      {"an id tells rows apart, except repeated ids whose other cells may differ",
       [](std::size_t r, const std::string& a, const std::string& b) -> SorvoRow {
         const std::size_t id = r % 97 == 0 ? r / 2 : r;
         return {SorvoCell::text(std::to_string(id)), SorvoCell::text(r % 2 ? a : b),
                 SorvoCell::number(Decimal::fromInt(static_cast<std::int64_t>(r % 3)))};
       }},
      {"an id that is one value over a block the sample may miss",
       [](std::size_t r, const std::string& a, const std::string& b) -> SorvoRow {
         const bool block = r >= 9000 && r < 9400;
         return {SorvoCell::text(block ? "same" : std::to_string(r)), SorvoCell::text(r % 5 ? a : b),
                 SorvoCell::number(Decimal::fromInt(static_cast<std::int64_t>(block ? r % 7 : 0)))};
       }},
      {"only all columns together tell rows apart",
       [](std::size_t r, const std::string& a, const std::string& b) -> SorvoRow {
         return {SorvoCell::number(Decimal::fromInt(static_cast<std::int64_t>(r % 16))),
                 SorvoCell::number(Decimal::fromInt(static_cast<std::int64_t>(r / 16 % 16))),
                 SorvoCell::text(r / 256 % 2 ? a : b), SorvoCell::boolean(r / 512 % 2 == 0),
                 r % 1000 == 0 ? SorvoCell::null() : SorvoCell::text(std::to_string(r / 1024 % 30))};
       }},
      {"equal numbers written differently and canonically equal texts meet",
       [](std::size_t r, const std::string& a, const std::string& b) -> SorvoRow {
         return {SorvoCell::number(*Decimal::parse(r % 2 ? "1.5" : "1.50")), SorvoCell::text(r % 3 ? a : b),
                 SorvoCell::text(std::to_string(r % 4000))};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SorvoRow> rows;
    for (std::size_t r = 0; r < 20'000; ++r) rows.push_back(c.row(r, nfc, nfd));
    std::vector<std::string> names;
    for (std::size_t k = 0; k < rows[0].size(); ++k) names.push_back("c" + std::to_string(k));
    const SorvoTable table(names, rows);

    std::set<std::string> seen;
    std::vector<std::string> expected;
    for (const auto& row : table.rows)
      if (seen.insert(canonicalKey(row)).second) expected.push_back(rules_test::rowText(row));
    const SorvoTable out = SorvoRules::apply(table, {SorvoRule::make(SorvoOperation::deduplicate)});
    EXPECT_EQ(rules_test::rowsText(out), expected);
  }
}

}  // namespace

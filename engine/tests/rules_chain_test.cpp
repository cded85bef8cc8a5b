// A rule list applied at once must give what its rules give one at a time,
// each on the table the previous one returned: the engine carries row
// orders, picked columns and rewritten columns from rule to rule instead of
// building a table after each, and every such path has to agree with the
// plain one, in results and in the first failure's message.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sorvo/error.h"
#include "sorvo/rules.h"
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
    ASSERT_EQ(whole.error, steps.error);
    ASSERT_EQ(whole.columns, steps.columns);
    ASSERT_EQ(whole.rows, steps.rows);
    if (whole.error.empty()) ++succeeded;
  }
  // The generator must keep reaching the end of lists, or the check thins out.
  EXPECT_GT(succeeded, 1000);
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

}  // namespace

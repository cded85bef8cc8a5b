/*
 * Checks SorvoRule apart from any table: the raw names of its enums, its equality, its summary
 * sentence and its JSON form. Rules come from SorvoRule::make or from fixedRule, are written by
 * toJSON and SorvoJSON::write, and are read back through decode. Names and key order are compared
 * as literal text, so a renamed enum value or member fails here. The refusal test takes the JSON
 * of a good rule, spoils one member at a time and expects the error to name that member.
 */
#include "sorvo/rule.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <string>
#include <vector>

#include "rule_json.h"
#include "sorvo/error.h"

namespace {

// Each field differs from what make fills in by default, so a field lost on the way to JSON or
// back cannot go unnoticed.
SorvoRule fixedRule() {
  SorvoRule rule = SorvoRule::make(SorvoOperation::aggregate, "price", "5", "total", {"a", "b"}, {"region"},
                                   SorvoComparison::greaterThan, SorvoAggregate::sum, false);
  // The fresh identifier from make would change the JSON on each run, so a constant one replaces
  // it. The result of parse is dereferenced unchecked, which needs the literal to stay a valid
  // UUID.
  rule.id = *SorvoUUID::parse("0F8E2C1A-9B3D-4E5F-8A6B-7C8D9E0F1A2B");
  return rule;
}

// The element points into memory owned by the parser, so decodeRule has to run while the parser is
// alive, as it does here. Text that is not JSON at all fails in parse with an error of simdjson,
// before decodeRule is reached.
SorvoRule decode(const std::string& json) {
  simdjson::dom::parser parser;
  simdjson::dom::element root = parser.parse(json);
  return decodeRule(root);
}

// The loops look each raw name up again and collect the names in the order of the lists. The
// literals below then fix spelling and order, and a new enum value has to be added to them at its
// place.
TEST(RuleNames, RawValuesRoundTripInDeclarationOrder) {
  std::vector<std::string_view> operations, comparisons, aggregates;
  for (auto op : SorvoRuleNames::allOperations) {
    operations.push_back(SorvoRuleNames::raw(op));
    EXPECT_EQ(SorvoRuleNames::operation(SorvoRuleNames::raw(op)), op);
  }
  for (auto c : SorvoRuleNames::allComparisons) {
    comparisons.push_back(SorvoRuleNames::raw(c));
    EXPECT_EQ(SorvoRuleNames::comparison(SorvoRuleNames::raw(c)), c);
  }
  for (auto a : SorvoRuleNames::allAggregates) {
    aggregates.push_back(SorvoRuleNames::raw(a));
    EXPECT_EQ(SorvoRuleNames::aggregate(SorvoRuleNames::raw(a)), a);
  }
  EXPECT_EQ(operations, (std::vector<std::string_view>{"select", "rename", "trim", "filter", "number", "sort",
                                                       "deduplicate", "aggregate"}));
  EXPECT_EQ(comparisons, (std::vector<std::string_view>{"equals", "notEquals", "contains", "greaterThan",
                                                        "lessThan", "isEmpty", "isNotEmpty"}));
  EXPECT_EQ(aggregates, (std::vector<std::string_view>{"count", "sum", "average", "minimum", "maximum"}));
}

// An unknown name gives an empty optional. Other case, blanks at either end, an empty text and a
// mere beginning such as "selec" are all unknown.
TEST(RuleNames, ParsingIsExactAndCaseSensitive) {
  for (std::string_view text : {"Select", "SELECT", " select", "select ", "", "selec"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(SorvoRuleNames::operation(text));
  }
  EXPECT_FALSE(SorvoRuleNames::comparison("notequals"));
  EXPECT_FALSE(SorvoRuleNames::aggregate("Sum"));
}

// Copying a rule keeps its identifier, so the copy is equal at first. Two rules made separately
// differ even when their content is the same.
TEST(Rule, MakeGivesFreshIDsAndEqualityIncludesIt) {
  const SorvoRule a = SorvoRule::make(SorvoOperation::trim, "name");
  SorvoRule b = a;
  EXPECT_EQ(a, b);
  // Takes over only the identifier of the second rule, which leaves it as the single difference.
  b.id = SorvoRule::make(SorvoOperation::trim, "name").id;
  EXPECT_NE(a.id, b.id);
  EXPECT_NE(a, b);  // differ only in id
  SorvoRule c = a;
  c.ascending = false;  // an unused field still counts
  EXPECT_NE(a, c);
}

TEST(Rule, EqualityComparesTextsByCanonicalEquivalence) {
  // "é" precomposed and as e + combining acute: the same text to the user,
  // so an edit that only changes the encoding is no unsaved change.
  const std::string composed = "caf\u00e9";
  // In UTF-8 this word has six bytes and the composed one five, so a comparison of bytes would
  // call them different.
  const std::string decomposed = "cafe\u0301";
  SorvoRule a = SorvoRule::make(SorvoOperation::aggregate, composed, composed, composed, {composed}, {composed});
  SorvoRule b = a;
  b.column = b.value = b.output = decomposed;
  b.columns = b.groupBy = {decomposed};
  EXPECT_EQ(a, b);
  b.groupBy = {decomposed, "x"};
  EXPECT_NE(a, b);  // lists compare element by element, lengths included
}

// The sentences are put together from the fields as they are, without a check for gaps: select
// without columns ends in a blank after "Keep", and isEmpty is followed by a blank and the empty
// value. Only deduplicate has a wording of its own for an empty list. Count leaves out the column
// even if one is set, and the grouping part appears only when groupBy has entries.
TEST(Rule, Summaries) {
  using Op = SorvoOperation;
  struct Case {
    SorvoRule rule;
    std::string summary;
  };
  // The arguments go by position: operation, column, value, output, columns, groupBy, comparison,
  // aggregate, ascending. To reach a late one the earlier ones must be spelled out, hence the
  // equals and count in the descending sort.
  const Case cases[] = {
      {SorvoRule::make(Op::select, "", "", "", {"name", "price"}), "Keep name, price"},
      {SorvoRule::make(Op::select), "Keep "},
      {SorvoRule::make(Op::rename, "price", "", "cost"), "Rename price to cost"},
      {SorvoRule::make(Op::trim, "city"), "Remove surrounding spaces from city"},
      {SorvoRule::make(Op::filter, "price", "10", "", {}, {}, SorvoComparison::greaterThan),
       "Keep rows where price greaterThan 10"},
      {SorvoRule::make(Op::filter, "note", "", "", {}, {}, SorvoComparison::isEmpty), "Keep rows where note isEmpty "},
      {SorvoRule::make(Op::number, "price"), "Convert price to decimal numbers; stop on invalid values"},
      {SorvoRule::make(Op::sort, "price"), "Sort by price, ascending"},
      {SorvoRule::make(Op::sort, "price", "", "", {}, {}, SorvoComparison::equals, SorvoAggregate::count, false),
       "Sort by price, descending"},
      {SorvoRule::make(Op::deduplicate), "Keep first row for each complete row"},
      {SorvoRule::make(Op::deduplicate, "", "", "", {"name", "city"}), "Keep first row for each name, city"},
      {SorvoRule::make(Op::aggregate, "price", "", "n", {}, {"region", "city"}, SorvoComparison::equals,
                       SorvoAggregate::count),
       "Count rows as n, grouped by region, city"},
      {SorvoRule::make(Op::aggregate, "price", "", "total", {}, {}, SorvoComparison::equals, SorvoAggregate::sum),
       "Sum price as total"},
      {SorvoRule::make(Op::aggregate, "price", "", "avg", {}, {"region"}, SorvoComparison::equals,
                       SorvoAggregate::average),
       "Average price as avg, grouped by region"},
      {SorvoRule::make(Op::aggregate, "price", "", "low", {}, {}, SorvoComparison::equals, SorvoAggregate::minimum),
       "Minimum price as low"},
      {SorvoRule::make(Op::aggregate, "price", "", "high", {}, {}, SorvoComparison::equals, SorvoAggregate::maximum),
       "Maximum price as high"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.summary);
    EXPECT_EQ(c.rule.summary(), c.summary);
  }
}

// Members are written in alphabetical order, enums by their raw names. Passing false to toJSON
// drops the id and leaves the other nine.
TEST(RuleJSON, EncodesAllTenMembers) {
  const SorvoRule rule = fixedRule();
  EXPECT_EQ(SorvoJSON::write(rule.toJSON(), SorvoJSON::Layout::compact),
            R"({"aggregate":"sum","ascending":false,"column":"price","columns":["a","b"],)"
            R"("comparison":"greaterThan","groupBy":["region"],"id":"0F8E2C1A-9B3D-4E5F-8A6B-7C8D9E0F1A2B",)"
            R"("operation":"aggregate","output":"total","value":"5"})");
  // Empty texts and lists are written too; the prompt form has no id.
  const SorvoRule empty = SorvoRule::make(SorvoOperation::trim);
  EXPECT_EQ(SorvoJSON::write(empty.toJSON(false), SorvoJSON::Layout::compact),
            R"({"aggregate":"count","ascending":true,"column":"","columns":[],"comparison":"equals",)"
            R"("groupBy":[],"operation":"trim","output":"","value":""})");
}

// Reading does not depend on layout, on unknown members or on the case of the id's hex digits.
TEST(RuleJSON, DecodesWhatItEncodesAndIgnoresExtraMembers) {
  const SorvoRule rule = fixedRule();
  const std::string json = SorvoJSON::write(rule.toJSON(), SorvoJSON::Layout::pretty);
  EXPECT_EQ(decode(json), rule);

  std::string extra = SorvoJSON::write(rule.toJSON(), SorvoJSON::Layout::compact);
  // Position 1 lies just behind the opening brace, and the comma at the end of the inserted text
  // links it to the first real member.
  extra.insert(1, R"("note":{"x":[1,2]},)");
  EXPECT_EQ(decode(extra), rule);

  std::string lower = SorvoJSON::write(rule.toJSON(), SorvoJSON::Layout::compact);
  const auto at = lower.find("0F8E2C1A-9B3D-4E5F-8A6B-7C8D9E0F1A2B");
  // 36 is the length of a UUID text: 32 hex digits and 4 hyphens. If the id were not found in
  // upper case, replace would throw for a position out of range.
  lower.replace(at, 36, "0f8e2c1a-9b3d-4e5f-8a6b-7c8d9e0f1a2b");
  EXPECT_EQ(decode(lower).id, rule.id);
}

// Each case departs from a good rule in one member only, so the error can be tied to that member.
TEST(RuleJSON, DecodingRefusesIncompleteOrWrongDocuments) {
  using SorvoJSON::Value;
  // Copied out of the temporary value that toJSON returns, so the members stay usable for the rest
  // of the test.
  const auto base = std::get<SorvoJSON::Object>(fixedRule().toJSON().storage());
  auto without = [&](std::string_view key) {
    SorvoJSON::Object members;
    for (const auto& m : base)
      if (m.first != key) members.push_back(m);
    return members;
  };
  // Removes the old member before appending the new one, so that the key does not occur twice.
  auto with = [&](std::string_view key, Value value) {
    auto members = without(key);
    members.emplace_back(std::string(key), std::move(value));
    return members;
  };
  struct Case {
    std::string name;
    SorvoJSON::Object members;
    std::string member;  // the member the error names
  };
  std::vector<Case> cases;
  // One case for each of the ten members, which shows that none is optional when a rule is
  // decoded. With the nine altered values below that makes 19 cases.
  for (const auto& m : base) cases.push_back({"missing " + m.first, without(m.first), m.first});
  cases.push_back({"capitalised operation", with("operation", Value::string("Select")), "operation"});
  cases.push_back({"unknown comparison", with("comparison", Value::string("above")), "comparison"});
  cases.push_back({"unknown aggregate", with("aggregate", Value::string("median")), "aggregate"});
  cases.push_back({"ascending as text", with("ascending", Value::string("true")), "ascending"});
  cases.push_back({"ascending null", with("ascending", Value::null()), "ascending"});
  cases.push_back({"column as number", with("column", Value::integer(3)), "column"});
  cases.push_back({"columns as text", with("columns", Value::string("a")), "columns"});
  cases.push_back({"groupBy holding a number", with("groupBy", Value::array({Value::integer(1)})), "groupBy"});
  cases.push_back({"bad id", with("id", Value::string("not-a-uuid")), "id"});

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string json = SorvoJSON::write(Value::object(c.members), SorvoJSON::Layout::compact);
    try {
      decode(json);
      // Reached only when the broken rule was accepted. It records the failure without throwing,
      // so the remaining cases still run.
      ADD_FAILURE() << "decoded " << json;
    } catch (const SorvoSystemError& e) {
      // The curly quotes are part of the search: without them an error about columns would also
      // satisfy the case for column.
      EXPECT_NE(std::string(e.what()).find("‘" + c.member + "’"), std::string::npos) << e.what();
    }
  }
  // This is valid JSON, so parsing succeeds and it is decodeRule that has to refuse a root that is
  // no object.
  EXPECT_THROW(decode("[1, 2]"), SorvoSystemError);
}

}  // namespace

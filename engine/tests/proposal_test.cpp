/*
 * Feeds model answers to SorvoProposal::parse and checks either the rules that come out or the
 * exact message of the refusal. An answer passes a size check, is unwrapped according to its
 * provider, is checked as a whole, and then has its rules checked one after another. The refusal
 * table fixes the order of these steps by giving some answers two faults and expecting the message
 * of the earlier one. The later tests cover the limits that still pass, the defaults of fields
 * left out, the envelopes of each provider and the provider names. The helpers at the top assemble
 * the JSON as plain text, so that broken answers can be written as easily as good ones.
 */
#include "sorvo/proposal.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "sorvo/error.h"
#include "sorvo/text.h"

namespace {

// The messages are compared whole, so a changed wording in the engine has to be repeated here.
// kInvalid serves for an answer that fails as a whole; the ones from kOperation on concern a
// single rule.
constexpr const char* kTooLarge = "The model response was too large.";
constexpr const char* kInvalid =
    "The model did not return a valid pipeline proposal. No changes were applied. Try a more specific "
    "instruction.";
constexpr const char* kClaudeFailed =
    "Claude could not complete this request. Check CLI sign-in and model availability.";
constexpr const char* kOperation = "The proposal uses an unsupported operation. No changes were applied.";
constexpr const char* kAscending = "The proposal must provide ascending as true or false.";
constexpr const char* kComparison = "Unsupported filter comparison.";
constexpr const char* kAggregate = "Unsupported aggregation.";

// The key stands between curly quotes, U+2018 and U+2019, not ASCII apostrophes; the comparison
// would fail on the plain ones.
std::string invalidValue(const char* key) {
  return std::string("The proposal has an invalid \u2018") + key + "\u2019 value. No changes were applied.";
}
// Used for columns and groupBy, both when the value is no list and when a list holds something
// other than a string.
std::string notAList(const char* key) {
  return std::string("The proposal must provide \u2018") + key +
         "\u2019 as a list of column names. No changes were applied.";
}

// A proposal object with the given rule objects (JSON texts).
std::string proposal(const std::vector<std::string>& rules, const std::string& explanation = "\"Keep a and b\"") {
  // Nothing is escaped or checked on the way in. The explanation therefore brings its own quotes,
  // which lets a case pass 5 to get a number, and a rule text may be a bare string instead of an
  // object.
  std::string text = "{\"explanation\":" + explanation + ",\"rules\":[";
  for (std::size_t i = 0; i < rules.size(); ++i) text += (i ? "," : "") + rules[i];
  return text + "]}";
}

// The copies are valid and identical, so when this text is refused the reason can only be the
// number of rules.
std::string repeatedRules(std::size_t count) {
  return proposal(std::vector<std::string>(count, R"({"operation":"trim","column":"a"})"));
}

// An accepted answer gives the empty text, which equals none of the expected messages, so a
// refusal that fails to happen shows up as a mismatch. An exception that is not a SorvoError
// passes through to the test framework.
std::string messageOf(std::string_view text, SorvoProvider provider) {
  try {
    SorvoProposal::parse(text, provider);
  } catch (const SorvoError& e) {
    return e.what();
  }
  return "";
}

// A text of `count` grapheme clusters, each "e" + U+0301 (three bytes).
std::string decomposedAccents(std::size_t count) {
  // Tells the units of a length limit apart: 4,000 clusters are 8,000 code points and 12,000
  // bytes, so a limit of 4,000 counted in code points or bytes would refuse a text that has to
  // pass.
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += "e\xCC\x81";
  return text;
}

// Blanks after a JSON object are harmless, so the padded answer keeps its meaning and only its
// size changes. The size must not be below the length of the text, because resize would then cut
// it.
std::string padTo(std::string text, std::size_t size) {
  text.resize(size, ' ');
  return text;
}

// Where a case has two faults, the expected message shows which check comes first. Within a rule
// the order is: keys and operation, text fields, lists, ascending, comparison, aggregate. Moving a
// check in the parser changes which message the user sees and fails here.
TEST(ProposalParse, RefusalsFollowTheCheckOrder) {
  using P = SorvoProvider;
  struct Case {
    const char* name;
    P provider;
    std::string text;
    std::string message;
  };
  // Valid by itself, since an empty rules list is accepted. A case built around it is thus refused
  // for what was added, such as the array brackets or the trailing words.
  const std::string ok = proposal({});
  // The rule cases use lmStudio, whose answer is the proposal itself with no envelope around it.
  // The count of 31 is judged before any single rule, so 31 unknown operations give kInvalid and
  // not kOperation. A comparison or aggregate is checked even on a rule whose operation does not
  // need it: "like" on a sort rule is refused. Null does not stand for an absent field either; it
  // is refused like any other wrong type.
  const Case cases[] = {
      // Size comes before everything, on the untrimmed text.
      {"one byte over 1 MiB, trailing blank", P::lmStudio, padTo(ok, 1'048'577), kTooLarge},
      {"oversized Claude error envelope", P::claude, padTo(R"({"type":"result","is_error":true})", 1'048'577),
       kTooLarge},
      // The Claude error flag before any result is looked at.
      {"Claude is_error with a valid result", P::claude,
       R"({"type":"result","is_error":true,"result":)" + std::string("\"") + R"({\"explanation\":\"x\",\"rules\":[]})" +
           "\"}",
       kClaudeFailed},
      {"Claude is_error without a result", P::claude, R"({"type":"result","is_error":true})", kClaudeFailed},
      // Not a proposal at the top level.
      {"empty answer", P::lmStudio, "", kInvalid},
      {"not JSON", P::lmStudio, "Here is your plan: select a", kInvalid},
      {"trailing text after the object", P::lmStudio, ok + " thanks", kInvalid},
      {"an array", P::lmStudio, "[" + ok + "]", kInvalid},
      {"a string", P::lmStudio, "\"explanation\"", kInvalid},
      {"fence on one line", P::lmStudio, "```json " + ok + "```", kInvalid},
      {"fence opened by a combined character", P::lmStudio, "```\xCC\x81json\n" + ok + "\n```", kInvalid},
      {"fence line ends in CR LF only", P::lmStudio, "```\r\n" + ok + "\r\n```", kInvalid},
      {"an extra top-level key", P::lmStudio, R"({"explanation":"x","rules":[],"notes":"y"})", kInvalid},
      {"only rules", P::lmStudio, R"({"rules":[]})", kInvalid},
      {"only explanation", P::lmStudio, R"({"explanation":"x"})", kInvalid},
      {"empty explanation", P::lmStudio, proposal({}, "\"\""), kInvalid},
      {"explanation a number", P::lmStudio, proposal({}, "5"), kInvalid},
      {"explanation of 4,001 characters", P::lmStudio, proposal({}, "\"" + decomposedAccents(4'001) + "\""),
       kInvalid},
      {"rules an object", P::lmStudio, R"({"explanation":"x","rules":{}})", kInvalid},
      {"rules null", P::lmStudio, R"({"explanation":"x","rules":null})", kInvalid},
      {"a rule that is a string", P::lmStudio, proposal({R"({"operation":"trim"})", R"("select")"}), kInvalid},
      {"31 rules", P::lmStudio, repeatedRules(31), kInvalid},
      {"31 rules, the first one bad", P::lmStudio,
       proposal(std::vector<std::string>(31, R"({"operation":"drop"})")), kInvalid},
      {"Claude envelope of another type", P::claude, R"({"type":"message","result":"x"})", kInvalid},
      {"Claude structured_output a plain string", P::claude,
       R"({"type":"result","structured_output":"x","result":)" + std::string("\"") +
           R"({\"explanation\":\"x\",\"rules\":[]})" + "\"}",
       kInvalid},
      {"Claude structured_output null", P::claude, R"({"type":"result","structured_output":null})", kInvalid},
      {"Codex stream without an agent message", P::codex,
       R"({"type":"thread.started"})" "\n" R"({"type":"item.completed","item":{"type":"reasoning","text":"x"}})",
       kInvalid},
      {"Codex events joined by CR LF are one line", P::codex,
       R"({"type":"item.completed","item":{"type":"agent_message","text":"x"}})" "\r\n" R"({"type":"turn.completed"})",
       kInvalid},
      // Rule keys and operation.
      {"rule with id", P::lmStudio, proposal({R"({"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","operation":"trim"})"}),
       kOperation},
      {"rule with a foreign key", P::lmStudio, proposal({R"({"operation":"trim","name":"x"})"}), kOperation},
      {"rule without operation", P::lmStudio, proposal({R"({"column":"a"})"}), kOperation},
      {"unknown operation", P::lmStudio, proposal({R"({"operation":"drop"})"}), kOperation},
      {"operation in other case", P::lmStudio, proposal({R"({"operation":"Select"})"}), kOperation},
      {"operation not a string", P::lmStudio, proposal({R"({"operation":1})"}), kOperation},
      {"foreign key before a bad column", P::lmStudio, proposal({R"({"operation":"trim","column":1,"x":1})"}),
       kOperation},
      // Text fields, in key order.
      {"column null", P::lmStudio, proposal({R"({"operation":"trim","column":null})"}), invalidValue("column")},
      {"column before value", P::lmStudio, proposal({R"({"operation":"filter","value":1,"column":2})"}),
       invalidValue("column")},
      {"value a number", P::lmStudio, proposal({R"({"operation":"filter","value":3})"}), invalidValue("value")},
      {"output a boolean", P::lmStudio, proposal({R"({"operation":"rename","output":true})"}),
       invalidValue("output")},
      {"comparison a list", P::lmStudio, proposal({R"({"operation":"filter","comparison":["equals"]})"}),
       invalidValue("comparison")},
      {"aggregate an object", P::lmStudio, proposal({R"({"operation":"aggregate","aggregate":{}})"}),
       invalidValue("aggregate")},
      {"bad value before bad columns", P::lmStudio, proposal({R"({"operation":"select","columns":"a","value":1})"}),
       invalidValue("value")},
      // Lists.
      {"columns a string", P::lmStudio, proposal({R"({"operation":"select","columns":"a"})"}), notAList("columns")},
      {"columns holding a number", P::lmStudio, proposal({R"({"operation":"select","columns":["a",1]})"}),
       notAList("columns")},
      {"columns before groupBy", P::lmStudio, proposal({R"({"operation":"aggregate","groupBy":1,"columns":1})"}),
       notAList("columns")},
      {"groupBy null", P::lmStudio, proposal({R"({"operation":"aggregate","groupBy":null})"}), notAList("groupBy")},
      {"bad groupBy before bad ascending", P::lmStudio,
       proposal({R"({"operation":"aggregate","groupBy":[null],"ascending":1})"}), notAList("groupBy")},
      // Ascending, comparison, aggregate.
      {"ascending 1", P::lmStudio, proposal({R"({"operation":"sort","ascending":1})"}), kAscending},
      {"ascending a string", P::lmStudio, proposal({R"({"operation":"sort","ascending":"true"})"}), kAscending},
      {"ascending null", P::lmStudio, proposal({R"({"operation":"sort","ascending":null})"}), kAscending},
      {"bad ascending before bad comparison", P::lmStudio,
       proposal({R"({"operation":"sort","ascending":0,"comparison":"like"})"}), kAscending},
      {"unknown comparison on a sort rule", P::lmStudio, proposal({R"({"operation":"sort","comparison":"like"})"}),
       kComparison},
      {"bad comparison before bad aggregate", P::lmStudio,
       proposal({R"({"operation":"filter","comparison":"","aggregate":"median"})"}), kComparison},
      {"unknown aggregate on a filter rule", P::lmStudio, proposal({R"({"operation":"filter","aggregate":"median"})"}),
       kAggregate},
      // The first failing rule decides.
      {"rule 2 bad value, rule 5 unknown operation", P::lmStudio,
       proposal({R"({"operation":"trim"})", R"({"operation":"filter","value":false})", R"({"operation":"trim"})",
                 R"({"operation":"trim"})", R"({"operation":"explode"})"}),
       invalidValue("value")},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run lists all the cases affected by a
  // changed order of checks.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf(c.text, c.provider), c.message);
  }
}

// The limit itself is allowed: 1,024 * 1,024 = 1,048,576 bytes pass, while the table above refuses
// 1,048,577. All but the short object at the start is padding, which also shows that trailing
// blanks are accepted.
TEST(ProposalParse, AnswerOfExactlyOneMebibyteIsParsed) {
  const auto parsed = SorvoProposal::parse(padTo(proposal({}, "\"x\""), 1'048'576), SorvoProvider::lmStudio);
  EXPECT_EQ(parsed.explanation(), "x");
  EXPECT_TRUE(parsed.rules().empty());
}

// The fence and its info word are removed before parsing. The rule names only operation and
// columns, so the other fields show what the parser fills in.
TEST(ProposalParse, FencedAnswerGivesARuleWithDefaults) {
  const auto parsed = SorvoProposal::parse(
      "```json\n{\"explanation\":\"Keep a and b.\",\"rules\":[{\"operation\":\"select\",\"columns\":[\"a\",\"b\"]}]}\n```",
      SorvoProvider::lmStudio);
  EXPECT_EQ(parsed.explanation(), "Keep a and b.");
  // Ends the test on a wrong count, because the element is read right after.
  ASSERT_EQ(parsed.rules().size(), 1u);
  const SorvoRule& rule = parsed.rules()[0];
  EXPECT_EQ(rule.operation, SorvoOperation::select);
  EXPECT_EQ(rule.columns, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(rule.column, "");
  EXPECT_EQ(rule.value, "");
  EXPECT_EQ(rule.output, "");
  EXPECT_TRUE(rule.groupBy.empty());
  // Equals, count and ascending are the values SorvoRule::make gives as well, as the JSON of an
  // otherwise empty rule in rule_test.cpp shows. The defaults in both places have to stay the
  // same.
  EXPECT_EQ(rule.comparison, SorvoComparison::equals);
  EXPECT_EQ(rule.aggregate, SorvoAggregate::count);
  EXPECT_TRUE(rule.ascending);
  // The answer has no identifier and may not bring one, so the parser has to supply it. A default
  // SorvoUUID here would mean that this step was left out.
  EXPECT_NE(rule.id, SorvoUUID());
}

// Nearly all values differ from the defaults, so a field that the parser drops is noticed. The
// blanks in " v " must survive, an empty columns list is allowed, and the comparison is kept
// although the operation is aggregate.
TEST(ProposalParse, EveryFieldIsTakenAsGiven) {
  // The two raw literals have no comma between them and join into one rule text. A comma would
  // turn them into two broken rules.
  const auto parsed = SorvoProposal::parse(
      proposal({R"({"operation":"aggregate","column":"amount","value":" v ","output":"sales","columns":[],)"
                R"("groupBy":["region","é"],"comparison":"greaterThan","aggregate":"sum","ascending":false})"}),
      SorvoProvider::lmStudio);
  ASSERT_EQ(parsed.rules().size(), 1u);
  const SorvoRule& rule = parsed.rules()[0];
  EXPECT_EQ(rule.operation, SorvoOperation::aggregate);
  EXPECT_EQ(rule.column, "amount");
  EXPECT_EQ(rule.value, " v ");
  EXPECT_EQ(rule.output, "sales");
  EXPECT_TRUE(rule.columns.empty());
  EXPECT_EQ(rule.groupBy, (std::vector<std::string>{"region", "é"}));
  EXPECT_EQ(rule.comparison, SorvoComparison::greaterThan);
  EXPECT_EQ(rule.aggregate, SorvoAggregate::sum);
  EXPECT_FALSE(rule.ascending);
}

// The explanation serves as a marker: each case gives it another text, which tells from which
// layer or line of the answer the proposal was taken.
TEST(ProposalParse, ProviderAnswersAreUnwrapped) {
  using P = SorvoProvider;
  struct Case {
    const char* name;
    P provider;
    std::string text;
    std::string explanation;
  };
  // The quotes carry backslashes because this proposal is placed inside a JSON string; bare quotes
  // would end that string too early. The parser has to decode it twice, first as a string and then
  // as an object.
  const std::string inner = R"({\"explanation\":\"inner\",\"rules\":[]})";
  // A preferred source is set against one that must lose: "junk" would be refused if result were
  // used in place of structured_output. In the Codex stream blank lines, lines that are not JSON,
  // an array and an agent message whose text is 5 are passed over, so "second" is the last usable
  // message. An answer with no envelope is read as a proposal directly. With duplicate keys the
  // first explanation, a number, would be refused if it counted.
  const Case cases[] = {
      {"LM Studio plain, surrounded by blank lines", P::lmStudio, "\n\t " + proposal({}, "\"plain\"") + " \n",
       "plain"},
      {"fence without info word, blanks inside", P::lmStudio, "```\n  " + proposal({}, "\"bare\"") + "\n\n```",
       "bare"},
      {"Claude result string", P::claude, R"({"type":"result","is_error":false,"result":")" + inner + "\"}", "inner"},
      {"Claude result holding a fence", P::claude,
       R"({"type":"result","result":"```json\n)" + inner + R"(\n```"})", "inner"},
      {"Claude structured_output wins over result", P::claude,
       R"({"type":"result","result":"junk","structured_output":{"explanation":"structured","rules":[]}})",
       "structured"},
      {"Claude answer that is no envelope", P::claude, proposal({}, "\"direct\""), "direct"},
      {"Codex last agent message", P::codex,
       std::string(R"({"type":"thread.started","thread_id":"t"})") + "\n\n" +
           R"({"type":"item.completed","item":{"type":"agent_message","text":"{\"explanation\":\"first\",\"rules\":[]}"}})" +
           "\nnot json\n[1]\n" +
           R"({"type":"item.completed","item":{"type":"agent_message","text":"{\"explanation\":\"second\",\"rules\":[]}"}})" +
           "\n" + R"({"type":"item.completed","item":{"type":"agent_message","text":5}})" + "\n" +
           R"({"type":"turn.completed"})",
       "second"},
      {"Codex answer that is a single proposal line", P::codex, proposal({}, "\"alone\""), "alone"},
      {"explanation kept exactly, blanks only", P::lmStudio, proposal({}, "\"  \""), "  "},
      {"explanation of 4,000 characters", P::lmStudio, proposal({}, "\"" + decomposedAccents(4'000) + "\""),
       decomposedAccents(4'000)},
      {"duplicate keys: the last one counts", P::lmStudio, R"({"explanation":5,"explanation":"last","rules":[]})",
       "last"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared outside the macro so that the value can still be compared afterwards. If parse
    // throws, it stays empty and the comparison below fails too, but the loop continues with the
    // next case.
    std::string explanation;
    EXPECT_NO_THROW(explanation = SorvoProposal::parse(c.text, c.provider).explanation());
    EXPECT_EQ(explanation, c.explanation);
  }
}

// The largest count that passes; the refusal table has the same rule 31 times.
TEST(ProposalParse, ThirtyRulesAreAccepted) {
  EXPECT_EQ(SorvoProposal::parse(repeatedRules(30), SorvoProvider::lmStudio).rules().size(), 30u);
}

// Identifiers are made anew for each rule and each parse and do not depend on the content. Three
// equal rules parsed twice must therefore give 3 * 2 = 6 different ones.
TEST(ProposalParse, EveryParseGivesFreshIdentifiers) {
  const std::string text = repeatedRules(3);
  const auto first = SorvoProposal::parse(text, SorvoProvider::lmStudio);
  const auto second = SorvoProposal::parse(text, SorvoProvider::lmStudio);
  // A set keeps equal texts once, so a single repeated identifier already brings the size below 6.
  std::set<std::string> ids;
  for (const auto* p : {&first, &second})
    for (const auto& rule : p->rules()) ids.insert(rule.id.text());
  EXPECT_EQ(ids.size(), 6u);
}

// Checks the names in both directions: from the provider to its raw name and title, and from the
// raw name back to the provider.
TEST(ProviderNames, RawValuesAndTitles) {
  struct Case {
    SorvoProvider provider;
    const char* raw;
    const char* title;
  };
  const Case cases[] = {
      {SorvoProvider::lmStudio, "lmStudio", "LM Studio \u00B7 Local"},
      {SorvoProvider::codex, "codex", "Codex CLI \u00B7 Cloud"},
      {SorvoProvider::claude, "claude", "Claude CLI \u00B7 Cloud"},
  };
  // The index ties the table to allCases, so both need the same order. A provider added to
  // allCases is covered only once it has a line in the table.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(SorvoProviderNames::allCases[i], c.provider);
    EXPECT_EQ(SorvoProviderNames::raw(c.provider), c.raw);
    EXPECT_EQ(SorvoProviderNames::title(c.provider), c.title);
    EXPECT_EQ(SorvoProviderNames::provider(c.raw), c.provider);
  }
  // The lookup neither trims nor ignores case, and a name that does not match gives an empty
  // optional instead of an exception.
  for (const char* other : {"", "LMStudio", "Codex", "claude "}) EXPECT_EQ(SorvoProviderNames::provider(other), std::nullopt);
}

}  // namespace

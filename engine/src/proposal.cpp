/*
 * Turns the text a model answered with into a SorvoProposal, or throws SorvoError at the first
 * check that fails, so no partial proposal gets out. The text is measured, repaired and trimmed,
 * then the provider decides how the candidate is dug out: as it stands, from a result envelope, or
 * from a stream of events. A code fence around the candidate is removed before it is parsed as
 * JSON. The rules are built last, once the shape of the whole answer has been accepted.
 */
#include "sorvo/proposal.h"

#include <simdjson.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "sorvo/error.h"
#include "sorvo/text.h"
#include "utf8_repair.h"

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

constexpr const char* kTooLarge = "The model response was too large.";
constexpr const char* kInvalid =
    "The model did not return a valid pipeline proposal. No changes were applied. Try a more specific "
    "instruction.";
constexpr const char* kClaudeFailed =
    "Claude could not complete this request. Check CLI sign-in and model availability.";
constexpr const char* kUnsupportedOperation = "The proposal uses an unsupported operation. No changes were applied.";
constexpr const char* kAscending = "The proposal must provide ascending as true or false.";
constexpr const char* kComparison = "Unsupported filter comparison.";
constexpr const char* kAggregate = "Unsupported aggregation.";

[[noreturn]] void invalid() { throw SorvoError(kInvalid); }

// The element returned points into memory the parser owns, so it is good only until that parser
// parses again or is destroyed. The last argument lets simdjson copy the text into a padded
// buffer, as a string_view promises no padding of its own.
std::optional<element> parseJSON(simdjson::dom::parser& parser, std::string_view text) {
  element root;
  if (parser.parse(text.data(), text.size(), true).get(root) != simdjson::SUCCESS) return std::nullopt;
  return root;
}

// The value of `key`; with duplicate keys the last one counts, as with the
// platform decoder the answers were shaped for.
std::optional<element> member(object o, std::string_view key) {
  std::optional<element> found;
  for (auto field : o)
    if (field.key == key) found = field.value;
  return found;
}

// A missing key and a value of another type both give nullopt; a caller that must tell them apart
// checks the type first.
std::optional<std::string_view> stringValue(const std::optional<element>& e) {
  std::string_view s;
  if (e && e->get_string().get(s) == simdjson::SUCCESS) return s;
  return std::nullopt;
}

bool isObject(const element& e) { return e.type() == element_type::OBJECT; }

// A line feed as the platform's text sees it: CR LF is one character that is
// not a line feed.
bool isLineFeedAt(std::string_view text, std::size_t i) { return text[i] == '\n' && (i == 0 || text[i - 1] != '\r'); }

// In "a\r\nb\nc" this gives 4, as the feed at 2 belongs to a CR LF.
std::size_t firstLineFeed(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (isLineFeedAt(text, i)) return i;
  return std::string_view::npos;
}

// Text that is not an envelope of type "result" is handed back unchanged, so a bare proposal still
// gets through.
std::string claudeCandidate(std::string_view trimmed) {
  simdjson::dom::parser parser;
  const auto root = parseJSON(parser, trimmed);
  if (!root || !isObject(*root)) return std::string(trimmed);
  const object envelope = root->get_object().value_unsafe();
  if (stringValue(member(envelope, "type")) != "result") return std::string(trimmed);

  bool isError = false;
  // Only a JSON true counts as a failure; a flag of another type is ignored.
  if (const auto flag = member(envelope, "is_error"); flag && flag->get_bool().get(isError) == simdjson::SUCCESS &&
                                                      isError)
    throw SorvoError(kClaudeFailed);

  // When present this wins over "result", and a null here is refused rather than skipped. An array
  // passes this check but parse turns it down later, as its root must be an object.
  if (const auto structured = member(envelope, "structured_output")) {
    // Only an object or an array can be a proposal; a plain value would make
    // the platform writer fail, so it is refused like any other non-proposal.
    if (structured->type() != element_type::OBJECT && structured->type() != element_type::ARRAY) invalid();
    return sorvo_utf8_repaired(simdjson::minify(*structured));
  }
  if (const auto result = stringValue(member(envelope, "result"))) return std::string(*result);
  return std::string(trimmed);
}

// Takes the text of the last completed agent message. Lines that do not parse as a JSON object are
// skipped, and with no such message the whole text is the candidate.
std::string codexCandidate(std::string_view trimmed) {
  simdjson::dom::parser parser;
  std::optional<std::string> last;
  std::size_t start = 0;
  // The index runs one past the end so that a last line without a feed is handled too: "ab\ncd"
  // gives "ab" at 2 and "cd" at 5.
  for (std::size_t i = 0; i <= trimmed.size(); ++i) {
    if (i < trimmed.size() && !isLineFeedAt(trimmed, i)) continue;
    const std::string_view line = trimmed.substr(start, i - start);
    start = i + 1;
    if (line.empty()) continue;
    const auto event = parseJSON(parser, line);
    if (!event || !isObject(*event)) continue;
    const object o = event->get_object().value_unsafe();
    if (stringValue(member(o, "type")) != "item.completed") continue;
    const auto item = member(o, "item");
    if (!item || !isObject(*item)) continue;
    const object itemObject = item->get_object().value_unsafe();
    if (stringValue(member(itemObject, "type")) != "agent_message") continue;
    // Copied at once, because the next line parsed reuses the parser's memory.
    if (const auto text = stringValue(member(itemObject, "text"))) last = std::string(*text);
  }
  return last ? *last : std::string(trimmed);
}

// The three backquotes at each end must be characters of their own (a
// combining or prepended mark would make them part of another character).
bool isFenced(std::string_view candidate) {
  constexpr std::string_view fence = "```";
  // Keeps the two fences from sharing backquotes: five in a row are not a fenced text.
  if (candidate.size() < 2 * fence.size()) return false;
  if (SorvoText::graphemePrefix(candidate, 3) != fence) return false;
  if (candidate.substr(candidate.size() - fence.size()) != fence) return false;
  const auto body = candidate.substr(0, candidate.size() - fence.size());
  // If the body counts 10, the whole must count 13; a mark joining the first closing backquote
  // would make it 12.
  return SorvoText::graphemeCount(candidate) == SorvoText::graphemeCount(body) + fence.size();
}

std::string unfenced(std::string candidate) {
  if (!isFenced(candidate)) return candidate;
  // The whole first line goes, along with any language tag: "```json\n{}\n```" has its feed at 7
  // and ends up as "{}".
  const auto feed = firstLineFeed(candidate);
  if (feed == std::string::npos) return candidate;
  std::string_view rest(candidate);
  rest = rest.substr(feed + 1);
  // Cannot underflow: the candidate ends in three backquotes, so the feed lies before them.
  rest = rest.substr(0, rest.size() - 3);
  return std::string(SorvoText::trim(rest));
}

constexpr std::array<std::string_view, 9> kRuleKeys{"operation", "column",     "value",     "output",   "columns",
                                                    "groupBy",   "comparison", "aggregate", "ascending"};

// Expects an object, and the order of the checks decides which message a rule with several faults
// gives.
SorvoRule buildRule(object o) {
  for (auto field : o) {
    bool known = false;
    for (const auto key : kRuleKeys) known = known || field.key == key;
    if (!known) throw SorvoError(kUnsupportedOperation);
  }
  const auto operationName = stringValue(member(o, "operation"));
  const auto operation = operationName ? SorvoRuleNames::operation(*operationName) : std::nullopt;
  if (!operation) throw SorvoError(kUnsupportedOperation);

  // After this, a nullopt from stringValue for these keys can only mean that the key is absent.
  for (const std::string_view key : {"column", "value", "output", "comparison", "aggregate"}) {
    if (const auto e = member(o, key); e && e->type() != element_type::STRING)
      throw SorvoError("The proposal has an invalid \u2018" + std::string(key) + "\u2019 value. No changes were applied.");
  }
  std::array<std::vector<std::string>, 2> lists;
  const std::array<std::string_view, 2> listKeys{"columns", "groupBy"};
  for (std::size_t k = 0; k < listKeys.size(); ++k) {
    const auto e = member(o, listKeys[k]);
    // An absent list stays empty, while a null is refused below.
    if (!e) continue;
    const auto refuse = [&] {
      throw SorvoError("The proposal must provide \u2018" + std::string(listKeys[k]) +
                       "\u2019 as a list of column names. No changes were applied.");
    };
    simdjson::dom::array items;
    if (e->get_array().get(items) != simdjson::SUCCESS) refuse();
    for (element item : items) {
      std::string_view name;
      if (item.get_string().get(name) != simdjson::SUCCESS) refuse();
      lists[k].emplace_back(name);
    }
  }
  bool ascending = true;
  if (const auto e = member(o, "ascending"); e && e->get_bool().get(ascending) != simdjson::SUCCESS)
    throw SorvoError(kAscending);

  SorvoComparison comparison = SorvoComparison::equals;
  if (const auto name = stringValue(member(o, "comparison"))) {
    const auto parsed = SorvoRuleNames::comparison(*name);
    if (!parsed) throw SorvoError(kComparison);
    comparison = *parsed;
  }
  SorvoAggregate aggregate = SorvoAggregate::count;
  if (const auto name = stringValue(member(o, "aggregate"))) {
    const auto parsed = SorvoRuleNames::aggregate(*name);
    if (!parsed) throw SorvoError(kAggregate);
    aggregate = *parsed;
  }

  SorvoRule rule;
  // The identifier is made here; a rule that brings an "id" key has already been refused.
  rule.id = SorvoUUID::random();
  rule.operation = *operation;
  rule.column = std::string(stringValue(member(o, "column")).value_or(""));
  rule.value = std::string(stringValue(member(o, "value")).value_or(""));
  rule.output = std::string(stringValue(member(o, "output")).value_or(""));
  rule.columns = std::move(lists[0]);
  rule.groupBy = std::move(lists[1]);
  rule.comparison = comparison;
  rule.aggregate = aggregate;
  rule.ascending = ascending;
  return rule;
}

}  // namespace

SorvoProposal SorvoProposal::parse(std::string_view text, SorvoProvider provider) {
  if (text.size() > answerByteLimit) throw SorvoError(kTooLarge);
  // Answers reach here as text; bytes that are not UTF-8 are repaired the way
  // the platform's text decoding would have.
  const std::string repaired = sorvo_utf8_repaired(text);
  // A view into repaired, which must outlive it.
  const std::string_view trimmed = SorvoText::trim(repaired);

  std::string candidate;
  switch (provider) {
    case SorvoProvider::lmStudio:
      candidate = std::string(trimmed);
      break;
    case SorvoProvider::claude:
      candidate = claudeCandidate(trimmed);
      break;
    case SorvoProvider::codex:
      candidate = codexCandidate(trimmed);
      break;
  }
  candidate = unfenced(std::move(candidate));

  // Must live until the return, since the explanation and the rule objects point into it.
  simdjson::dom::parser parser;
  const auto root = parseJSON(parser, candidate);
  if (!root || !isObject(*root)) invalid();
  const object top = root->get_object().value_unsafe();
  for (auto field : top)
    if (field.key != "explanation" && field.key != "rules") invalid();

  // The length limit counts graphemes, unlike the answer limit, which counts bytes.
  const auto explanation = stringValue(member(top, "explanation"));
  if (!explanation || explanation->empty() || SorvoText::graphemeCount(*explanation) > explanationLimit) invalid();

  const auto rulesValue = member(top, "rules");
  simdjson::dom::array list;
  if (!rulesValue || rulesValue->get_array().get(list) != simdjson::SUCCESS) invalid();
  if (list.size() > ruleLimit) invalid();
  // A separate pass, so that a non-object anywhere gives the general message even when an earlier
  // rule has a fault of its own.
  for (element item : list)
    if (!isObject(item)) invalid();

  std::vector<SorvoRule> rules;
  rules.reserve(list.size());
  for (element item : list) rules.push_back(buildRule(item.get_object().value_unsafe()));
  return SorvoProposal(std::string(*explanation), std::move(rules));
}

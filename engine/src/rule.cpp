/*
 * Turns rules into their stored texts, a one-line English summary and JSON, and compares two
 * rules. The raw overloads are the one source of the enumeration texts: parsing searches for the
 * enumerator whose raw text matches, and toJSON writes the same texts, so what is written can be
 * read back. Summaries of filters and aggregates use them too, so changing a raw text changes both
 * the stored form and the wording shown.
 */
#include "sorvo/rule.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "sorvo/text.h"

namespace {

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += items[i];
  }
  return out;
}

// An empty list becomes an empty JSON array rather than a missing member, which the strict decoder
// would refuse.
SorvoJSON::Value stringArray(const std::vector<std::string>& items) {
  SorvoJSON::Array out;
  out.reserve(items.size());
  for (const auto& item : items) out.push_back(SorvoJSON::Value::string(item));
  return SorvoJSON::Value::array(std::move(out));
}

// The four-iterator form of std::equal also compares lengths, so {"a"} and {"a", "b"} differ
// without reading past the shorter list. Order counts: {"a", "b"} does not equal {"b", "a"}.
bool equalTexts(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const std::string& x, const std::string& y) { return SorvoText::equal(x, y); });
}

// Tries each enumerator in turn and compares bytes exactly, so "sum" is found but "Sum" gives
// nullopt. An enumerator left out of its array can be written by raw but not parsed.
template <typename Enum, std::size_t N>
std::optional<Enum> parseRaw(std::string_view raw, const std::array<Enum, N>& all) {
  for (Enum e : all)
    if (SorvoRuleNames::raw(e) == raw) return e;
  return std::nullopt;
}

}  // namespace

namespace SorvoRuleNames {

// These texts are stored in rule documents, so after one is changed, documents holding the old
// text no longer decode.
std::string_view raw(SorvoOperation op) {
  switch (op) {
    case SorvoOperation::select: return "select";
    case SorvoOperation::rename: return "rename";
    case SorvoOperation::trim: return "trim";
    case SorvoOperation::filter: return "filter";
    case SorvoOperation::number: return "number";
    case SorvoOperation::sort: return "sort";
    case SorvoOperation::deduplicate: return "deduplicate";
    case SorvoOperation::aggregate: return "aggregate";
  }
  // Reached only by a value that is no enumerator. Without a default case, compilers can warn when
  // a new enumerator is not handled above.
  return {};
}

std::string_view raw(SorvoComparison c) {
  switch (c) {
    case SorvoComparison::equals: return "equals";
    case SorvoComparison::notEquals: return "notEquals";
    case SorvoComparison::contains: return "contains";
    case SorvoComparison::greaterThan: return "greaterThan";
    case SorvoComparison::lessThan: return "lessThan";
    case SorvoComparison::isEmpty: return "isEmpty";
    case SorvoComparison::isNotEmpty: return "isNotEmpty";
  }
  return {};
}

std::string_view raw(SorvoAggregate a) {
  switch (a) {
    case SorvoAggregate::count: return "count";
    case SorvoAggregate::sum: return "sum";
    case SorvoAggregate::average: return "average";
    case SorvoAggregate::minimum: return "minimum";
    case SorvoAggregate::maximum: return "maximum";
  }
  return {};
}

std::optional<SorvoOperation> operation(std::string_view text) { return parseRaw(text, allOperations); }
std::optional<SorvoComparison> comparison(std::string_view text) { return parseRaw(text, allComparisons); }
std::optional<SorvoAggregate> aggregate(std::string_view text) { return parseRaw(text, allAggregates); }

}  // namespace SorvoRuleNames

// Every call draws a new random id, so two rules made from the same arguments do not compare
// equal; copy a rule to keep its identity.
SorvoRule SorvoRule::make(SorvoOperation operation, std::string column, std::string value, std::string output,
                          std::vector<std::string> columns, std::vector<std::string> groupBy,
                          SorvoComparison comparison, SorvoAggregate aggregate, bool ascending) {
  SorvoRule rule;
  rule.id = SorvoUUID::random();
  rule.operation = operation;
  rule.column = std::move(column);
  rule.value = std::move(value);
  rule.output = std::move(output);
  rule.columns = std::move(columns);
  rule.groupBy = std::move(groupBy);
  rule.comparison = comparison;
  rule.aggregate = aggregate;
  rule.ascending = ascending;
  return rule;
}

std::string SorvoRule::summary() const {
  switch (operation) {
    case SorvoOperation::select:
      return "Keep " + joined(columns);
    case SorvoOperation::rename:
      return "Rename " + column + " to " + output;
    case SorvoOperation::trim:
      return "Remove surrounding spaces from " + column;
    case SorvoOperation::filter:
      // The value is appended even for the tests that ignore it.
      return "Keep rows where " + column + " " + std::string(SorvoRuleNames::raw(comparison)) + " " + value;
    case SorvoOperation::number:
      return "Convert " + column + " to decimal numbers; stop on invalid values";
    case SorvoOperation::sort:
      return "Sort by " + column + ", " + (ascending ? "ascending" : "descending");
    case SorvoOperation::deduplicate:
      // An empty column list stands for comparing whole rows, giving "Keep first row for each
      // complete row".
      return "Keep first row for each " + (columns.empty() ? std::string("complete row") : joined(columns));
    case SorvoOperation::aggregate: {
      // A copy is needed because raw returns a view of a literal, which must not be changed. With
      // sum, column "price", output "total" and groupBy {"region"}, the result is "Sum price as
      // total, grouped by region"; count says "rows" and ignores the column.
      std::string measure(SorvoRuleNames::raw(aggregate));
      // The cast to unsigned char matters because std::toupper is undefined for negative char
      // values.
      measure[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(measure[0])));
      std::string out = measure + " " + (aggregate == SorvoAggregate::count ? std::string("rows") : column) +
                        " as " + output;
      if (!groupBy.empty()) out += ", grouped by " + joined(groupBy);
      return out;
    }
  }
  return {};
}

// Writes the members unused by the operation as well, since decodeRule requires them all. It
// requires the id too, so output made with withID false cannot be passed to it unchanged.
SorvoJSON::Value SorvoRule::toJSON(bool withID) const {
  using SorvoJSON::Value;
  SorvoJSON::Object members;
  // Nine members are always written, and the id makes ten.
  members.reserve(10);
  if (withID) members.emplace_back("id", Value::string(id.text()));
  members.emplace_back("operation", Value::string(std::string(SorvoRuleNames::raw(operation))));
  members.emplace_back("column", Value::string(column));
  members.emplace_back("value", Value::string(value));
  members.emplace_back("output", Value::string(output));
  members.emplace_back("columns", stringArray(columns));
  members.emplace_back("groupBy", stringArray(groupBy));
  members.emplace_back("comparison", Value::string(std::string(SorvoRuleNames::raw(comparison))));
  members.emplace_back("aggregate", Value::string(std::string(SorvoRuleNames::raw(aggregate))));
  members.emplace_back("ascending", Value::boolean(ascending));
  return Value::object(std::move(members));
}

// The id takes part, so rules with the same content but different ids are unequal. The id and
// enumerations come first, which lets a mismatch skip the text comparisons.
bool operator==(const SorvoRule& a, const SorvoRule& b) {
  return a.id == b.id && a.operation == b.operation && a.comparison == b.comparison &&
         a.aggregate == b.aggregate && a.ascending == b.ascending && SorvoText::equal(a.column, b.column) &&
         SorvoText::equal(a.value, b.value) && SorvoText::equal(a.output, b.output) &&
         equalTexts(a.columns, b.columns) && equalTexts(a.groupBy, b.groupBy);
}

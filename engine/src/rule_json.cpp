/*
 * Builds a rule from a parsed JSON element, checking each member as it is read and throwing at the
 * first bad one.
 */
#include "rule_json.h"

#include <string>

#include "json_decode.h"

namespace {

// Here parse maps a text to an optional enumerator, and an empty result is reported with the key
// and the text found.
template <typename Parse>
auto enumeration(simdjson::dom::object o, std::string_view key, Parse parse) {
  const std::string text = SorvoJSONDecode::string(SorvoJSONDecode::member(o, key), key);
  auto value = parse(text);
  // The dereference below relies on fail throwing rather than returning.
  if (!value) SorvoJSONDecode::fail(key, "holds the unknown value ‘" + text + "’");
  return *value;
}

}  // namespace

SorvoRule decodeRule(simdjson::dom::element e) {
  using namespace SorvoJSONDecode;
  simdjson::dom::object o;
  // The error code is tested so that a non-object raises SorvoSystemError instead of simdjson's
  // own exception.
  if (e.get_object().get(o) != simdjson::SUCCESS)
    throw SorvoSystemError("The data couldn’t be read because a rule is not an object.");
  // Filled as a local, so a throw midway hands no partial rule to the caller.
  SorvoRule rule;
  rule.id = uuid(member(o, "id"), "id");
  rule.operation = enumeration(o, "operation", [](std::string_view t) { return SorvoRuleNames::operation(t); });
  rule.column = string(member(o, "column"), "column");
  rule.value = string(member(o, "value"), "value");
  rule.output = string(member(o, "output"), "output");
  rule.columns = strings(member(o, "columns"), "columns");
  rule.groupBy = strings(member(o, "groupBy"), "groupBy");
  rule.comparison = enumeration(o, "comparison", [](std::string_view t) { return SorvoRuleNames::comparison(t); });
  rule.aggregate = enumeration(o, "aggregate", [](std::string_view t) { return SorvoRuleNames::aggregate(t); });
  rule.ascending = boolean(member(o, "ascending"), "ascending");
  return rule;
}

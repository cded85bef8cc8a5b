#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sorvo/json_writer.h"
#include "sorvo/uuid.h"

enum class SorvoOperation { select, rename, trim, filter, number, sort, deduplicate, aggregate };
enum class SorvoComparison { equals, notEquals, contains, greaterThan, lessThan, isEmpty, isNotEmpty };
enum class SorvoAggregate { count, sum, average, minimum, maximum };

// Raw values are the case names; parsing is exact (case-sensitive, whole text).
namespace SorvoRuleNames {
std::string_view raw(SorvoOperation op);
std::string_view raw(SorvoComparison c);
std::string_view raw(SorvoAggregate a);
std::optional<SorvoOperation> operation(std::string_view raw);
std::optional<SorvoComparison> comparison(std::string_view raw);
std::optional<SorvoAggregate> aggregate(std::string_view raw);
inline constexpr std::array<SorvoOperation, 8> allOperations{
    SorvoOperation::select, SorvoOperation::rename, SorvoOperation::trim, SorvoOperation::filter,
    SorvoOperation::number, SorvoOperation::sort, SorvoOperation::deduplicate, SorvoOperation::aggregate};
inline constexpr std::array<SorvoComparison, 7> allComparisons{
    SorvoComparison::equals, SorvoComparison::notEquals, SorvoComparison::contains,
    SorvoComparison::greaterThan, SorvoComparison::lessThan, SorvoComparison::isEmpty,
    SorvoComparison::isNotEmpty};
inline constexpr std::array<SorvoAggregate, 5> allAggregates{
    SorvoAggregate::count, SorvoAggregate::sum, SorvoAggregate::average, SorvoAggregate::minimum,
    SorvoAggregate::maximum};
}  // namespace SorvoRuleNames

// One step of a pipeline. Every rule carries all ten fields whatever its
// operation; unused fields are kept unchanged.
struct SorvoRule {
  SorvoUUID id;
  SorvoOperation operation = SorvoOperation::select;
  std::string column;
  std::string value;
  std::string output;
  std::vector<std::string> columns;
  std::vector<std::string> groupBy;
  SorvoComparison comparison = SorvoComparison::equals;
  SorvoAggregate aggregate = SorvoAggregate::count;
  bool ascending = true;

  // A new rule with a fresh random id.
  static SorvoRule make(SorvoOperation operation, std::string column = {}, std::string value = {},
                        std::string output = {}, std::vector<std::string> columns = {},
                        std::vector<std::string> groupBy = {},
                        SorvoComparison comparison = SorvoComparison::equals,
                        SorvoAggregate aggregate = SorvoAggregate::count, bool ascending = true);

  // One-line English description.
  std::string summary() const;

  // All ten members; `withID` false leaves out "id" (the planning prompt).
  SorvoJSON::Value toJSON(bool withID = true) const;

  // All ten fields equal, id included; texts (also inside the lists) by
  // canonical equivalence, lists element by element in order.
  friend bool operator==(const SorvoRule& a, const SorvoRule& b);
};

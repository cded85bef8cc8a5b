/*
 * Runs a pipeline's steps in list order over a single work table, so each rule sees the columns
 * and rows the one before it left. Both apply overloads refuse an overlong list first and hand an
 * empty one its input back; otherwise they fill the work table and let applyAll dispatch the rules
 * and take the result out. Select and rename live here and find columns by name through the same
 * lookup as the other rules.
 */
#include "sorvo/rules.h"

#include <utility>

#include "rule_operations.h"
#include "sorvo/error.h"
#include "sorvo/text.h"

namespace SorvoRuleOps {

// Names match by text equality rather than byte for byte, and the leftmost match wins.
std::size_t column(const std::vector<std::string>& columns, const std::string& name) {
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (SorvoText::equal(columns[i], name)) return i;
  throw SorvoError("Column ‘" + name + "’ is not available for this step.");
}

// Columns come out in the rule's order, so this also rearranges them: choosing c, a from a, b, c
// picks positions 2 and 0. Every check runs before the table is touched.
void select(WorkTable& table, const SorvoRule& rule) {
  const auto& names = rule.columns;
  bool unique = !names.empty();
  for (std::size_t i = 0; unique && i < names.size(); ++i)
    for (std::size_t j = i + 1; unique && j < names.size(); ++j)
      if (SorvoText::equal(names[i], names[j])) unique = false;
  if (!unique) throw SorvoError("Select at least one unique column.");

  std::vector<std::size_t> picked;
  picked.reserve(names.size());
  for (const auto& name : names) picked.push_back(column(table.columns, name));
  // The new header is the rule's spelling of the names, which must pass the
  // table's own checks (a canonically equal spelling may be longer).
  SorvoTable checked(names, {});
  table.pick(picked, std::move(checked.columns));
}

void rename(WorkTable& table, const SorvoRule& rule) {
  const std::size_t index = column(table.columns, rule.column);
  bool valid = !rule.output.empty() && rule.output.size() <= nameByteLimit;
  // The renamed column is compared too, so giving it its present name, or an equal spelling of it,
  // is refused.
  for (std::size_t i = 0; valid && i < table.columns.size(); ++i)
    if (SorvoText::equal(table.columns[i], rule.output)) valid = false;
  if (!valid) throw SorvoError("Choose a new, unique column name.");
  table.columns[index] = rule.output;
}

}  // namespace SorvoRuleOps

namespace SorvoRules {

namespace {

void applyOne(SorvoRuleOps::WorkTable& table, const SorvoRule& rule) {
  switch (rule.operation) {
    case SorvoOperation::select: return SorvoRuleOps::select(table, rule);
    case SorvoOperation::rename: return SorvoRuleOps::rename(table, rule);
    case SorvoOperation::trim: return SorvoRuleOps::trim(table, rule);
    case SorvoOperation::filter: return SorvoRuleOps::filter(table, rule);
    case SorvoOperation::number: return SorvoRuleOps::number(table, rule);
    case SorvoOperation::sort: return SorvoRuleOps::sort(table, rule);
    case SorvoOperation::deduplicate: return SorvoRuleOps::deduplicate(table, rule);
    // Aggregate only reads the table and returns a new one, which replaces the old contents once
    // it is complete.
    case SorvoOperation::aggregate: return table.replace(SorvoRuleOps::aggregate(table, rule));
  }
}

SorvoTable applyAll(SorvoRuleOps::WorkTable& table, const std::vector<SorvoRule>& rules, const std::stop_token& stop) {
  for (const auto& rule : rules) {
    sorvo_check_cancel(stop);  // checkpoint: before each rule
    applyOne(table, rule);
  }
  return table.take();
}

}  // namespace

SorvoTable apply(const SorvoTable& input, const std::vector<SorvoRule>& rules, std::stop_token stop) {
  if (rules.size() > ruleLimit) throw SorvoError("Use up to 30 steps per pipeline.");
  if (rules.empty()) return input;
  // The caller's table is only read; a failure simply drops the work table.
  SorvoRuleOps::WorkTable table(input);
  return applyAll(table, rules, stop);
}

SorvoTable apply(SorvoTable&& input, const std::vector<SorvoRule>& rules, std::stop_token stop) {
  // Checked before the move, so a list that is too long leaves the caller's table untouched.
  if (rules.size() > ruleLimit) throw SorvoError("Use up to 30 steps per pipeline.");
  if (rules.empty()) return std::move(input);
  SorvoRuleOps::WorkTable table(std::move(input));
  return applyAll(table, rules, stop);
}

}  // namespace SorvoRules

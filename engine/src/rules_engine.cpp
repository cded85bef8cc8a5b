#include "sorvo/rules.h"

#include <optional>
#include <utility>

#include "rule_operations.h"
#include "sorvo/error.h"
#include "sorvo/text.h"

namespace SorvoRuleOps {

std::size_t column(const SorvoTable& table, const std::string& name) {
  for (std::size_t i = 0; i < table.columns.size(); ++i)
    if (SorvoText::equal(table.columns[i], name)) return i;
  throw SorvoError("Column ‘" + name + "’ is not available for this step.");
}

void select(SorvoTable& table, const SorvoRule& rule) {
  const auto& names = rule.columns;
  bool unique = !names.empty();
  for (std::size_t i = 0; unique && i < names.size(); ++i)
    for (std::size_t j = i + 1; unique && j < names.size(); ++j)
      if (SorvoText::equal(names[i], names[j])) unique = false;
  if (!unique) throw SorvoError("Select at least one unique column.");

  std::vector<std::size_t> picked;
  picked.reserve(names.size());
  for (const auto& name : names) picked.push_back(column(table, name));

  // The names are unique, so each source cell moves at most once. Rows are
  // narrowed in place through one scratch row instead of being reallocated.
  SorvoRow scratch(picked.size());
  for (auto& row : table.rows) {
    for (std::size_t j = 0; j < picked.size(); ++j) scratch[j] = std::move(row[picked[j]]);
    for (std::size_t j = 0; j < picked.size(); ++j) row[j] = std::move(scratch[j]);
    row.resize(picked.size());
  }
  table = SorvoTable(names, std::move(table.rows));
}

void rename(SorvoTable& table, const SorvoRule& rule) {
  const std::size_t index = column(table, rule.column);
  bool valid = !rule.output.empty() && rule.output.size() <= nameByteLimit;
  for (std::size_t i = 0; valid && i < table.columns.size(); ++i)
    if (SorvoText::equal(table.columns[i], rule.output)) valid = false;
  if (!valid) throw SorvoError("Choose a new, unique column name.");
  table.columns[index] = rule.output;
}

}  // namespace SorvoRuleOps

namespace SorvoRules {

namespace {

void applyOne(SorvoTable& table, const SorvoRule& rule) {
  switch (rule.operation) {
    case SorvoOperation::select: return SorvoRuleOps::select(table, rule);
    case SorvoOperation::rename: return SorvoRuleOps::rename(table, rule);
    case SorvoOperation::trim: return SorvoRuleOps::trim(table, rule);
    case SorvoOperation::filter: return SorvoRuleOps::filter(table, rule);
    case SorvoOperation::number: return SorvoRuleOps::number(table, rule);
    case SorvoOperation::sort: return SorvoRuleOps::sort(table, rule);
    case SorvoOperation::deduplicate: return SorvoRuleOps::deduplicate(table, rule);
    case SorvoOperation::aggregate: table = SorvoRuleOps::aggregate(table, rule); return;
  }
}

}  // namespace

SorvoTable apply(const SorvoTable& input, const std::vector<SorvoRule>& rules, std::stop_token stop) {
  if (rules.size() > ruleLimit) throw SorvoError("Use up to 30 steps per pipeline.");
  if (rules.empty()) return input;
  // One working table: every rule changes it in place or replaces it, so the
  // caller's table is never touched and a failure simply drops it. It is
  // copied from the input only when a rule first needs to change rows in
  // place; an aggregate reads its source and builds a new table.
  std::optional<SorvoTable> table;
  for (const auto& rule : rules) {
    sorvo_check_cancel(stop);  // checkpoint: before each rule
    if (rule.operation == SorvoOperation::aggregate) {
      table = SorvoRuleOps::aggregate(table ? *table : input, rule);
      continue;
    }
    if (!table) table = input;
    applyOne(*table, rule);
  }
  return std::move(*table);
}

}  // namespace SorvoRules

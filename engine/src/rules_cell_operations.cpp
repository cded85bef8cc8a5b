// Rules that look at one column cell by cell: trim, number and filter.

#include <optional>
#include <string>

#include "row_blocks.h"
#include "rule_operations.h"
#include "sorvo/error.h"
#include "sorvo/strict_decimal.h"
#include "sorvo/text.h"

namespace SorvoRuleOps {

void trim(WorkTable& table, const SorvoRule& rule) {
  const std::size_t index = column(table.columns, rule.column);
  // The column gets cells of its own only once a cell changes.
  const WorkTable::Column cells = table.column(index);
  SorvoCell* changed = nullptr;
  for (std::size_t r = 0; r < table.rowCount(); ++r) {
    const SorvoCell& cell = cells[r];
    if (!cell.isText()) continue;
    const std::string_view text = cell.textValue();
    const std::string_view trimmed = SorvoText::trim(text);
    if (trimmed.size() == text.size()) continue;
    SorvoCell replacement = SorvoCell::text(trimmed);  // before `text` may go
    if (!changed) changed = table.writable(index);
    changed[table.slot(r)] = std::move(replacement);
  }
}

void number(WorkTable& table, const SorvoRule& rule) {
  const std::size_t index = column(table.columns, rule.column);
  SorvoCell* cells = table.writable(index);
  // Blocks of rows on the work pool; the first failing row still gives the
  // message, and a failure drops the whole work table anyway.
  SorvoRowBlocks::forEachInOrder(table.rowCount(), [&](std::size_t begin, std::size_t end) {
    for (std::size_t r = begin; r < end; ++r) {
      SorvoCell& cell = cells[table.slot(r)];
      switch (cell.kind()) {
        case SorvoCell::Kind::text:
          if (!cell.textValue().empty()) cell = SorvoCell::number(SorvoRules::decimal(cell.textValue()));
          break;
        case SorvoCell::Kind::boolean:
          // A truth value is never a number; the parser refuses "true" and
          // "false" with its own message, which is the one the user sees.
          SorvoRules::decimal(cell.display());
          throw SorvoError("‘" + cell.display() +
                           "’ is not an unambiguous decimal number. Use a dot for decimals and no thousands separator.");
        case SorvoCell::Kind::number:
        case SorvoCell::Kind::null:
          break;
      }
    }
  });
}

namespace {

// Display text of a cell without allocating for text cells.
std::string_view displayOf(const SorvoCell& cell, std::string& scratch) {
  switch (cell.kind()) {
    case SorvoCell::Kind::text: return cell.textValue();
    case SorvoCell::Kind::boolean: return cell.booleanValue() ? "true" : "false";
    case SorvoCell::Kind::null: return {};
    case SorvoCell::Kind::number:
      scratch.clear();
      cell.appendDisplay(scratch);
      return scratch;
  }
  return {};
}

}  // namespace

void filter(WorkTable& table, const SorvoRule& rule) {
  const std::size_t index = column(table.columns, rule.column);
  const SorvoComparison test = rule.comparison;
  std::optional<Decimal> threshold;
  // The threshold is checked before any row is read, so a bad value fails
  // even on a table without rows.
  if (test == SorvoComparison::greaterThan || test == SorvoComparison::lessThan)
    threshold = SorvoRules::decimal(rule.value);

  std::string scratch;
  const WorkTable::Column cells = table.column(index);
  table.keepRows([&](std::size_t i) {
    const SorvoCell& cell = cells[i];
    switch (test) {
      case SorvoComparison::equals:
        return SorvoText::equal(displayOf(cell, scratch), rule.value);
      case SorvoComparison::notEquals:
        return !SorvoText::equal(displayOf(cell, scratch), rule.value);
      case SorvoComparison::contains:
        return SorvoText::localizedCaseInsensitiveContains(displayOf(cell, scratch), rule.value);
      case SorvoComparison::isEmpty:
        return cell.isMissing();
      case SorvoComparison::isNotEmpty:
        return !cell.isMissing();
      case SorvoComparison::greaterThan:
      case SorvoComparison::lessThan: {
        if (cell.isMissing()) return false;
        const auto value = cell.numeric();
        if (!value) throw SorvoError("Convert ‘" + rule.column + "’ to numbers before numeric filtering.");
        return test == SorvoComparison::greaterThan ? *threshold < *value : *value < *threshold;
      }
    }
    return false;
  });
}

}  // namespace SorvoRuleOps

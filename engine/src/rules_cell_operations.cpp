// Rules that look at one column cell by cell: trim, number and filter.

#include <atomic>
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
  // The column gets cells of its own only once a cell changes, so the
  // blocks first only look.
  const WorkTable::Column cells = table.column(index);
  const auto changes = [](const SorvoCell& cell) {
    if (!cell.isText()) return false;
    const std::string_view text = cell.textValue();
    return SorvoText::trim(text).size() != text.size();
  };
  std::atomic<bool> anyChange{false};
  SorvoRowBlocks::forEach(table.rowCount(), [&](std::size_t begin, std::size_t end) {
    for (std::size_t r = begin; r < end && !anyChange.load(std::memory_order_relaxed); ++r)
      if (changes(cells[r])) anyChange.store(true, std::memory_order_relaxed);
  });
  if (!anyChange) return;
  const WorkTable::WritableColumn changed = table.writable(index);
  SorvoRowBlocks::forEach(table.rowCount(), [&](std::size_t begin, std::size_t end) {
    for (std::size_t r = begin; r < end; ++r) {
      SorvoCell& cell = changed[r];
      if (!changes(cell)) continue;
      SorvoCell replacement = SorvoCell::text(SorvoText::trim(cell.textValue()));  // before the text goes
      cell = std::move(replacement);
    }
  });
}

void number(WorkTable& table, const SorvoRule& rule) {
  const std::size_t index = column(table.columns, rule.column);
  const WorkTable::WritableColumn cells = table.writable(index);
  // Blocks of rows on the work pool; the first failing row still gives the
  // message, and a failure drops the whole work table anyway.
  SorvoRowBlocks::forEachInOrder(table.rowCount(), [&](std::size_t begin, std::size_t end) {
    for (std::size_t r = begin; r < end; ++r) {
      SorvoCell& cell = cells[r];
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

bool matches(const SorvoCell& cell, SorvoComparison test, const SorvoRule& rule,
             const std::optional<Decimal>& threshold, std::string& scratch) {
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

  // Each row's answer in blocks on the work pool (a failure is the same
  // sentence whichever row meets it), then the rows kept in order.
  const WorkTable::Column cells = table.column(index);
  std::vector<unsigned char> keep(table.rowCount());
  SorvoRowBlocks::forEachInOrder(table.rowCount(), [&](std::size_t begin, std::size_t end) {
    std::string scratch;
    for (std::size_t i = begin; i < end; ++i) keep[i] = matches(cells[i], test, rule, threshold, scratch);
  });
  table.keepRows([&](std::size_t i) { return keep[i] != 0; });
}

}  // namespace SorvoRuleOps

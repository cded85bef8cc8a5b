#pragma once

// The eight rule operations. Each works on the engine's own scratch table,
// which it changes in place or replaces; on a throw the scratch table may be
// half changed and is thrown away by the caller.

#include <cstddef>
#include <string>
#include <string_view>

#include "sorvo/rule.h"
#include "sorvo/table.h"

namespace SorvoRuleOps {

inline constexpr std::size_t nameByteLimit = 256;
inline constexpr std::string_view precisionMessage =
    "This sum exceeds supported decimal precision. Narrow the numeric range before aggregating.";

// Index of the first column whose name equals `name` (canonical equivalence).
// Throws SorvoError "Column ‘name’ is not available for this step.".
std::size_t column(const SorvoTable& table, const std::string& name);

void select(SorvoTable& table, const SorvoRule& rule);
void rename(SorvoTable& table, const SorvoRule& rule);
void trim(SorvoTable& table, const SorvoRule& rule);
void filter(SorvoTable& table, const SorvoRule& rule);
void number(SorvoTable& table, const SorvoRule& rule);
void sort(SorvoTable& table, const SorvoRule& rule);
void deduplicate(SorvoTable& table, const SorvoRule& rule);
// Reads `table` only and builds the grouped table, so the engine need not
// copy its input when an aggregate comes first.
SorvoTable aggregate(const SorvoTable& table, const SorvoRule& rule);

// Keeps the rows for which keep(index) is true, in order, moving rather
// than copying. keep(i) is called once per row in order, before row i moves.
template <typename Keep>
void keepRows(SorvoTable& table, Keep&& keep) {
  auto& rows = table.rows;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!keep(i)) continue;
    if (kept != i) rows[kept] = std::move(rows[i]);
    ++kept;
  }
  rows.resize(kept);
}

}  // namespace SorvoRuleOps

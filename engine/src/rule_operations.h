#pragma once

// The eight rule operations. Each works on the engine's work table, which it
// changes or refills; on a throw the work table may be half changed and is
// thrown away by the caller.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "rule_work_table.h"
#include "sorvo/rule.h"
#include "sorvo/table.h"

namespace SorvoRuleOps {

inline constexpr std::size_t nameByteLimit = 256;
inline constexpr std::string_view precisionMessage =
    "This sum exceeds supported decimal precision. Narrow the numeric range before aggregating.";

// Index of the first column whose name equals `name` (canonical equivalence).
// Throws SorvoError "Column ‘name’ is not available for this step.".
std::size_t column(const std::vector<std::string>& columns, const std::string& name);

void select(WorkTable& table, const SorvoRule& rule);
void rename(WorkTable& table, const SorvoRule& rule);
void trim(WorkTable& table, const SorvoRule& rule);
void filter(WorkTable& table, const SorvoRule& rule);
void number(WorkTable& table, const SorvoRule& rule);
void sort(WorkTable& table, const SorvoRule& rule);
void deduplicate(WorkTable& table, const SorvoRule& rule);
// Reads `table` and returns the grouped table.
SorvoTable aggregate(const WorkTable& table, const SorvoRule& rule);

}  // namespace SorvoRuleOps

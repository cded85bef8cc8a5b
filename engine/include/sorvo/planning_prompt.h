#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sorvo/rule.h"
#include "sorvo/table.h"

namespace SorvoAI {

inline constexpr std::size_t instructionByteLimit = 8'000;
inline constexpr std::size_t promptByteLimit = 48'000;

// The one planning prompt every provider gets: the fixed planning text, the
// schema lines of `table`, the current `rules` as compact JSON without ids,
// and `instruction` unchanged. No rows and no paths go in.
//
// Throws SorvoError "Describe the change in up to 8,000 bytes." when the
// trimmed instruction is empty or the instruction has more than 8,000 bytes,
// and "This schema/request is too large for AI planning. Reduce the selected
// columns first." when the prompt has more than 48,000 bytes.
std::string prompt(std::string_view instruction, const SorvoTable& table, const std::vector<SorvoRule>& rules);

}  // namespace SorvoAI

#pragma once

#include <cstddef>
#include <stop_token>
#include <vector>

#include "sorvo/rule.h"
#include "sorvo/strict_decimal.h"
#include "sorvo/table.h"

namespace SorvoRules {

inline constexpr std::size_t ruleLimit = 30;

// Applies `rules` in order to a copy of `input` and returns the result; an
// empty list returns the input unchanged. Pure computation, callable from
// any thread.
//
// Throws SorvoError with the first failing check's sentence (more than 30
// rules fail before anything runs; the messages of decimal() and exactSum()
// pass through unchanged), or SorvoCancelled when `stop` is requested before
// a rule. On any failure `input` and `rules` are untouched and no partial
// result exists.
SorvoTable apply(const SorvoTable& input, const std::vector<SorvoRule>& rules, std::stop_token stop = {});
// The same result from a table the caller gives up: its rows and cells
// become the result's, so nothing is copied. On failure `input` is lost.
SorvoTable apply(SorvoTable&& input, const std::vector<SorvoRule>& rules, std::stop_token stop = {});

}  // namespace SorvoRules

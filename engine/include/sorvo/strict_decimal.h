#pragma once

#include <string_view>
#include <vector>

#include "sorvo/decimal.h"

namespace SorvoRules {

// Strict text-to-decimal: trims Unicode white space, accepts only
// [+-]?(digits[.digits]|.digits)([eE][+-]?digits)? with at most 32 digits in
// all. Throws SorvoError "‘<first 40 graphemes of text>’ is not an
// unambiguous decimal number. Use a dot for decimals and no thousands
// separator."
Decimal decimal(std::string_view text);

// Exact sum in list order; throws SorvoError "This sum exceeds supported
// decimal precision. Narrow the numeric range before aggregating." on any
// loss. An empty list sums to 0.
Decimal exactSum(const std::vector<Decimal>& values);

}  // namespace SorvoRules

#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace SorvoJSONSource {

// One pass over the raw bytes, outside strings: every number token (from "-"
// or a digit up to a tab, LF, CR, space, ",", "]", "}" or the end) must pass
// SorvoRules::decimal, whose SorvoError ends the read unchanged. Returns the
// byte offset of each token in document order, so decoding can take every
// number from its exact text.
std::vector<std::uint32_t> prescanNumbers(std::string_view data);

// The token starting at `offset`, as the pre-scan delimited it.
std::string_view numberToken(std::string_view data, std::uint32_t offset);

}  // namespace SorvoJSONSource

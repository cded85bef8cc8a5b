#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "sorvo/cell.h"

namespace SorvoJSONSource {

// The number tokens of a document in document order: where each starts and
// how long it is, and the number cell its exact text makes.
struct Numbers {
  struct Token {
    std::uint32_t offset;
    std::uint32_t length;
  };
  std::vector<Token> tokens;
  std::vector<SorvoCell> cells;  // one per token
  bool allJSON = true;           // every token also follows the JSON number grammar
};

// One pass over the raw bytes, outside strings: every number token (from "-"
// or a digit up to a tab, LF, CR, space, ",", "]", "}" or the end) must pass
// SorvoRules::decimal, whose SorvoError ends the read unchanged; its value
// is the token's cell, so decoding takes every number from its exact text.
Numbers prescanNumbers(std::string_view data);

}  // namespace SorvoJSONSource

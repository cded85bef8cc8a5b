#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "sorvo/cell.h"

namespace SorvoJSONSource {

// The number cells of a document in document order, each made from its
// token's exact text, in runs (one for each piece of the text scanned).
struct Numbers {
  std::vector<std::vector<SorvoCell>> runs;
  bool allJSON = true;  // every token also follows the JSON number grammar
};

// One pass over the raw bytes, outside strings: every number token (from "-"
// or a digit up to a tab, LF, CR, space, ",", "]", "}" or the end) must pass
// SorvoRules::decimal, whose SorvoError ends the read unchanged; its value
// is the token's cell, so decoding takes every number from its exact text.
// Texts of at least two `pieceBytes` are scanned in pieces at once (tests
// pass small sizes); the outcome is the same for every size.
Numbers prescanNumbers(std::string_view data, std::size_t pieceBytes = std::size_t{1} << 20);

// The pre-scan of data[begin, end), taken to begin outside a string,
// appending to `cells`; a token may run on past `end` (it stops at any
// blank), a string does not. Returns whether the scan ended outside a
// string. Throws the first token's SorvoError.
bool scanPiece(std::string_view data, std::size_t begin, std::size_t end, std::vector<SorvoCell>& cells,
               bool& allJSON);

// Room for the cells of `bytes` bytes of text, reserved but not touched:
// at most one number in each 16 bytes is assumed, more only grows.
std::vector<SorvoCell> cellsFor(std::size_t bytes);

// The first position from `p` holding '"' or '\\', or `n`: where a string's
// plain run ends. Eight bytes at a time, since strings are most of a
// document's bytes.
std::size_t stringRunEnd(const unsigned char* s, std::size_t n, std::size_t p);

}  // namespace SorvoJSONSource

#pragma once

// A slow reference for the JSON source reader, for tests and the fuzz
// target: a plain recursive-descent parser that keeps every number's token
// text, and the table rules applied to its tree. It shares no code with the
// reader's pre-scan or its simdjson walk, so the two can be compared.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace SorvoJSONReference {

// What a read produced, in plain bytes (table equality would hide spelling
// behind canonical equivalence): each cell is its kind's initial and its
// display text ("t" + text, "n" + canonical number, "b" + true/false, "0").
struct Outcome {
  bool malformed = false;  // the document is not JSON: any error will do
  std::string error;       // the SorvoError message, or empty
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// The reference's outcome, or nothing where it cannot speak for the reader
// (nesting past 256 levels, a leading byte-order mark, an escaped lone
// surrogate: cases the JSON grammar leaves to the parser).
std::optional<Outcome> read(std::string_view data, std::string_view arrayKey);

// The real reader's outcome in the same form; with `partBytes`, of the
// read in the caller's padded buffer, in parts of at least that size.
Outcome readerOutcome(std::string_view data, std::string_view arrayKey);
Outcome readerOutcome(std::string_view data, std::string_view arrayKey, std::size_t partBytes);

// The number pre-scan's outcome in plain text, read in pieces of at least
// `pieceBytes` (0: one piece): the grammar verdict and every cell, or the
// message.
std::string prescanOutcome(std::string_view text, std::size_t pieceBytes);

}  // namespace SorvoJSONReference

#pragma once

#include <cstddef>
#include <string_view>

#include "sorvo/table.h"

namespace SorvoJSONSource {

// How many bytes past a document's end the parser may read. The file
// connector keeps that many zero bytes after what it read, so a document
// is parsed in its read buffer instead of in a padded copy.
inline constexpr std::size_t readPadding = 64;

// SorvoTable::json on a document followed by at least `readPadding`
// readable bytes, which must stay unchanged during the call; same results,
// same messages.
SorvoTable readPadded(std::string_view data, std::string_view arrayKey);

}  // namespace SorvoJSONSource

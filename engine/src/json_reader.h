#pragma once

#include <cstddef>
#include <string_view>

#include "sorvo/table.h"

namespace SorvoJSONSource {

// How many bytes past a document's end the parser may read. The file
// connector keeps that many zero bytes after what it read, so a document
// is parsed in its read buffer instead of in a padded copy.
inline constexpr std::size_t readPadding = 64;

// SorvoTable::json on the `size` bytes at `data`, followed by at least
// `readPadding` readable bytes; same results, same messages. A document of
// at least two `partBytes` (tests pass small sizes) may be read in parts
// at once: its bytes are then written to during the call and put back
// before it returns or throws, so nothing else may use them meanwhile.
SorvoTable readPadded(char* data, std::size_t size, std::string_view arrayKey,
                      std::size_t partBytes = std::size_t{256} << 10);

}  // namespace SorvoJSONSource

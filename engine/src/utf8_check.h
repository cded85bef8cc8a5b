#pragma once

// Whether a text is valid UTF-8, checked in slices on the work pool for
// large texts. A slice starts at a byte that begins a character (never a
// continuation byte), so every character lies within one slice, and the
// whole is valid exactly when every slice is.

#include <string_view>

namespace SorvoUTF8 {

bool valid(std::string_view text);

}  // namespace SorvoUTF8

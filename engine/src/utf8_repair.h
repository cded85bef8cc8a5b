#pragma once

#include <string>
#include <string_view>

// `bytes` as valid UTF-8: each maximal ill-formed subsequence becomes one
// U+FFFD, the way the platform decoders repair text.
std::string sorvo_utf8_repaired(std::string_view bytes);

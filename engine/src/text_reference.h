#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The full ICU rules behind SorvoText, without any fast path. The public
// functions take a shortcut for common input (ASCII, already-NFC text) and
// hand everything else to these; tests check that both always agree.
namespace SorvoTextReference {

// NFC through UTF-16 and Normalizer2; invalid UTF-8 is returned unchanged.
std::string nfc(std::string_view text);
bool equal(std::string_view a, std::string_view b);
int compare(std::string_view a, std::string_view b);
std::string_view trim(std::string_view text);
std::size_t graphemeCount(std::string_view text);
std::string_view graphemePrefix(std::string_view text, std::size_t count);
bool localizedCaseInsensitiveContains(std::string_view haystack, std::string_view needle);

}  // namespace SorvoTextReference

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text semantics shared by the whole engine. All texts are UTF-8.
// Equality is canonical equivalence; ordering is by the bytes of the NFC form.
// Every fast path here gives the same answer as the full rule.
namespace SorvoText {

bool isASCII(std::string_view text);
bool isValidUTF8(std::string_view text);

// NFC form of valid UTF-8 (returned unchanged when it already is NFC).
std::string nfc(std::string_view text);
// Canonical equivalence: equal NFC forms.
bool equal(std::string_view a, std::string_view b);
// Hash of the NFC form, so equal texts hash alike.
std::size_t hash(std::string_view text);
// Order by the bytes of the NFC forms (Unicode scalar order of NFC).
int compare(std::string_view a, std::string_view b);

// Strips scalars with the Unicode White_Space property at both ends
// (U+200B and U+FEFF are not white space).
std::string_view trim(std::string_view text);

// Extended grapheme clusters.
std::size_t graphemeCount(std::string_view text);
// The first `count` grapheme clusters of `text`.
std::string_view graphemePrefix(std::string_view text, std::size_t count);

// Case-insensitive containment in the current locale: full case folding,
// matches only on grapheme boundaries; an empty needle matches nothing.
bool localizedCaseInsensitiveContains(std::string_view haystack, std::string_view needle);

}  // namespace SorvoText

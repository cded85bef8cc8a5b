#include "sorvo/strict_decimal.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "sorvo/error.h"

namespace {

constexpr int kMaxTextDigits = 32;
constexpr int kQuotedGraphemes = 40;

// The ASCII members of Unicode White_Space: TAB, LF, VT, FF, CR and SPACE.
bool isAsciiWhiteSpace(UChar32 c) { return c == 0x20 || (c >= 0x09 && c <= 0x0D); }

bool isWhiteSpace(UChar32 c) {
  if (c < 0) return false;  // an ill-formed byte is never white space
  if (c < 0x80) return isAsciiWhiteSpace(c);
  return u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) != 0;
}

// Strips White_Space scalars from both ends. Decoding looks at no more than
// four bytes at a time, so texts of any length work with ICU's 32-bit
// indexes.
std::string_view trimWhiteSpace(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end) {
    const auto window = static_cast<std::int32_t>(std::min<std::size_t>(4, end - begin));
    std::int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(bytes + begin, i, window, c);
    if (!isWhiteSpace(c)) break;
    begin += static_cast<std::size_t>(i);
  }
  while (end > begin) {
    const auto window = static_cast<std::int32_t>(std::min<std::size_t>(4, end - begin));
    std::int32_t i = window;
    UChar32 c = 0;
    U8_PREV(bytes + (end - static_cast<std::size_t>(window)), 0, i, c);
    if (!isWhiteSpace(c)) break;
    end -= static_cast<std::size_t>(window - i);
  }
  return text.substr(begin, end - begin);
}

// The first `count` extended grapheme clusters, as the original bytes.
// These helpers duplicate what SorvoText offers and can move onto it.
std::string_view graphemePrefix(std::string_view text, int count) {
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    // In ASCII every byte is its own cluster except CR LF, which is one.
    std::size_t pos = 0;
    for (int clusters = 0; clusters < count && pos < text.size(); ++clusters) {
      pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
    }
    return text.substr(0, pos);
  }
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
  UBreakIterator* breaks = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
  ubrk_setUText(breaks, utext, &status);
  std::size_t end = text.size();
  if (U_SUCCESS(status)) {
    std::int32_t pos = ubrk_first(breaks);
    for (int clusters = 0; clusters < count; ++clusters) {
      const std::int32_t next = ubrk_next(breaks);
      if (next == UBRK_DONE) break;
      pos = next;
    }
    end = std::min(text.size(), static_cast<std::size_t>(pos));
  }
  ubrk_close(breaks);
  utext_close(utext);
  return text.substr(0, end);
}

[[noreturn]] void refuse(std::string_view text) {
  throw SorvoError("‘" + std::string(graphemePrefix(text, kQuotedGraphemes)) +
                   "’ is not an unambiguous decimal number. Use a dot for decimals and no thousands separator.");
}

}  // namespace

namespace SorvoRules {

Decimal decimal(std::string_view text) {
  const std::string_view trimmed = trimWhiteSpace(text);
  // Every digit counts, exponent digits and leading or trailing zeros too.
  const auto digits = std::count_if(trimmed.begin(), trimmed.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits > kMaxTextDigits) refuse(text);
  // Decimal::parse accepts exactly the strict grammar.
  const auto value = Decimal::parse(trimmed);
  if (!value || value->isNaN()) refuse(text);
  return *value;
}

Decimal exactSum(const std::vector<Decimal>& values) {
  Decimal sum;
  for (const Decimal& value : values) {
    if (Decimal::add(sum, value, sum) != Decimal::Status::ok) {
      throw SorvoError("This sum exceeds supported decimal precision. Narrow the numeric range before aggregating.");
    }
  }
  return sum;
}

}  // namespace SorvoRules

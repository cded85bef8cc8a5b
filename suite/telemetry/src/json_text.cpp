/*
 * Builds compact JSON text and supplies the UTF-8 helpers it rests on. Object collects members
 * that are already encoded, notes bad text in a flag, and encode() reports that once at the end,
 * so calls can be chained without checks. The length and trimming helpers decode scalar by scalar
 * and need text that isValidUTF8() accepts.
 */
#include "json_text.h"

#include <algorithm>
#include <cstdint>

namespace TarvikJSON {
namespace {

// Decodes one scalar at `i` of valid UTF-8 and advances `i`.
char32_t next(std::string_view s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    ++i;
    return b;
  }
  // n counts the continuation bytes, and the mask strips the length marker from the lead byte: for
  // E2 80 83, n is 2, 0xE2 & 0x0F gives 2, and the loop builds U+2003.
  const int n = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
  char32_t c = b & (0x3F >> n);
  for (int k = 1; k <= n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += static_cast<std::size_t>(n) + 1;
  return c;
}

// The scalar ending just before `end`, moving `end` back over it.
char32_t previous(std::string_view s, std::size_t& end) {
  std::size_t start = end - 1;
  while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  std::size_t i = start;
  const char32_t c = next(s, i);
  end = start;
  return c;
}

bool isWhitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

bool isValidUTF8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    int n;
    char32_t min;
    // Other lead bytes can't begin a well-formed sequence. min catches overlong forms that the
    // lead byte alone lets through: E0 80 80 decodes to 0, below 0x800.
    if (b >= 0xC2 && b <= 0xDF) {
      n = 1, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 2, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3, min = 0x10000;
    } else {
      return false;
    }
    // Counts the lead byte too: with one byte left and n = 1, 1 <= 1 rejects the cut-off sequence
    // before the loop reads past the end.
    if (s.size() - i <= static_cast<std::size_t>(n)) return false;
    char32_t c = b & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += static_cast<std::size_t>(n) + 1;
  }
  return true;
}

std::size_t utf16Length(std::string_view s) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < s.size();) units += next(s, i) >= 0x10000 ? 2 : 1;
  return units;
}

std::string_view trimWhitespace(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    // Decodes with a copy, so the first scalar that isn't white space stays in the result.
    std::size_t i = begin;
    if (!isWhitespace(next(s, i))) break;
    begin = i;
  }
  std::size_t end = s.size();
  // Stopping at begin makes text of nothing but white space come out empty.
  while (end > begin) {
    std::size_t e = end;
    if (!isWhitespace(previous(s, e))) break;
    end = e;
  }
  return s.substr(begin, end - begin);
}

void appendString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '/': out += "\\/"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
}

Object& Object::string(std::string key, std::string_view value) {
  // The member is left out, but the flag makes encode() refuse the whole object, so no shortened
  // one gets out.
  if (!isValidUTF8(value)) {
    invalid_ = true;
    return *this;
  }
  std::string json;
  appendString(json, value);
  return raw(std::move(key), std::move(json));
}

Object& Object::boolean(std::string key, bool value) { return raw(std::move(key), value ? "true" : "false"); }

// json is written out verbatim, so it has to be one complete JSON value.
Object& Object::raw(std::string key, std::string json) {
  if (!isValidUTF8(key)) invalid_ = true;
  members_.emplace_back(std::move(key), std::move(json));
  return *this;
}

std::optional<std::string> Object::encode() const {
  if (invalid_) return std::nullopt;
  auto sorted = members_;
  // Sorts a copy, which leaves the object unchanged; equal keys are all written, in the order they
  // were added.
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out = "{";
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (i > 0) out.push_back(',');
    appendString(out, sorted[i].first);
    out.push_back(':');
    out += sorted[i].second;
  }
  out.push_back('}');
  return out;
}

}  // namespace TarvikJSON

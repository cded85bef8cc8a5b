#include "json_source_scan.h"

#include <array>
#include <cstring>

#include "sorvo/strict_decimal.h"

namespace SorvoJSONSource {
namespace {

constexpr std::array<bool, 256> kEndsToken = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : {'\t', '\n', '\r', ' ', ',', ']', '}'}) t[c] = true;
  return t;
}();

std::size_t tokenEnd(const unsigned char* s, std::size_t n, std::size_t p) {
  while (p < n && !kEndsToken[s[p]]) ++p;
  return p;
}

}  // namespace

std::size_t stringRunEnd(const unsigned char* s, std::size_t n, std::size_t p) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  for (; p + 8 <= n; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, s + p, 8);
    const std::uint64_t quote = word ^ (kOnes * '"'), backslash = word ^ (kOnes * '\\');
    // A zero byte in either marks a match; the lowest flagged byte is exact.
    const std::uint64_t found = (((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash)) & kHighs;
    if (found) return p + static_cast<std::size_t>(__builtin_ctzll(found) / 8);
  }
  while (p < n && s[p] != '"' && s[p] != '\\') ++p;
  return p;
}

namespace {

// The JSON number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJSONNumber(std::string_view t) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i > start;
  };
  if (i < t.size() && t[i] == '-') ++i;
  if (i < t.size() && t[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < t.size() && t[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == t.size();
}

}  // namespace

Numbers prescanNumbers(std::string_view data) {
  Numbers numbers;
  const auto* s = reinterpret_cast<const unsigned char*>(data.data());
  const std::size_t n = data.size();
  std::size_t p = 0;
  while (p < n) {
    const unsigned char c = s[p];
    if (c == '"') {
      ++p;
      while (p < n) {
        p = stringRunEnd(s, n, p);
        if (p >= n) break;
        if (s[p] == '\\') {
          p += 2;
        } else {
          ++p;
          break;
        }
      }
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      const std::size_t end = tokenEnd(s, n, p);
      numbers.cells.push_back(SorvoCell::number(SorvoRules::decimal(data.substr(p, end - p))));
      if (!isJSONNumber(data.substr(p, end - p))) numbers.allJSON = false;
      p = end;
    } else {
      ++p;
    }
  }
  return numbers;
}

}  // namespace SorvoJSONSource

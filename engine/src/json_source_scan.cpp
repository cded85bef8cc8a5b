#include "json_source_scan.h"

#include <array>

#include "sorvo/strict_decimal.h"

namespace SorvoJSONSource {
namespace {

constexpr std::array<bool, 256> kEndsToken = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : {'\t', '\n', '\r', ' ', ',', ']', '}'}) t[c] = true;
  return t;
}();

constexpr std::array<bool, 256> kEndsStringRun = [] {
  std::array<bool, 256> t{};
  t['"'] = t['\\'] = true;
  return t;
}();

std::size_t tokenEnd(const unsigned char* s, std::size_t n, std::size_t p) {
  while (p < n && !kEndsToken[s[p]]) ++p;
  return p;
}

}  // namespace

std::vector<std::uint32_t> prescanNumbers(std::string_view data) {
  std::vector<std::uint32_t> offsets;
  const auto* s = reinterpret_cast<const unsigned char*>(data.data());
  const std::size_t n = data.size();
  std::size_t p = 0;
  while (p < n) {
    const unsigned char c = s[p];
    if (c == '"') {
      ++p;
      while (p < n) {
        while (p < n && !kEndsStringRun[s[p]]) ++p;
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
      SorvoRules::decimal(data.substr(p, end - p));
      offsets.push_back(static_cast<std::uint32_t>(p));
      p = end;
    } else {
      ++p;
    }
  }
  return offsets;
}

std::string_view numberToken(std::string_view data, std::uint32_t offset) {
  const auto* s = reinterpret_cast<const unsigned char*>(data.data());
  return data.substr(offset, tokenEnd(s, data.size(), offset) - offset);
}

}  // namespace SorvoJSONSource

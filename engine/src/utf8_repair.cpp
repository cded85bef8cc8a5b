#include "utf8_repair.h"

#include <cstddef>

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the sequence a lead byte starts and the range its second byte
// must lie in (which excludes overlong forms, surrogates and values past
// U+10FFFF); 0 for a byte that cannot lead.
struct Lead {
  std::size_t length;
  unsigned char low, high;
};

Lead lead(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

std::string sorvo_utf8_repaired(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    const Lead l = lead(b);
    std::size_t valid = 1;  // bytes of the sequence seen to be well-formed
    if (l.length != 0 && i + 1 < bytes.size()) {
      const auto second = static_cast<unsigned char>(bytes[i + 1]);
      if (second >= l.low && second <= l.high) {
        valid = 2;
        while (valid < l.length && i + valid < bytes.size() &&
               isContinuation(static_cast<unsigned char>(bytes[i + valid])))
          ++valid;
      }
    }
    if (l.length != 0 && valid == l.length) {
      out.append(bytes.substr(i, valid));
    } else {
      out.append(kReplacement);
    }
    i += valid;
  }
  return out;
}

#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// The driver promises one line on standard output, and what it prints (paths,
// engine messages) may hold any byte. Control characters are written as
// escapes (\n, \t, \r, \x1b, and C1 controls as \u0080 … \u009f), so the
// line stays one line and nothing reaches the terminal as a command. Only
// this output is escaped; the engine's messages and run.json stay as they are.
inline std::string driverEscaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      const auto next = static_cast<unsigned char>(text[++i]);
      out += "\\u00";
      out += kHex[next >> 4];
      out += kHex[next & 0xf];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Prints "<head><text escaped>" and a line break, then flushes.
inline void printDriverLine(std::string_view head, std::string_view text) {
  const std::string line = std::string(head) + driverEscaped(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

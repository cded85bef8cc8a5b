/*
 * Turns a signed byte count into text by dividing by 1,000 until the value, rounded to its unit's
 * digits, stays below 1,000 or the largest unit is reached.
 */
#include "byte_count_format.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

std::string sorvoFileByteCount(std::int64_t bytes) {
  if (bytes == 0) return "Zero KB";
  const bool negative = bytes < 0;
  // The cast comes before the negation, because negating the smallest 64-bit integer directly
  // would overflow.
  const double magnitude = negative ? -static_cast<double>(bytes) : static_cast<double>(bytes);
  const std::string sign = negative ? "-" : "";
  if (magnitude < 1000) {
    const auto whole = static_cast<long long>(magnitude);
    return sign + std::to_string(whole) + (whole == 1 ? " byte" : " bytes");
  }
  constexpr std::array<std::string_view, 6> units{"KB", "MB", "GB", "TB", "PB", "EB"};
  constexpr std::array<int, 6> digits{0, 1, 2, 2, 2, 2};
  double value = magnitude / 1000;
  std::size_t unit = 0;
  for (;;) {
    const double scale = std::pow(10.0, digits[unit]);
    const double rounded = std::round(value * scale) / scale;
    // 999,950 bytes would round to "1,000 KB"; that is "1 MB".
    if (rounded >= 1000 && unit + 1 < units.size()) {
      value /= 1000;
      ++unit;
      continue;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits[unit], rounded);
    std::string number(text);
    // Only text with a decimal point is trimmed: "100" for kilobytes keeps its zeros, while "2.00"
    // loses both and then the point, leaving "2".
    if (number.find('.') != std::string::npos) {
      while (number.back() == '0') number.pop_back();
      if (number.back() == '.') number.pop_back();
    }
    return sign + number + " " + std::string(units[unit]);
  }
}

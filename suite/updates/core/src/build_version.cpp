/*
 * Checks and compares build numbers such as 1.10.3. Callers should ask isValid first: compare and
 * its helpers assume digits and dots and check nothing themselves.
 */
#include "tarvik_updater/build_version.h"

#include <algorithm>
#include <vector>

namespace {

// "1.02.0" gives "1" and "2". The views point into the caller's text and must not outlive it.
std::vector<std::string_view> parts(std::string_view version) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = version.find('.', start);
    std::string_view part = version.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Leading zeros carry no value; "007" is the number 7.
    while (part.size() > 1 && part.front() == '0') part.remove_prefix(1);
    out.push_back(part);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  while (out.size() > 1 && out.back() == "0") out.pop_back();
  return out;
}

// Needs both without leading zeros: then more digits mean a larger number, and equal lengths
// compare as text, so no number can overflow.
int compareNumbers(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

namespace BuildVersion {

bool isValid(std::string_view version) {
  if (version.empty() || version.size() > 64) return false;
  bool digitSeen = false;
  for (char c : version) {
    if (c == '.') {
      // Refuses a dot with no digit before it, as in ".1" or "1..2"; the final return refuses
      // "1.".
      if (!digitSeen) return false;
      digitSeen = false;
    } else if (c >= '0' && c <= '9') {
      digitSeen = true;
    } else {
      return false;
    }
  }
  return digitSeen;
}

int compare(std::string_view a, std::string_view b) {
  const auto left = parts(a);
  const auto right = parts(b);
  const std::size_t n = std::max(left.size(), right.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Missing parts count as 0. "1.10" beats "1.9" because 10 has more digits.
    const std::string_view x = i < left.size() ? left[i] : std::string_view("0");
    const std::string_view y = i < right.size() ? right[i] : std::string_view("0");
    if (const int c = compareNumbers(x, y); c != 0) return c;
  }
  return 0;
}

}  // namespace BuildVersion

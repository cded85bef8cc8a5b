#pragma once

// Source bytes of an exact size for the connectors' limit tests.

#include <cstddef>
#include <string>

// A one-column CSV ("a") of exactly `size` bytes (size >= 4), LF line
// ends, every row a run of 'x'. `rows` receives the number of data rows.
inline std::string csvOfSize(std::size_t size, std::size_t* rows = nullptr) {
  constexpr std::size_t kRow = 240;  // bytes per full row, LF included
  std::string out = "a\n";
  std::size_t count = 0;
  while (out.size() < size) {
    std::size_t left = size - out.size();
    // Never leave a single byte behind: it would have to be an empty line.
    std::size_t take = left <= kRow ? left : (left - kRow == 1 ? kRow - 1 : kRow);
    out.append(take - 1, 'x');
    out += '\n';
    ++count;
  }
  if (rows != nullptr) *rows = count;
  return out;
}

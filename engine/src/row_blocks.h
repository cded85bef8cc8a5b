#pragma once

// Work over a table's rows in blocks on the work pool: body(begin, end) for
// consecutive blocks covering [0, count), each on whichever thread takes it.
// Small tables are one block on the caller's thread.

#include <algorithm>
#include <cstddef>
#include <exception>
#include <vector>

#include "sorvo/table.h"
#include "work_pool.h"

namespace SorvoRowBlocks {

inline constexpr std::size_t kBlockRows = 8192;

// How many blocks forEach(count, body) runs body for; block b begins at
// row b * kBlockRows.
inline std::size_t blockCount(std::size_t count) {
  const std::size_t blocks = (count + kBlockRows - 1) / kBlockRows;
  return blocks <= 1 || SorvoPool::width() < 2 ? 1 : blocks;
}

template <typename Body>
void forEach(std::size_t count, Body&& body) {
  const std::size_t blocks = blockCount(count);
  if (blocks == 1) {
    body(std::size_t{0}, count);
    return;
  }
  SorvoPool::run(blocks, [&](std::size_t b) { body(b * kBlockRows, std::min(count, (b + 1) * kBlockRows)); });
}

// As forEach, for a body that may throw at a row: every block runs to its
// own first failure, and the failure of the earliest block (so of the first
// failing row) is rethrown, as a pass in row order would have thrown it.
template <typename Body>
void forEachInOrder(std::size_t count, Body&& body) {
  const std::size_t blocks = blockCount(count);
  if (blocks == 1) {
    body(std::size_t{0}, count);
    return;
  }
  std::vector<std::exception_ptr> failures(blocks);
  SorvoPool::run(blocks, [&](std::size_t b) {
    try {
      body(b * kBlockRows, std::min(count, (b + 1) * kBlockRows));
    } catch (...) {
      failures[b] = std::current_exception();
    }
  });
  for (const auto& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

// Empties `rows`, letting go of their cells and blocks in row blocks on the
// work pool: a large table is millions of cells, and one thread releasing
// them all held up the rules and the end of a run by a few milliseconds.
// SorvoTable's destructor and move assignment use it for large tables.
inline void release(std::vector<SorvoRow>& rows) {
  forEach(rows.size(), [&](std::size_t begin, std::size_t end) {
    for (std::size_t r = begin; r < end; ++r) SorvoRow().swap(rows[r]);
  });
  std::vector<SorvoRow>().swap(rows);
}

// As release, for a table's columns of cells, one column a task.
inline void release(std::vector<std::vector<SorvoCell>>& columns) {
  SorvoPool::run(columns.size(), [&](std::size_t c) { std::vector<SorvoCell>().swap(columns[c]); });
  columns.clear();
}

}  // namespace SorvoRowBlocks

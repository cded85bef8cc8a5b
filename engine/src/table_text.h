#pragma once

// A table's result text in pieces whose concatenation is the whole text:
// a large table is spelt in blocks of rows on the work pool, each block once
// into a piece of its own, and the pieces are written out in order, so the
// text is neither measured first nor copied into one string. Small tables,
// and any table without a second thread, are one piece.
//
// As csvData and jsonData, the pieces stop soon after their total passes
// `byteBudget`; they are then incomplete, and their total is over the
// budget, which is all the caller needs to refuse them.

#include <cstddef>
#include <string>
#include <vector>

#include "sorvo/table.h"

namespace SorvoTableText {

std::vector<std::string> csv(const SorvoTable& table, std::size_t byteBudget);
std::vector<std::string> json(const SorvoTable& table, std::size_t byteBudget);

std::size_t size(const std::vector<std::string>& pieces);

}  // namespace SorvoTableText

#pragma once

// Deterministic order data for the benchmarks: the same seed gives the same
// bytes on every machine (no standard-library distributions).

#include <cstddef>
#include <cstdint>
#include <string>

#include "sorvo/table.h"

namespace sorvo_bench {

inline constexpr std::size_t kOrderRows = 100'000;
inline constexpr std::size_t kOrderColumns = 20;

// About 20 MB of CSV (comma, CR LF line ends, header first): 100,000 rows of
// 20 columns: ids, dates, region and city names, quantities, prices with two
// decimals, free text with commas, doubled quotes, line breaks, accents,
// emoji and combining marks, and a few empty cells. Within the 20 MB limit.
std::string makeOrdersCSV(std::uint64_t seed = 1);

// The same records as a JSON array of objects (numbers as JSON numbers, empty
// numeric cells as null). Twenty member names per record make JSON far
// larger than CSV, so only the first records that keep the document within
// `maxBytes` are written (about 40,000 at the 20 MB limit).
std::string makeOrdersJSON(std::uint64_t seed = 1, std::size_t maxBytes = SorvoTable::byteLimit);

// makeOrdersCSV(seed) read by the delimited reader: every cell is text.
SorvoTable makeOrdersTable(std::uint64_t seed = 1);
// makeOrdersJSON(seed) read by the JSON reader: numbers, texts and nulls.
SorvoTable makeOrdersTypedTable(std::uint64_t seed = 1);

}  // namespace sorvo_bench

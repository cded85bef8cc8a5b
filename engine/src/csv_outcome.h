#pragma once

// What a scan of delimited text produced, in plain bytes, so that the two
// scanners can be compared exactly (table equality would hide spelling
// differences behind canonical equivalence). For tests and the fuzz target.

#include <cstddef>
#include <string>
#include <vector>

#include "csv_scan.h"
#include "sorvo/error.h"

namespace SorvoCSV {

struct ScanOutcome {
  std::string error;  // the SorvoError message, or empty
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::size_t> checkpoints;
  friend bool operator==(const ScanOutcome&, const ScanOutcome&) = default;
};

// `parallel` reads in slices of `sliceBytes`; its checks run on several
// threads in no fixed order, so they are not recorded.
enum class Scanner { fast, reference, parallel };

inline ScanOutcome scanOutcome(Scanner scanner, std::string_view data, char separator, std::size_t rowLimit,
                               std::size_t sliceBytes = 1, bool* readAgain = nullptr) {
  ScanOutcome out;
  auto record = [](void* context, std::size_t position) {
    static_cast<std::vector<std::size_t>*>(context)->push_back(position);
  };
  auto ignore = [](void*, std::size_t) {};
  try {
    const std::string_view text = decodedText(data);
    const SorvoTable table =
        scanner == Scanner::fast        ? scanFast(text, separator, rowLimit, record, &out.checkpoints)
        : scanner == Scanner::reference ? scanReference(text, separator, rowLimit, record, &out.checkpoints)
                                        : scanParallel(text, separator, rowLimit, ignore, nullptr, sliceBytes, readAgain);
    out.columns = table.columns;
    for (const SorvoRow& row : table.rows) {
      auto& cells = out.rows.emplace_back();
      for (const SorvoCell& cell : row) cells.emplace_back(cell.textValue());
    }
  } catch (const SorvoError& e) {
    out.error = e.message();
  }
  return out;
}

}  // namespace SorvoCSV

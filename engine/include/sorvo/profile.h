#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sorvo/json_writer.h"
#include "sorvo/table.h"

// Statistics of one column. The four number statistics are present only
// when the column holds at least one number cell (texts that look like
// numbers do not count); values are canonical decimal texts.
struct SorvoColumnProfile {
  std::string name;
  std::vector<std::string> types;  // distinct kind names, null included, sorted
  std::int64_t missing = 0;        // null or empty text
  std::int64_t distinct = 0;       // distinct non-missing cells
  std::optional<std::string> minimum;
  std::optional<std::string> maximum;
  std::optional<std::string> mean;    // absent also when the exact sum fails
  std::optional<std::string> median;

  friend bool operator==(const SorvoColumnProfile&, const SorvoColumnProfile&) = default;
};

// The statistics record of a whole result table, never sampled.
struct SorvoProfile {
  static constexpr std::string_view coverageNote =
      "Full bounded input; not a sample. Numeric metrics use typed numbers and exclude missing values. "
      "Distinct counts exclude missing values. Means use Decimal rounding; unavailable means can indicate a "
      "precision limit.";

  std::string coverage{coverageNote};
  std::int64_t rowCount = 0;
  std::int64_t duplicateRows = 0;  // rows minus distinct rows
  std::vector<SorvoColumnProfile> columns;

  // Computes the record over every row; never throws except std::bad_alloc.
  static SorvoProfile make(const SorvoTable& table);

  // The "profile.json" form: absent statistics are left out, counts are
  // integers and statistics are strings.
  SorvoJSON::Value toJSON() const;
  // Reads that form back strictly; throws SorvoSystemError naming the
  // member that is missing or of the wrong type.
  static SorvoProfile fromJSON(std::string_view json);

  friend bool operator==(const SorvoProfile&, const SorvoProfile&) = default;
};

#include "sorvo/profile.h"

#include <simdjson.h>

#include <algorithm>
#include <utility>

#include "decimal_sort_key.h"
#include "json_decode.h"
#include "key_index.h"
#include "sorvo/error.h"
#include "sorvo/strict_decimal.h"

namespace {

// Kind names in ascending text order, indexed by SorvoCell::Kind.
constexpr std::string_view kindNames[4] = {"text", "number", "boolean", "null"};

std::optional<std::string> mean(const std::vector<Decimal>& numbers) {
  Decimal sum;
  try {
    sum = SorvoRules::exactSum(numbers);
  } catch (const SorvoError&) {
    return std::nullopt;  // the coverage note explains a missing mean
  }
  Decimal result;
  const auto count = Decimal::fromInt(static_cast<std::int64_t>(numbers.size()));
  if (Decimal::divide(sum, count, result) != Decimal::Status::ok || result.isNaN()) return std::nullopt;
  return result.toString();
}

// The numbers' order as integer keys that order exactly as the decimals do,
// each with its position in `numbers`.
struct Ranked {
  SorvoDecimalSortKey key;
  std::uint32_t at;
  friend bool operator<(const Ranked& a, const Ranked& b) { return a.key < b.key; }
};

// The two middle values (one for an odd count) by decimal order, found by
// selection rather than a full sort. Values with equal keys are equal
// decimals, so which of them is picked does not matter.
// REQUIRES: `ranked` is not empty.
std::optional<std::string> median(const std::vector<Decimal>& numbers, std::vector<Ranked>& ranked) {
  const std::size_t n = ranked.size();
  const auto upper = ranked.begin() + static_cast<std::ptrdiff_t>(n / 2);
  std::nth_element(ranked.begin(), upper, ranked.end());
  const Decimal& high = numbers[upper->at];
  if (n % 2 == 1) return high.toString();
  const Decimal& lower = numbers[std::max_element(ranked.begin(), upper)->at];
  Decimal sum;
  Decimal result;
  // The midpoint is ordinary decimal arithmetic: a sum wider than 38 digits
  // is rounded like any other, and only an overflow leaves it out.
  if (const auto s = Decimal::addRounded(lower, high, sum);
      s != Decimal::Status::ok && s != Decimal::Status::lossOfPrecision)
    return std::nullopt;
  if (Decimal::divide(sum, Decimal::fromInt(2), result) != Decimal::Status::ok || result.isNaN()) return std::nullopt;
  return result.toString();
}

// What one column collects during the single pass over the rows.
struct ColumnState {
  bool seen[4] = {false, false, false, false};
  std::int64_t missing = 0;
  std::int64_t distinct = 0;
  SorvoKeys::FirstIndex index;
  std::vector<Decimal> numbers;  // in row order
};

SorvoColumnProfile finishColumn(std::string name, ColumnState& state) {
  SorvoColumnProfile out;
  out.name = std::move(name);
  for (int k = 0; k < 4; ++k)
    if (state.seen[k]) out.types.emplace_back(kindNames[k]);
  std::sort(out.types.begin(), out.types.end());
  out.missing = state.missing;
  out.distinct = state.distinct;
  auto& numbers = state.numbers;
  if (!numbers.empty()) {
    out.mean = mean(numbers);  // sums in row order
    std::vector<Ranked> ranked;
    ranked.reserve(numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i)
      ranked.push_back({SorvoDecimalSortKey::of(numbers[i]), static_cast<std::uint32_t>(i)});
    const auto [low, high] = std::minmax_element(ranked.begin(), ranked.end());
    out.minimum = numbers[low->at].toString();
    out.maximum = numbers[high->at].toString();
    out.median = median(numbers, ranked);
  }
  return out;
}

SorvoJSON::Value strings(const std::vector<std::string>& items) {
  SorvoJSON::Array out;
  for (const auto& item : items) out.push_back(SorvoJSON::Value::string(item));
  return SorvoJSON::Value::array(std::move(out));
}

}  // namespace

SorvoProfile SorvoProfile::make(const SorvoTable& table) {
  SorvoProfile profile;
  const auto& rows = table.rows;
  const std::size_t width = table.columns.size();
  profile.rowCount = static_cast<std::int64_t>(rows.size());

  // One pass in row order (rows are separate blocks, so walking a column at
  // a time would touch every row once per column); each cell is hashed once
  // for its column's distinct set and for the row's duplicate check.
  std::vector<ColumnState> states(width);
  SorvoKeys::FirstIndex distinctRows;
  std::int64_t distinct = 0;
  // Rows go in blocks: every hash of a block is worked out and its slots
  // prefetched first, then the lookups run in row order as before, so the
  // cache misses of the large indexes overlap instead of queueing.
  constexpr std::size_t kBlock = 16;
  std::vector<std::uint64_t> hashes(kBlock * width);
  std::uint64_t rowHashes[kBlock];
  for (std::size_t start = 0; start < rows.size(); start += kBlock) {
    const std::size_t end = std::min(rows.size(), start + kBlock);
    for (std::size_t i = start; i < end; ++i) {
      const SorvoRow& row = rows[i];
      std::uint64_t* cellHashes = &hashes[(i - start) * width];
      std::uint64_t rowHash = 0;
      for (std::size_t c = 0; c < width; ++c) {
        const std::size_t h = row[c].hash();
        rowHash = SorvoKeys::combine(rowHash, h);
        cellHashes[c] = SorvoKeys::finish(h);
        states[c].index.prefetch(cellHashes[c]);
      }
      rowHashes[i - start] = SorvoKeys::finish(rowHash);
      distinctRows.prefetch(rowHashes[i - start]);
    }
    for (std::size_t i = start; i < end; ++i) {
      const auto r = static_cast<std::uint32_t>(i);
      const SorvoRow& row = rows[i];
      const std::uint64_t* cellHashes = &hashes[(i - start) * width];
      for (std::size_t c = 0; c < width; ++c) {
        const SorvoCell& cell = row[c];
        ColumnState& state = states[c];
        state.seen[static_cast<int>(cell.kind())] = true;
        if (cell.isMissing()) {
          ++state.missing;
          continue;
        }
        if (state.index.findOrInsert(cellHashes[c], r, [&](std::uint32_t stored) { return rows[stored][c] == cell; })
                .second)
          ++state.distinct;
        if (cell.isNumber()) state.numbers.push_back(*cell.numeric());
      }
      if (distinctRows.findOrInsert(rowHashes[i - start], r, [&](std::uint32_t stored) {
            return rows[stored] == row;
          }).second)
        ++distinct;
    }
  }
  profile.duplicateRows = profile.rowCount - distinct;

  profile.columns.reserve(width);
  for (std::size_t c = 0; c < width; ++c) {
    profile.columns.push_back(finishColumn(table.columns[c], states[c]));
    states[c] = ColumnState();  // release the column's set and numbers early
  }
  return profile;
}

SorvoJSON::Value SorvoProfile::toJSON() const {
  using SorvoJSON::Value;
  SorvoJSON::Array columnValues;
  columnValues.reserve(columns.size());
  for (const auto& column : columns) {
    SorvoJSON::Object members{{"name", Value::string(column.name)},
                              {"types", strings(column.types)},
                              {"missing", Value::integer(column.missing)},
                              {"distinct", Value::integer(column.distinct)}};
    const std::pair<const char*, const std::optional<std::string>*> statistics[] = {
        {"minimum", &column.minimum}, {"maximum", &column.maximum}, {"mean", &column.mean}, {"median", &column.median}};
    for (const auto& [key, value] : statistics)
      if (*value) members.emplace_back(key, Value::string(**value));
    columnValues.push_back(Value::object(std::move(members)));
  }
  return Value::object({{"coverage", Value::string(coverage)},
                        {"rowCount", Value::integer(rowCount)},
                        {"duplicateRows", Value::integer(duplicateRows)},
                        {"columns", Value::array(std::move(columnValues))}});
}

SorvoProfile SorvoProfile::fromJSON(std::string_view json) {
  using namespace SorvoJSONDecode;
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (auto error = parser.parse(json.data(), json.size()).get(root))
    throw SorvoSystemError(std::string("The data couldn’t be read because it isn’t valid JSON: ") +
                           simdjson::error_message(error) + ".");
  simdjson::dom::object o;
  if (root.get_object().get(o) != simdjson::SUCCESS)
    throw SorvoSystemError("The data couldn’t be read because the statistics are not an object.");

  SorvoProfile profile;
  profile.coverage = string(member(o, "coverage"), "coverage");
  profile.rowCount = integer(member(o, "rowCount"), "rowCount");
  profile.duplicateRows = integer(member(o, "duplicateRows"), "duplicateRows");
  simdjson::dom::array items;
  if (member(o, "columns").get_array().get(items) != simdjson::SUCCESS) fail("columns", "is not an array");
  for (element item : items) {
    const object c = asObject(item, "columns");
    SorvoColumnProfile column;
    column.name = string(member(c, "name"), "name");
    column.types = strings(member(c, "types"), "types");
    column.missing = integer(member(c, "missing"), "missing");
    column.distinct = integer(member(c, "distinct"), "distinct");
    const std::pair<const char*, std::optional<std::string>*> statistics[] = {
        {"minimum", &column.minimum}, {"maximum", &column.maximum}, {"mean", &column.mean}, {"median", &column.median}};
    for (const auto& [key, value] : statistics)
      if (auto e = optionalMember(c, key)) *value = string(*e, key);
    profile.columns.push_back(std::move(column));
  }
  return profile;
}

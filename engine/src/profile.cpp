#include "sorvo/profile.h"

#include <simdjson.h>

#include <algorithm>
#include <utility>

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

// REQUIRES: `sorted` is not empty and ascending.
std::optional<std::string> median(const std::vector<Decimal>& sorted) {
  const std::size_t n = sorted.size();
  if (n % 2 == 1) return sorted[n / 2].toString();
  Decimal sum;
  Decimal result;
  // A midpoint that needs more than 38 digits cannot be given exactly.
  if (Decimal::add(sorted[n / 2 - 1], sorted[n / 2], sum) != Decimal::Status::ok) return std::nullopt;
  if (Decimal::divide(sum, Decimal::fromInt(2), result) != Decimal::Status::ok || result.isNaN()) return std::nullopt;
  return result.toString();
}

SorvoColumnProfile profileColumn(const SorvoTable& table, std::size_t c, std::vector<std::uint64_t>& rowHashes) {
  const auto& rows = table.rows;
  SorvoColumnProfile out;
  out.name = table.columns[c];

  bool seen[4] = {false, false, false, false};
  std::vector<Decimal> numbers;
  SorvoKeys::FirstIndex distinct(rows.size());
  for (std::uint32_t i = 0; i < rows.size(); ++i) {
    const SorvoCell& cell = rows[i][c];
    const std::size_t h = cell.hash();
    rowHashes[i] = SorvoKeys::combine(rowHashes[i], h);
    seen[static_cast<int>(cell.kind())] = true;
    if (cell.isMissing()) {
      ++out.missing;
      continue;
    }
    if (distinct.findOrInsert(SorvoKeys::finish(h), i, [&](std::uint32_t stored) { return rows[stored][c] == cell; })
            .second)
      ++out.distinct;
    if (auto value = cell.numeric()) numbers.push_back(*value);
  }

  for (int k = 0; k < 4; ++k)
    if (seen[k]) out.types.emplace_back(kindNames[k]);
  std::sort(out.types.begin(), out.types.end());

  if (!numbers.empty()) {
    out.mean = mean(numbers);  // sums in row order, before sorting
    std::sort(numbers.begin(), numbers.end());
    out.minimum = numbers.front().toString();
    out.maximum = numbers.back().toString();
    out.median = median(numbers);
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
  profile.rowCount = static_cast<std::int64_t>(rows.size());

  // Each column pass also folds its cell hashes into the row hashes, so the
  // duplicate count needs no second hashing pass.
  std::vector<std::uint64_t> rowHashes(rows.size(), 0);
  profile.columns.reserve(table.columns.size());
  for (std::size_t c = 0; c < table.columns.size(); ++c) profile.columns.push_back(profileColumn(table, c, rowHashes));

  SorvoKeys::FirstIndex distinctRows(rows.size());
  std::int64_t distinct = 0;
  for (std::uint32_t i = 0; i < rows.size(); ++i)
    if (distinctRows.findOrInsert(SorvoKeys::finish(rowHashes[i]), i, [&](std::uint32_t stored) {
          return rows[stored] == rows[i];
        }).second)
      ++distinct;
  profile.duplicateRows = profile.rowCount - distinct;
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

// Rules that compare rows by key cells: deduplicate and aggregate. Keys are
// compared cell by cell with cell equality (kind and value, numbers by
// decimal value, texts by canonical equivalence) and hashed with the cells'
// own hashes, so equal keys always meet.

#include <cstdint>
#include <optional>
#include <vector>

#include "key_index.h"
#include "key_sample.h"
#include "row_blocks.h"
#include "rule_operations.h"
#include "sorvo/error.h"
#include "sorvo/strict_decimal.h"
#include "sorvo/text.h"

namespace SorvoRuleOps {

namespace {

using Columns = std::vector<WorkTable::Column>;

Columns keyColumns(const WorkTable& table, const std::vector<std::size_t>& keys) {
  Columns out;
  out.reserve(keys.size());
  for (std::size_t k : keys) out.push_back(table.column(k));
  return out;
}

std::uint64_t keyHash(const Columns& keys, std::size_t row) {
  std::uint64_t h = 0;
  for (const auto& key : keys) h = SorvoKeys::combine(h, key[row].hash());
  return SorvoKeys::finish(h);
}

bool sameKey(const Columns& keys, std::size_t a, std::size_t b) {
  for (const auto& key : keys)
    if (!(key[a] == key[b])) return false;
  return true;
}

}  // namespace

void deduplicate(WorkTable& table, const SorvoRule& rule) {
  std::vector<std::size_t> keys;
  if (rule.columns.empty()) {
    for (std::size_t i = 0; i < table.columns.size(); ++i) keys.push_back(i);
  } else {
    // A name may repeat; it simply compares the same cell twice.
    for (const auto& name : rule.columns) keys.push_back(column(table.columns, name));
  }

  const Columns cells = keyColumns(table, keys);
  const auto rowCount = static_cast<std::uint32_t>(table.rowCount());
  Columns hashed;
  for (const std::size_t k :
       SorvoKeySample::hashedKeys(cells.size(), rowCount, [&](std::size_t k, std::size_t row) { return cells[k][row].hash(); }))
    hashed.push_back(cells[k]);
  std::vector<std::uint64_t> hashes(rowCount);
  SorvoRowBlocks::forEach(rowCount, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) hashes[i] = keyHash(hashed, i);
  });

  // Slots are fetched some rows ahead, so the misses of a large index overlap.
  constexpr std::uint32_t kAhead = 16;
  SorvoKeys::FirstIndex seen;
  seen.reserve(rowCount);
  std::vector<bool> first(rowCount, false);
  for (std::uint32_t i = 0; i < rowCount; ++i) {
    if (i + kAhead < rowCount) seen.prefetch(hashes[i + kAhead]);
    first[i] = seen.findOrInsert(hashes[i], i, [&](std::uint32_t stored) {
                     return sameKey(cells, stored, i);
                   }).second;
  }
  table.keepRows([&](std::size_t i) { return first[i]; });
}

SorvoTable aggregate(const WorkTable& table, const SorvoRule& rule) {
  std::vector<std::size_t> keys;
  for (const auto& name : rule.groupBy) keys.push_back(column(table.columns, name));

  bool valid = !rule.output.empty() && rule.output.size() <= nameByteLimit;
  for (std::size_t i = 0; valid && i < rule.groupBy.size(); ++i) {
    if (SorvoText::equal(rule.groupBy[i], rule.output)) valid = false;
    for (std::size_t j = i + 1; valid && j < rule.groupBy.size(); ++j)
      if (SorvoText::equal(rule.groupBy[i], rule.groupBy[j])) valid = false;
  }
  if (!valid) throw SorvoError("Choose unique group columns and a new metric name.");

  const SorvoAggregate measure = rule.aggregate;
  const std::size_t measured = measure == SorvoAggregate::count ? 0 : column(table.columns, rule.column);

  struct Group {
    std::uint32_t firstRow = 0;
    std::int64_t rows = 0;
    bool nonNumber = false;
    std::vector<Decimal> numbers;  // sum and average, in row order
    std::optional<Decimal> extreme;  // minimum and maximum
  };
  std::vector<Group> groups;
  const Columns keyCells = keyColumns(table, keys);
  const WorkTable::Column measuredCells =
      measure == SorvoAggregate::count ? WorkTable::Column() : table.column(measured);
  const auto rowCount = static_cast<std::uint32_t>(table.rowCount());
  // Without group columns every row, and even an empty table, forms one group.
  if (keys.empty()) groups.emplace_back();

  // The key hashes in blocks on the work pool; the groups then form in row
  // order, so the first row of each and every sum stay as one pass makes them.
  std::vector<std::uint64_t> hashes(keys.empty() ? 0 : rowCount);
  if (!keys.empty()) {
    SorvoRowBlocks::forEach(rowCount, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) hashes[i] = keyHash(keyCells, i);
    });
  }

  SorvoKeys::FirstIndex index;
  for (std::uint32_t i = 0; i < rowCount; ++i) {
    std::uint32_t at = 0;
    if (!keys.empty()) {
      const auto found = index.findOrInsert(hashes[i], static_cast<std::uint32_t>(groups.size()),
                                            [&](std::uint32_t g) { return sameKey(keyCells, groups[g].firstRow, i); });
      at = found.first;
      if (found.second) groups.push_back(Group{i, 0, false, {}, std::nullopt});
    }
    Group& group = groups[at];
    ++group.rows;
    if (measure == SorvoAggregate::count || group.nonNumber) continue;
    const SorvoCell& cell = measuredCells[i];
    if (cell.isMissing()) continue;
    const auto value = cell.numeric();
    if (!value) {
      group.nonNumber = true;
      continue;
    }
    switch (measure) {
      case SorvoAggregate::sum:
      case SorvoAggregate::average: group.numbers.push_back(*value); break;
      case SorvoAggregate::minimum:
        if (!group.extreme || *value < *group.extreme) group.extreme = *value;
        break;
      case SorvoAggregate::maximum:
        if (!group.extreme || *group.extreme < *value) group.extreme = *value;
        break;
      case SorvoAggregate::count: break;
    }
  }

  // Metrics are settled group by group in output order, so the first group
  // that fails decides the message.
  std::vector<SorvoRow> out;
  out.reserve(groups.size());
  for (const Group& group : groups) {
    SorvoCell metric;
    if (measure == SorvoAggregate::count) {
      metric = SorvoCell::number(Decimal::fromInt(group.rows));
    } else {
      if (group.nonNumber) throw SorvoError("Convert ‘" + rule.column + "’ to numbers before aggregating.");
      if (measure == SorvoAggregate::minimum || measure == SorvoAggregate::maximum) {
        if (group.extreme) metric = SorvoCell::number(*group.extreme);
      } else if (!group.numbers.empty()) {
        const Decimal sum = SorvoRules::exactSum(group.numbers);
        if (measure == SorvoAggregate::sum) {
          metric = SorvoCell::number(sum);
        } else {
          Decimal average;
          const auto count = Decimal::fromInt(static_cast<std::int64_t>(group.numbers.size()));
          // A quotient the decimal cannot hold is refused like a sum that
          // exceeds it, never written as a rounded or invalid number.
          if (Decimal::divide(sum, count, average) != Decimal::Status::ok || average.isNaN())
            throw SorvoError(std::string(precisionMessage));
          metric = SorvoCell::number(average);
        }
      }
    }
    SorvoRow row;
    row.reserve(keys.size() + 1);
    for (const auto& key : keyCells) row.push_back(key[group.firstRow]);
    row.push_back(std::move(metric));
    out.push_back(std::move(row));
  }

  std::vector<std::string> columns = rule.groupBy;
  columns.push_back(rule.output);
  return SorvoTable(std::move(columns), std::move(out));
}

}  // namespace SorvoRuleOps

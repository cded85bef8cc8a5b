#pragma once

// Seeded random tables and rule lists for tests that check two ways of
// getting one answer against each other. Cells are drawn from small pools so
// that duplicates, canonically equal spellings (é as one or two scalars),
// padded texts, numbers in several spellings, booleans, nulls and empty
// texts all meet; rule lists mix all eight operations, sometimes naming a
// column that is not there or a threshold that is not a number.

#include <cstdint>
#include <string>
#include <vector>

#include "sorvo/cell.h"
#include "sorvo/decimal.h"
#include "sorvo/rule.h"
#include "sorvo/table.h"

namespace rules_random {

struct Random {
  std::uint64_t state;
  std::uint64_t next() {  // splitmix64
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  bool chance(std::size_t percent) { return below(100) < percent; }
  template <typename T>
  const T& pick(const std::vector<T>& items) {
    return items[below(items.size())];
  }
};

inline const std::vector<std::string>& texts() {
  static const std::vector<std::string> pool = {
      "Oslo", " Oslo ", "Oslo\t", "caf\xC3\xA9", "cafe\xCC\x81", "", "12", " 12 ", "3.50", "3.5", "-7", "1e3",
      "1,5", "true", "A much longer text that will not fit inline", "A much longer text that will not fit inline ",
      "\xC3\x85ngstr\xC3\xB6m units in a long sentence", "A\xCC\x8Angstro\xCC\x88m units in a long sentence",
      "zeta", "Zeta", "\xE2\x80\x83spaced\xE2\x80\x83", "0", "0.0", "100"};
  return pool;
}

inline const std::vector<std::string>& numbers() {
  static const std::vector<std::string> pool = {"0", "1.5", "1.50", "-2", "12", "3.5", "100", "-0.25",
                                                "99999999999999999999999999", "0.000001", "7"};
  return pool;
}

inline SorvoCell cell(Random& r, int columnStyle) {
  // Some columns hold only texts or only numbers, so typed rules often pass.
  const std::size_t roll = r.below(100);
  if (columnStyle == 0 || (columnStyle == 2 && roll < 70)) {
    if (roll % 17 == 0) return SorvoCell::null();
    return SorvoCell::text(r.pick(texts()));
  }
  if (columnStyle == 1 || roll < 85) {
    if (roll % 13 == 0) return SorvoCell::null();
    return SorvoCell::number(*Decimal::parse(r.pick(numbers())));
  }
  if (roll < 95) return SorvoCell::boolean(roll % 2 == 0);
  return SorvoCell::null();
}

inline SorvoTable table(Random& r) {
  const std::size_t width = 1 + r.below(5);
  const std::size_t height = r.below(60);
  std::vector<std::string> names;
  std::vector<int> styles;
  for (std::size_t c = 0; c < width; ++c) {
    names.push_back("c" + std::to_string(c));
    styles.push_back(static_cast<int>(r.below(3)));
  }
  std::vector<SorvoRow> rows(height);
  for (auto& row : rows)
    for (std::size_t c = 0; c < width; ++c) row.push_back(cell(r, styles[c]));
  return SorvoTable(std::move(names), std::move(rows));
}

// One of the current column names, now and then one that is not there.
inline std::string columnName(Random& r, const std::vector<std::string>& names) {
  if (names.empty() || r.chance(4)) return "missing";
  return r.pick(names);
}

// Rule lists that follow the columns as selects, renames and aggregates
// change them, so that most lists run to the end or fail late.
inline std::vector<SorvoRule> rules(Random& r, std::vector<std::string> names) {
  using Op = SorvoOperation;
  std::vector<SorvoRule> out;
  const std::size_t count = 1 + r.below(6);
  for (std::size_t i = 0; i < count; ++i) {
    SorvoRule rule;
    rule.operation = static_cast<Op>(r.below(8));
    rule.column = columnName(r, names);
    rule.comparison = static_cast<SorvoComparison>(r.below(7));
    rule.aggregate = static_cast<SorvoAggregate>(r.below(5));
    rule.ascending = r.chance(50);
    const std::vector<std::string> values = {"Oslo", "12", "3.5", "caf\xC3\xA9", "", "0", "abc", "true"};
    rule.value = r.pick(values);
    switch (rule.operation) {
      case Op::select: {
        // A random subset in random order; now and then a repeat or a miss.
        std::vector<std::string> pool = names;
        for (std::size_t k = pool.size(); k > 1; --k) std::swap(pool[k - 1], pool[r.below(k)]);
        pool.resize(1 + r.below(pool.size()));
        if (r.chance(5)) pool.push_back(columnName(r, names));
        rule.columns = pool;
        names = pool;
        break;
      }
      case Op::deduplicate:
        for (std::size_t k = r.below(3); k > 0; --k) rule.columns.push_back(columnName(r, names));
        break;
      case Op::aggregate:
        for (std::size_t k = r.below(3); k > 0; --k) rule.groupBy.push_back(columnName(r, names));
        rule.output = r.chance(95) ? "metric" + std::to_string(i) : rule.column;
        names = rule.groupBy;
        names.push_back(rule.output);
        break;
      case Op::rename:
        rule.output = r.chance(95) ? "renamed" + std::to_string(i) : rule.column;
        for (auto& name : names)
          if (name == rule.column) name = rule.output;
        break;
      default: break;
    }
    out.push_back(std::move(rule));
  }
  return out;
}

}  // namespace rules_random

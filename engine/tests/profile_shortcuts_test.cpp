// The statistics take shortcuts that must never change an answer: a running
// 128-bit sum instead of folding decimals, a memo of text hashes, cells
// skipped because their bytes were counted, and a duplicate-row index keyed
// by a sample-chosen subset of columns. Each is checked here against the
// plain rule on generated inputs.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "decimal_running_sum.h"
#include "sorvo/error.h"
#include "sorvo/profile.h"
#include "sorvo/strict_decimal.h"
#include "sorvo/text.h"
#include "text_hash_memo.h"

namespace {

Decimal D(const std::string& text) { return *Decimal::parse(text); }

std::optional<Decimal> foldSum(const std::vector<Decimal>& values) {
  try {
    return SorvoRules::exactSum(values);
  } catch (const SorvoError&) {
    return std::nullopt;
  }
}

std::string text(const std::optional<Decimal>& d) { return d ? d->toString() : "none"; }

TEST(ProfileShortcuts, RunningSumEqualsTheFold) {
  // Fixed lists at the edges, then random lists of mixed scales.
  std::vector<std::vector<Decimal>> lists = {
      {},
      {D("0")},
      {D("1.5"), D("-1.5")},
      {D("0.01"), D("100"), D("-0.001")},
      {D("99999999999999999999999999999999999"), D("1")},        // 35 digits: fits
      {D("9999999999999999999999999999999999999"), D("1")},      // 37 digits: the fold decides
      {D("99999999999999999999999999999999999999"), D("1")},     // 38 nines plus one: fails
      {D("1e30"), D("1"), D("1e-30")},                           // needs 61 digits: fails
      {D("1e60"), D("1e60")},                                    // beyond the running exponents
      {D("123456789012345678901234567890"), D("1")},             // a mantissa beyond 64 bits
      {D("1e127"), D("9e127")},                                  // near the exponent limit
      {D("18446744073709551615"), D("18446744073709551615"), D("-1")},
      {D("5"), D("-5"), D("0.000000000000000000000000000000001")},
  };
  std::mt19937_64 random(5);
  for (int n = 0; n < 300; ++n) {
    std::vector<Decimal> list;
    const int count = static_cast<int>(random() % 40);
    const int spread = 1 + static_cast<int>(random() % 30);
    for (int i = 0; i < count; ++i) {
      const auto mantissa = static_cast<SorvoUInt128>(random() % 1'000'000'000'000ull) * (random() % 3 == 0 ? 1'000'000 : 1);
      const int exponent = static_cast<int>(random() % static_cast<unsigned>(spread)) - spread / 2;
      if (auto d = Decimal::fromParts(random() % 2 == 0, mantissa, exponent)) list.push_back(*d);
    }
    lists.push_back(list);
  }
  for (std::size_t i = 0; i < lists.size(); ++i) {
    SCOPED_TRACE("list " + std::to_string(i));
    SorvoDecimalRunningSum sum;
    for (const Decimal& d : lists[i]) sum.add(d);
    // Where the shortcut keeps a value it must be the fold's; where it gives
    // up, the caller folds.
    if (const auto value = sum.value()) {
      EXPECT_EQ(text(value), text(foldSum(lists[i])));
    }
  }
  // The shortcut must actually hold for everyday columns.
  SorvoDecimalRunningSum prices;
  for (int i = 0; i < 1000; ++i) prices.add(D(std::to_string(i) + "." + std::to_string(i % 100)));
  EXPECT_TRUE(prices.value().has_value());
}

TEST(ProfileShortcuts, TextHashMemoGivesTheCellHash) {
  // More distinct texts than memo slots, recurring, so entries are replaced
  // and found again; equal hashes of different bytes must not be confused.
  std::vector<std::string> texts;
  for (int i = 0; i < 300; ++i) texts.push_back("Caf\xC3\xA9 n\xC2\xB0" + std::to_string(i));
  texts.push_back("cafe\xCC\x81 au lait, in decomposed form");
  texts.push_back("caf\xC3\xA9 au lait, in decomposed form");
  texts.push_back("\xE2\x84\xAA");  // KELVIN SIGN
  std::vector<SorvoCell> cells;
  std::mt19937_64 random(3);
  for (int i = 0; i < 5000; ++i) cells.push_back(SorvoCell::text(texts[random() % texts.size()]));
  SorvoTextHashMemo memo;
  for (const SorvoCell& cell : cells) ASSERT_EQ(memo.hash(cell), cell.hash()) << cell.textValue();
}

// The statistics by the plain rule: canonical keys for distinct cells and
// rows, sorted decimals for the number statistics.
std::string canonical(const SorvoCell& cell) {
  return std::string(cell.kindText()) + ":" + (cell.isText() ? SorvoText::nfc(cell.textValue()) : cell.display());
}

TEST(ProfileShortcuts, LargeTablesMatchThePlainRule) {
  const std::vector<std::string> pool = {"North", "South", "Z\xC3\xBCrich", "Zu\xCC\x88rich", "K", "\xE2\x84\xAA",
                                         "A longer note kept on the heap, fairly common",
                                         "A longer note kept on the heap, fairly common ", "", " ",
                                         // A long text in composed and decomposed form: equal cells
                                         // with different bytes.
                                         "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e, keep cool",
                                         "Cre\xCC\x80me bru\xCC\x82le\xCC\x81" "e, keep cool"};
  std::mt19937_64 random(9);
  const std::size_t rowCount = 12'000;
  std::vector<SorvoRow> rows;
  for (std::size_t r = 0; r < rowCount; ++r) {
    // Over one stretch seven rows repeat whole, the id with them.
    const bool repeat = r >= 6000 && r < 6600;
    const std::uint64_t draw = repeat ? r % 7 : random();
    SorvoRow row;
    row.push_back(SorvoCell::text(std::to_string(repeat ? 6000 + r % 7 : r)));
    row.push_back(SorvoCell::text(pool[draw % pool.size()]));
    // Values beyond the byte memory of a column, some of them numbers.
    const auto v = static_cast<std::int64_t>(draw % 3000);
    row.push_back(v % 11 == 0 ? SorvoCell::null() : SorvoCell::number(Decimal::fromInt(v)));
    row.push_back(SorvoCell::text("2024-" + std::to_string(draw % 900) + " with a long suffix"));
    // Negatives among them, and some too wide for an inline mantissa.
    const SorvoUInt128 wide = static_cast<SorvoUInt128>(draw % 100000) * 1'000'000'000'000'000'000ull * 7 + 1;
    row.push_back(draw % 13 == 0   ? SorvoCell::boolean(draw % 2 == 0)
                  : draw % 17 == 0 ? SorvoCell::number(*Decimal::fromParts(draw % 2 == 0, wide, -5))
                                   : SorvoCell::number(*Decimal::fromParts(draw % 5 == 0, draw % 100000, -2)));
    // Compact numbers of up to 19 digits, then, late in the column, one of
    // 20 digits, which needs the wide form of every number before it.
    const std::uint64_t late = r == 9000 ? 12'345'678'901'234'567'890ull : draw % 9'999'999'999'999'999'999ull;
    row.push_back(SorvoCell::number(*Decimal::fromParts(draw % 3 == 0, late, -static_cast<int>(draw % 7))));
    rows.push_back(std::move(row));
  }
  const SorvoTable table({"id", "word", "number", "stamp", "mixed", "late"}, rows);
  const SorvoProfile profile = SorvoProfile::make(table);

  std::set<std::string> rowKeys;
  for (const auto& row : table.rows) {
    std::string key;
    for (const auto& cell : row) key += canonical(cell) + '\x1F';
    rowKeys.insert(key);
  }
  EXPECT_EQ(profile.duplicateRows, static_cast<std::int64_t>(rowCount - rowKeys.size()));
  EXPECT_GT(profile.duplicateRows, 500);
  ASSERT_EQ(profile.columns.size(), table.columns.size());
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    SCOPED_TRACE(table.columns[c]);
    std::set<std::string> distinct, kinds;
    std::int64_t missing = 0;
    std::vector<Decimal> numbers;
    for (const auto& row : table.rows) {
      const SorvoCell& cell = row[c];
      kinds.insert(std::string(cell.kindText()));
      if (cell.isMissing()) {
        ++missing;
        continue;
      }
      distinct.insert(canonical(cell));
      if (auto d = cell.numeric()) numbers.push_back(*d);
    }
    const SorvoColumnProfile& got = profile.columns[c];
    EXPECT_EQ(got.types, std::vector<std::string>(kinds.begin(), kinds.end()));
    EXPECT_EQ(got.missing, missing);
    EXPECT_EQ(got.distinct, static_cast<std::int64_t>(distinct.size()));
    if (numbers.empty()) {
      EXPECT_FALSE(got.minimum || got.maximum || got.mean || got.median);
      continue;
    }
    std::vector<Decimal> sorted = numbers;
    std::sort(sorted.begin(), sorted.end(), [](const Decimal& a, const Decimal& b) { return a < b; });
    EXPECT_EQ(got.minimum, sorted.front().toString());
    EXPECT_EQ(got.maximum, sorted.back().toString());
    Decimal mean;
    ASSERT_EQ(Decimal::divide(SorvoRules::exactSum(numbers), Decimal::fromInt(static_cast<std::int64_t>(numbers.size())),
                              mean),
              Decimal::Status::ok);
    EXPECT_EQ(got.mean, mean.toString());
    const std::size_t n = sorted.size();
    Decimal median = sorted[n / 2];
    if (n % 2 == 0) {
      Decimal sum;
      Decimal::addRounded(sorted[n / 2 - 1], sorted[n / 2], sum);
      Decimal::divide(sum, Decimal::fromInt(2), median);
    }
    EXPECT_EQ(got.median, median.toString());
  }
}

}  // namespace

#include "sorvo/profile.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <utility>

#include "cell_bits.h"
#include "decimal_running_sum.h"
#include "decimal_sort_key.h"
#include "json_decode.h"
#include "key_index.h"
#include "key_sample.h"
#include "sorvo/error.h"
#include "sorvo/text.h"
#include "text_hash.h"
#include "text_hash_memo.h"
#include "work_pool.h"

namespace {

// Kind names in ascending text order, indexed by SorvoCell::Kind.
constexpr std::string_view kindNames[4] = {"text", "number", "boolean", "null"};

// The mean of `count` numbers whose exact sum is `sum`; none when the sum
// failed or the quotient does not fit.
std::optional<std::string> mean(const std::optional<Decimal>& sum, std::size_t count) {
  if (!sum) return std::nullopt;  // the coverage note explains a missing mean
  Decimal result;
  if (Decimal::divide(*sum, Decimal::fromInt(static_cast<std::int64_t>(count)), result) != Decimal::Status::ok ||
      result.isNaN())
    return std::nullopt;
  return result.toString();
}

// A number's order as integers that order exactly as the decimals do (the
// decimal sort key, packed into 24 bytes), with the row that holds it.
struct Ranked {
  std::uint64_t high;
  std::uint64_t low;
  std::uint32_t rank;
  std::uint32_t row;

  static Ranked of(const Decimal& value, std::uint32_t row) { return of(SorvoDecimalSortKey::of(value), row); }
  static Ranked ofCompact(const SorvoCellBits::CompactNumber& parts, std::uint32_t row) {
    return of(SorvoDecimalSortKey::ofCompact(parts.negative, parts.mantissa, parts.exponent), row);
  }
  static Ranked of(const SorvoDecimalSortKey& key, std::uint32_t row) {
    return {static_cast<std::uint64_t>(key.digits >> 64), static_cast<std::uint64_t>(key.digits), key.rank, row};
  }
  friend bool operator<(const Ranked& a, const Ranked& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    if (a.high != b.high) return a.high < b.high;
    return a.low < b.low;
  }
};

// A ranked number in 16 bytes, for a column whose numbers are all compact
// decimals of at most 19 digits (nearly every column): a third less memory
// for the list the median is selected from.
struct NarrowRanked {
  std::uint64_t digits;
  std::uint32_t rank;
  std::uint32_t row;

  static bool ofCompact(const SorvoCellBits::CompactNumber& parts, std::uint32_t row, NarrowRanked& out) {
    out.row = row;
    return SorvoDecimalSortKey::narrowOfCompact(parts.negative, parts.mantissa, parts.exponent, out.rank, out.digits);
  }
  friend bool operator<(const NarrowRanked& a, const NarrowRanked& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    return a.digits < b.digits;
  }
};

// The decimal of a ranked number, read back from its cell.
Decimal numberAt(const SorvoTable& table, std::size_t column, std::uint32_t row) {
  return *table.rows[row][column].numeric();
}

// The two middle values (one for an odd count) by decimal order, found by
// selection rather than a full sort. Values with equal keys are equal
// decimals, so which of them is picked does not matter.
// REQUIRES: `ranked` is not empty.
template <typename Rank>
std::optional<std::string> median(const SorvoTable& table, std::size_t column, std::vector<Rank>& ranked) {
  const std::size_t n = ranked.size();
  const auto upper = ranked.begin() + static_cast<std::ptrdiff_t>(n / 2);
  std::nth_element(ranked.begin(), upper, ranked.end());
  const Decimal high = numberAt(table, column, upper->row);
  if (n % 2 == 1) return high.toString();
  const Decimal lower = numberAt(table, column, std::max_element(ranked.begin(), upper)->row);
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

// The bytes of a few cells a column has already counted, one per slot. A
// cell with the same bytes equals one of them (SorvoCellBits::same), so it
// is neither new nor worth hashing. Zeroed slots never match a cell that is
// looked up: sixteen zero bytes are the empty text, which is missing.
class CountedBytes {
 public:
  bool contains(const SorvoCellBits::Bits& bits) const { return slots_[slot(bits)] == bits; }
  void remember(const SorvoCellBits::Bits& bits) { slots_[slot(bits)] = bits; }

 private:
  static constexpr int kSlotBits = 9;  // 8 KB: enough for dates, ratings, quantities
  static std::size_t slot(const SorvoCellBits::Bits& bits) {
    return static_cast<std::size_t>(((bits.words[0] * 0x9E3779B97F4A7C15ull) ^ (bits.words[1] * 0xC2B2AE3D27D4EB4Full)) >>
                                    (64 - kSlotBits));
  }
  std::array<SorvoCellBits::Bits, std::size_t{1} << kSlotBits> slots_{};
};

// The texts of a few heap text cells a column has already counted, found by
// their exact bytes: a long text that recurs (a note, a comment) is stored
// apart in every row, so its cell's bytes differ each time, yet the same
// text bytes make an equal cell, which is neither new nor worth the
// canonical hash. A column where texts hardly recur stops asking after a
// while, so mostly distinct texts (time stamps) pay for nothing but that.
class CountedTexts {
 public:
  bool active() const { return tries_ < kTrial || hits_ * 4 >= tries_; }
  // The plain byte hash a later remember() of the same text takes.
  static std::uint64_t key(std::string_view text) { return SorvoTextHash::hashBytes(text); }
  bool contains(std::string_view text, std::uint64_t key) {
    ++tries_;
    const Entry& entry = entries_[key % kEntries];
    const bool hit = entry.data != nullptr && entry.key == key && entry.size == text.size() &&
                     std::memcmp(entry.data, text.data(), text.size()) == 0;
    hits_ += hit;
    return hit;
  }
  // REQUIRES: the cell holding `text` outlives this object.
  void remember(std::string_view text, std::uint64_t key) { entries_[key % kEntries] = {text.data(), text.size(), key}; }

 private:
  static constexpr std::size_t kEntries = 256;
  static constexpr std::uint64_t kTrial = 1024;  // tries before the hit rate counts
  struct Entry {
    const char* data = nullptr;
    std::size_t size = 0;
    std::uint64_t key = 0;
  };
  std::array<Entry, kEntries> entries_{};
  std::uint64_t tries_ = 0;
  std::uint64_t hits_ = 0;
};

// What one column collects during the single pass over the rows.
struct ColumnState {
  bool seen[4] = {false, false, false, false};
  std::int64_t missing = 0;
  SorvoKeys::FirstIndex index;  // distinct cell → its place in `firstRows`
  // The first row of each distinct cell, in first-seen order. The index
  // compares with a stored cell only on a 32-bit tag match, which in a
  // column of mostly distinct cells is rare, and a column of few distinct
  // cells keeps their rows in the cache, so the rows are read back instead
  // of keeping a copy of every distinct cell's bytes.
  std::vector<std::uint32_t> firstRows;
  SorvoDecimalRunningSum sum;  // of the numbers in row order
  // One per number, in row order until finished: narrow ones until a number
  // needs the wide form, and then all of them wide.
  std::vector<NarrowRanked> narrow;
  std::vector<Ranked> ranked;
  bool wide = false;
  SorvoTextHashMemo texts;     // hashes of recurring texts that are not plain ASCII
  CountedBytes counted;        // bytes of some cells already counted
  CountedTexts countedTexts;   // texts of some heap text cells already counted
};

// A cell's hash, through the column's memo for texts that are not plain
// ASCII (the only ones whose hash needs their NFC form).
std::size_t hashOf(const SorvoCell& cell, SorvoTextHashMemo& texts) {
  if (cell.isText() && !SorvoCellBits::decided(SorvoCellBits::of(cell)) && !SorvoText::isASCII(cell.textValue()))
    return texts.hash(cell);
  return cell.hash();
}

// The exact sum of a column's numbers in row order, as SorvoRules::exactSum
// gives it (none where it fails): the running sum, or else the fold itself.
template <typename Rank>
std::optional<Decimal> exactSum(const SorvoTable& table, std::size_t column, const ColumnState& state,
                                const std::vector<Rank>& ranked) {
  if (auto sum = state.sum.value()) return sum;
  Decimal sum;
  for (const Rank& number : ranked)
    if (Decimal::add(sum, numberAt(table, column, number.row), sum) != Decimal::Status::ok) return std::nullopt;
  return sum;
}

// The mean, minimum, maximum and median of a column's ranked numbers.
template <typename Rank>
void numberStatistics(const SorvoTable& table, std::size_t column, const ColumnState& state,
                      std::vector<Rank>& ranked, SorvoColumnProfile& out) {
  if (ranked.empty()) return;
  out.mean = mean(exactSum(table, column, state, ranked), ranked.size());
  const auto [low, high] = std::minmax_element(ranked.begin(), ranked.end());
  out.minimum = numberAt(table, column, low->row).toString();
  out.maximum = numberAt(table, column, high->row).toString();
  out.median = median(table, column, ranked);
}

// Moves a column's numbers to the wide form, once one of them needs it.
void widen(const std::vector<SorvoRow>& rows, std::size_t c, ColumnState& state) {
  state.wide = true;
  state.ranked.reserve(rows.size());
  for (const NarrowRanked& number : state.narrow)
    state.ranked.push_back(Ranked::of(*rows[number.row][c].numeric(), number.row));
  std::vector<NarrowRanked>().swap(state.narrow);
}

SorvoColumnProfile finishColumn(const SorvoTable& table, std::size_t column, ColumnState& state) {
  SorvoColumnProfile out;
  out.name = table.columns[column];
  for (int k = 0; k < 4; ++k)
    if (state.seen[k]) out.types.emplace_back(kindNames[k]);
  std::sort(out.types.begin(), out.types.end());
  out.missing = state.missing;
  out.distinct = static_cast<std::int64_t>(state.firstRows.size());
  if (state.wide)
    numberStatistics(table, column, state, state.ranked, out);
  else
    numberStatistics(table, column, state, state.narrow, out);
  return out;
}

SorvoJSON::Value strings(const std::vector<std::string>& items) {
  SorvoJSON::Array out;
  for (const auto& item : items) out.push_back(SorvoJSON::Value::string(item));
  return SorvoJSON::Value::array(std::move(out));
}

// Counts the distinct rows: whole rows are compared in an index keyed by
// the hash of the columns in `keys`. Rows go in blocks: every hash of a
// block is worked out and its slot prefetched first, then the lookups run in
// row order, so the cache misses of the large index overlap.
// `distinctRows` is empty and sized for every row.
std::int64_t distinctRowCount(const std::vector<SorvoRow>& rows, const std::vector<std::size_t>& keys,
                              SorvoKeys::FirstIndex& distinctRows) {
  std::vector<SorvoTextHashMemo> texts(keys.size());
  std::int64_t distinct = 0;
  constexpr std::size_t kBlock = 16;
  std::uint64_t rowHashes[kBlock];
  for (std::size_t start = 0; start < rows.size(); start += kBlock) {
    const std::size_t end = std::min(rows.size(), start + kBlock);
    for (std::size_t i = start; i < end; ++i) {
      std::uint64_t rowHash = 0;
      for (std::size_t k = 0; k < keys.size(); ++k) rowHash = SorvoKeys::combine(rowHash, hashOf(rows[i][keys[k]], texts[k]));
      rowHashes[i - start] = SorvoKeys::finish(rowHash);
      distinctRows.prefetch(rowHashes[i - start]);
    }
    for (std::size_t i = start; i < end; ++i) {
      const SorvoRow& row = rows[i];
      if (distinctRows.findOrInsert(rowHashes[i - start], static_cast<std::uint32_t>(i), [&](std::uint32_t stored) {
            const SorvoRow& other = rows[stored];
            return std::equal(other.begin(), other.end(), row.begin(), row.end(), SorvoCellBits::equal);
          }).second)
        ++distinct;
    }
  }
  return distinct;
}

// One column's kinds, missing and distinct cells and numbers, in one pass in
// row order. Rows go in blocks as above; a cell with the same bytes as one
// the column has counted needs neither hash nor lookup.
void scanColumn(const std::vector<SorvoRow>& rows, std::size_t c, ColumnState& state) {
  constexpr std::size_t kBlock = 16;
  constexpr std::uint64_t kNoLookup = 0;  // a finished hash is never zero here, see below
  // The CountedTexts key of each looked-up text that the column's memory of
  // texts should learn; kNoTextKey for every other cell (a key that is
  // really zero is just not learnt).
  constexpr std::uint64_t kNoTextKey = 0;
  std::uint64_t hashes[kBlock];
  std::uint64_t textKeys[kBlock];
  for (std::size_t start = 0; start < rows.size(); start += kBlock) {
    const std::size_t end = std::min(rows.size(), start + kBlock);
    for (std::size_t i = start; i < end; ++i) {
      const auto r = static_cast<std::uint32_t>(i);
      const SorvoCell& cell = rows[i][c];
      state.seen[static_cast<int>(cell.kind())] = true;
      hashes[i - start] = kNoLookup;
      textKeys[i - start] = kNoTextKey;
      const bool missing = cell.isMissing();
      state.missing += missing;
      bool known = !missing && state.counted.contains(SorvoCellBits::of(cell));
      if (!known && !missing && cell.isText() && !SorvoCellBits::decided(SorvoCellBits::of(cell)) &&
          state.countedTexts.active()) {
        const std::string_view text = cell.textValue();
        const std::uint64_t key = CountedTexts::key(text);
        known = state.countedTexts.contains(text, key);
        if (!known) textKeys[i - start] = key;
      }
      if (!missing && !known) {
        // Zero marks "no lookup"; the one hash that finishes as zero is
        // looked up under 1 instead, which only costs a slot.
        const std::uint64_t finished = SorvoKeys::finish(hashOf(cell, state.texts));
        hashes[i - start] = finished == kNoLookup ? 1 : finished;
        state.index.prefetch(hashes[i - start]);
      }
      if (!missing && cell.isNumber()) {
        if (!state.wide && state.narrow.empty()) state.narrow.reserve(rows.size() - i);
        // Most numbers are inline: their parts are read from the cell's
        // bytes, without building a decimal.
        if (SorvoCellBits::CompactNumber parts; SorvoCellBits::inlineNumber(SorvoCellBits::of(cell), parts)) {
          state.sum.addCompact(parts.negative, parts.mantissa, parts.exponent);
          NarrowRanked narrow;
          if (!state.wide && NarrowRanked::ofCompact(parts, r, narrow)) {
            state.narrow.push_back(narrow);
          } else {
            if (!state.wide) widen(rows, c, state);
            state.ranked.push_back(Ranked::ofCompact(parts, r));
          }
        } else {
          const Decimal value = *cell.numeric();
          state.sum.add(value);
          if (!state.wide) widen(rows, c, state);
          state.ranked.push_back(Ranked::of(value, r));
        }
      }
    }
    for (std::size_t i = start; i < end; ++i) {
      if (hashes[i - start] == kNoLookup) continue;
      const auto r = static_cast<std::uint32_t>(i);
      const SorvoCell& cell = rows[i][c];
      const SorvoCellBits::Bits bits = SorvoCellBits::of(cell);
      const auto ordinal = static_cast<std::uint32_t>(state.firstRows.size());
      if (state.index.findOrInsert(hashes[i - start], ordinal, [&](std::uint32_t stored) {
            const SorvoCell& first = rows[state.firstRows[stored]][c];
            const SorvoCellBits::Bits value = SorvoCellBits::of(first);
            if (value == bits) return true;
            if (SorvoCellBits::decided(value) && SorvoCellBits::decided(bits)) return false;
            // A repeated long text is found from the bits alone, without
            // reading and comparing its characters.
            if (SorvoCellBits::sameHeapText(value, bits)) return true;
            return first == cell;
          }).second) {
        state.firstRows.push_back(r);
      }
      state.counted.remember(bits);
      if (const std::uint64_t key = textKeys[i - start]; key != kNoTextKey)
        state.countedTexts.remember(cell.textValue(), key);
    }
  }
}

}  // namespace

SorvoProfile SorvoProfile::make(const SorvoTable& table) {
  SorvoProfile profile;
  const auto& rows = table.rows;
  const std::size_t width = table.columns.size();
  profile.rowCount = static_cast<std::int64_t>(rows.size());

  std::vector<ColumnState> states(width);
  // Whole rows are compared in an index keyed by the hash of a few columns
  // that tell a sample of rows apart (see key_sample.h).
  std::vector<unsigned char> rowKey(width, 0);
  std::vector<std::vector<std::uint64_t>> sampled(width);  // each column's hashes on the sample rows
  std::vector<unsigned char> sampledNumbers(width, 0);
  for (const std::size_t c : SorvoKeySample::hashedKeys(width, rows.size(), [&](std::size_t c, std::size_t r) {
         sampledNumbers[c] |= rows[r][c].isNumber();
         const std::size_t h = hashOf(rows[r][c], states[c].texts);
         sampled[c].push_back(h);
         return h;
       }))
    rowKey[c] = 1;
  // A column whose sample is mostly distinct (ids, prices, times) gets its
  // index and first rows sized up front from the sample's share of distinct
  // cells, so they are not grown and rehashed a dozen times on the way.
  std::vector<std::size_t> expected(width, 0);
  for (std::size_t c = 0; c < width; ++c) {
    auto& hashes = sampled[c];
    if (hashes.empty()) continue;
    std::sort(hashes.begin(), hashes.end());
    const auto distinctSampled = static_cast<std::size_t>(std::unique(hashes.begin(), hashes.end()) - hashes.begin());
    if (2 * distinctSampled <= hashes.size()) continue;
    expected[c] = std::min(rows.size(), distinctSampled * (rows.size() / hashes.size() + 1));
    states[c].index.allocate(expected[c]);
    states[c].firstRows.reserve(expected[c]);
    std::vector<std::uint64_t>().swap(hashes);
  }
  // The large parts are taken here rather than in the passes below, so that
  // they come from memory this thread has freed (the rules' work), where
  // the pool's threads would each take fresh memory of their own; the
  // passes clear them, at once.
  for (std::size_t c = 0; c < width; ++c)
    if (sampledNumbers[c]) states[c].narrow.reserve(rows.size());
  SorvoKeys::FirstIndex distinctRows;
  distinctRows.allocate(rows.size());
  // The columns and the whole-row comparison are independent passes over
  // the rows, run on the work pool: each column in row order on its own,
  // so its sets, sums and numbers come out exactly as one pass makes them.
  std::vector<std::size_t> keyColumns;
  for (std::size_t c = 0; c < width; ++c)
    if (rowKey[c]) keyColumns.push_back(c);
  // The row pass, the longest, goes first, then the columns that cost the
  // most (numbers, then mostly distinct cells), so that the short ones fill
  // in at the end rather than a long one starting last.
  std::vector<std::size_t> byCost(width);
  std::iota(byCost.begin(), byCost.end(), std::size_t{0});
  std::stable_sort(byCost.begin(), byCost.end(), [&](std::size_t a, std::size_t b) {
    return std::pair(sampledNumbers[a] != 0, expected[a] != 0) > std::pair(sampledNumbers[b] != 0, expected[b] != 0);
  });
  std::int64_t distinct = 0;
  profile.columns.resize(width);
  SorvoPool::run(width + 1, [&](std::size_t task) {
    if (task == 0) {
      distinctRows.reserve(rows.size());
      distinct = distinctRowCount(rows, keyColumns, distinctRows);
      distinctRows = SorvoKeys::FirstIndex();  // released early, as the columns' sets are
      return;
    }
    const std::size_t c = byCost[task - 1];
    if (expected[c] != 0) states[c].index.reserve(expected[c]);
    scanColumn(rows, c, states[c]);
    profile.columns[c] = finishColumn(table, c, states[c]);
    states[c] = ColumnState();  // release the column's set and numbers early
  });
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

#include "rule_work_table.h"

#include "row_blocks.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace SorvoRuleOps {

namespace {

void identity(std::vector<std::uint32_t>& order, std::size_t count) {
  order.resize(count);
  std::iota(order.begin(), order.end(), std::uint32_t{0});
}

}  // namespace

WorkTable::WorkTable(const SorvoTable& input) : columns(input.columns), input_(&input), read_(&input) {
  sources_.reserve(columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) sources_.push_back({c, -1});
  identity(order_, input.rows.size());
}

WorkTable::WorkTable(SorvoTable&& input)
    : columns(input.columns),
      ownedInput_(std::move(input)),
      ownsInput_(true),
      input_(&ownedInput_),
      read_(&ownedInput_) {
  sources_.reserve(columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) sources_.push_back({c, -1});
  identity(order_, ownedInput_.rows.size());
}

WorkTable::Column WorkTable::column(std::size_t index) const {
  Column out;
  const Source& source = sources_[index];
  out.rows_ = read_->rows.data();
  out.own_ = source.own >= 0 ? owned_[static_cast<std::size_t>(source.own)].data() : nullptr;
  out.index_ = source.index;
  out.order_ = order_.data();
  return out;
}

WorkTable::WritableColumn WorkTable::writable(std::size_t index) {
  Source& source = sources_[index];
  WritableColumn out;
  out.order_ = order_.data();
  if (source.own < 0 && ownsInput_ && read_ == &ownedInput_) {
    out.rows_ = ownedInput_.rows.data();
    out.index_ = source.index;
    return out;
  }
  if (source.own < 0) {
    // Only the cells of rows still present are copied; the other slots stay
    // null and are never read.
    std::vector<SorvoCell> cells(read_->rows.size());
    const SorvoRow* rows = read_->rows.data();
    const std::size_t column = source.index;
    SorvoRowBlocks::forEach(order_.size(), [&](std::size_t begin, std::size_t end) {
      for (std::size_t r = begin; r < end; ++r) {
        const std::uint32_t at = order_[r];
        cells[at] = rows[at][column];
      }
    });
    source.own = static_cast<std::ptrdiff_t>(owned_.size());
    owned_.push_back(std::move(cells));
  }
  out.own_ = owned_[static_cast<std::size_t>(source.own)].data();
  return out;
}

void WorkTable::reorder(const std::vector<std::uint32_t>& rows) {
  std::vector<std::uint32_t> order;
  order.reserve(rows.size());
  for (const std::uint32_t row : rows) order.push_back(order_[row]);
  order_ = std::move(order);
}

void WorkTable::pick(const std::vector<std::size_t>& picked, std::vector<std::string> names) {
  std::vector<Source> sources;
  sources.reserve(picked.size());
  for (const std::size_t c : picked) sources.push_back(sources_[c]);
  sources_ = std::move(sources);
  columns = std::move(names);
}

void WorkTable::replace(SorvoTable table) {
  SorvoRowBlocks::release(owned_);
  built_ = std::move(table);
  if (ownsInput_) ownedInput_ = SorvoTable();  // nothing reads the input again
  read_ = &built_;
  columns = built_.columns;
  sources_.clear();
  for (std::size_t c = 0; c < columns.size(); ++c) sources_.push_back({c, -1});
  identity(order_, built_.rows.size());
}

SorvoTable WorkTable::take() {
  const std::size_t width = sources_.size();
  bool untouched = order_.size() == read_->rows.size() && width == read_->columns.size();
  for (std::size_t c = 0; untouched && c < width; ++c)
    untouched = sources_[c].own < 0 && sources_[c].index == c;
  for (std::size_t r = 0; untouched && r < order_.size(); ++r) untouched = order_[r] == r;
  if (untouched) {
    // Every row and column as read: only the names may differ.
    SorvoTable out = read_ == &built_ ? std::move(built_) : ownsInput_ ? std::move(ownedInput_) : *input_;
    out.columns = std::move(columns);
    return out;
  }

  // Cells are moved out of what this table owns (each slot is read once:
  // positions and picked columns never repeat) and copied from the input.
  SorvoTable* const movable = read_ == &built_ ? &built_ : ownsInput_ ? &ownedInput_ : nullptr;
  std::vector<SorvoCell*> own(width, nullptr);
  for (std::size_t c = 0; c < width; ++c)
    if (sources_[c].own >= 0) own[c] = owned_[static_cast<std::size_t>(sources_[c].own)].data();
  // Rows still in their first order can keep their place in memory; sorted
  // ones are rebuilt, since every later pass walks them in result order.
  if (movable == &ownedInput_ && std::is_sorted(order_.begin(), order_.end())) return takeOwnedRows(own);
  const SorvoRow* readRows = read_->rows.data();
  // After a sort the rows are read in scattered order, so each row's place
  // in the row list and then its cells are fetched some rows ahead.
  // Blocks of rows are built on the work pool; every slot is read by one
  // row only, so the blocks never touch the same cell.
  constexpr std::size_t kAhead = 8;
  const std::size_t count = order_.size();
  // The rows moved from are released below: the new ones go into regions
  // of their own, so that the old rows' regions are handed back whole.
  if (movable != nullptr) SorvoRowMemory::startNewRegions();
  std::vector<SorvoRow> rows(count);
  SorvoRowBlocks::forEach(count, [&](std::size_t begin, std::size_t end) {
    for (std::size_t r = begin; r < end; ++r) {
      if (r + 2 * kAhead < end) __builtin_prefetch(&readRows[order_[r + 2 * kAhead]]);
      if (r + kAhead < end) {
        const std::uint32_t ahead = order_[r + kAhead];
        const SorvoCell* cells = readRows[ahead].data();
        for (std::size_t c = 0; c < width; ++c)
          __builtin_prefetch(own[c] ? own[c] + ahead : cells + sources_[c].index);
      }
      const std::uint32_t at = order_[r];
      SorvoRow& row = rows[r];
      row.reserve(width);
      if (movable != nullptr) {
        SorvoRow& from = movable->rows[at];
        for (std::size_t c = 0; c < width; ++c)
          row.push_back(own[c] ? std::move(own[c][at]) : std::move(from[sources_[c].index]));
      } else {
        // The input is only read: its cells are copied.
        const SorvoRow& from = readRows[at];
        for (std::size_t c = 0; c < width; ++c)
          row.push_back(own[c] ? std::move(own[c][at]) : from[sources_[c].index]);
      }
    }
  });
  SorvoRowBlocks::release(owned_);
  built_ = SorvoTable();
  ownedInput_ = SorvoTable();
  // The rules keep every table invariant (select checks its names), so the
  // result needs no second check.
  SorvoTable out;
  out.columns = std::move(columns);
  out.rows = std::move(rows);
  return out;
}

SorvoTable WorkTable::takeOwnedRows(const std::vector<SorvoCell*>& own) {
  const std::size_t width = sources_.size();
  const std::size_t count = order_.size();
  std::vector<SorvoRow>& inputRows = ownedInput_.rows;
  std::vector<SorvoRow> rows(count);
  SorvoRowBlocks::forEach(count, [&](std::size_t begin, std::size_t end) {
    // A picked cell may sit where an earlier pick lands, so a row's picks
    // are gathered first and then written back over its front.
    std::vector<SorvoCell> picks(width);
    for (std::size_t r = begin; r < end; ++r) {
      const std::uint32_t at = order_[r];
      SorvoRow row = std::move(inputRows[at]);
      for (std::size_t c = 0; c < width; ++c)
        picks[c] = own[c] ? std::move(own[c][at]) : std::move(row[sources_[c].index]);
      row.resize(width);  // every column a source picks exists, so this never grows
      for (std::size_t c = 0; c < width; ++c) row[c] = std::move(picks[c]);
      rows[r] = std::move(row);
    }
  });
  SorvoRowBlocks::release(owned_);
  ownedInput_ = SorvoTable();  // the rows no result row took, and the spent ones
  SorvoTable out;
  out.columns = std::move(columns);
  out.rows = std::move(rows);
  return out;
}

}  // namespace SorvoRuleOps

#pragma once

// The table the rules work on. Rather than copying the caller's table and
// changing rows in place, it reads the caller's rows through a list of row
// positions and keeps only what the rules change:
//   - filters, deduplication and sorting rewrite the position list;
//   - a select or rename rewrites the list of columns;
//   - trim and number get a column of their own, a copy of one column's
//     cells that from then on replaces it (a handed-over input's column is
//     changed where it is instead);
//   - an aggregate builds a new table, which becomes the one read.
// take() builds the result table once at the end, so a rule list costs one
// copy of the cells that survive it rather than a copy of the whole input
// plus every row a rule moves or shrinks. A work table that owns its input
// moves cells instead of copying them, and keeps unsorted rows in place.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sorvo/table.h"

namespace SorvoRuleOps {

class WorkTable {
 public:
  // Reads `input`, which must outlive this table and stay unchanged.
  explicit WorkTable(const SorvoTable& input);
  // Owns `input`, whose rows and cells the result takes over.
  explicit WorkTable(SorvoTable&& input);
  WorkTable(const WorkTable&) = delete;
  WorkTable& operator=(const WorkTable&) = delete;

  // The current column names, in order. Rules may rename them in place.
  std::vector<std::string> columns;

  std::size_t rowCount() const { return order_.size(); }

  // The cells of one column in the current row order. Valid until the
  // table's rows, columns or source change (writable() keeps it valid).
  class Column {
   public:
    const SorvoCell& operator[](std::size_t row) const {
      const std::uint32_t at = order_[row];
      return own_ ? own_[at] : rows_[at][index_];
    }

   private:
    friend class WorkTable;
    const SorvoRow* rows_ = nullptr;
    const SorvoCell* own_ = nullptr;
    std::size_t index_ = 0;
    const std::uint32_t* order_ = nullptr;
  };
  Column column(std::size_t index) const;

  // The cells of one column in the current row order, which the caller
  // may change, each row's from one thread; the column reads them from now
  // on. Valid as Column is.
  class WritableColumn {
   public:
    SorvoCell& operator[](std::size_t row) const {
      const std::uint32_t at = order_[row];
      return own_ ? own_[at] : rows_[at][index_];
    }

   private:
    friend class WorkTable;
    SorvoRow* rows_ = nullptr;
    SorvoCell* own_ = nullptr;
    std::size_t index_ = 0;
    const std::uint32_t* order_ = nullptr;
  };
  // A handed-over input's column is changed where it is: the table is
  // spent anyway, and a copy of the column cost memory at the rules' peak.
  // Any other column gets cells of its own first.
  WritableColumn writable(std::size_t index);

  // Keeps the rows for which keep(row) is true, in order. keep is called
  // once per row, in order, with the rows before it already settled.
  template <typename Keep>
  void keepRows(Keep&& keep) {
    std::size_t kept = 0;
    const std::size_t count = order_.size();
    for (std::size_t row = 0; row < count; ++row)
      if (keep(row)) order_[kept++] = order_[row];
    order_.resize(kept);
  }
  // Puts the rows in the order given as current row numbers, each once.
  void reorder(const std::vector<std::uint32_t>& rows);
  // Keeps the columns at `picked` (each at most once) in that order under
  // `names`.
  void pick(const std::vector<std::size_t>& picked, std::vector<std::string> names);
  // Reads `table` from now on, as it is.
  void replace(SorvoTable table);

  // The current table. The work table is spent afterwards.
  SorvoTable take();

 private:
  // Where a column's cells are: a column of the read table, or owned_[own].
  struct Source {
    std::size_t index;
    std::ptrdiff_t own;
  };

  // The handed-over input's rows become the result's rows in place; for a
  // row order that is still ascending, so the rows stay in memory order.
  SorvoTable takeOwnedRows(const std::vector<SorvoCell*>& own);

  SorvoTable ownedInput_;  // the input, when it was handed over
  bool ownsInput_ = false;
  const SorvoTable* input_;
  SorvoTable built_;  // the table an aggregate made, once there is one
  const SorvoTable* read_;  // input_ or &built_
  std::vector<Source> sources_;
  std::vector<std::vector<SorvoCell>> owned_;
  std::vector<std::uint32_t> order_;  // row positions in read_
};

}  // namespace SorvoRuleOps

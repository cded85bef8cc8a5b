#pragma once

// The SQLite connector's table read, with the sizes from which it splits a
// table into rowid ranges read on several connections at once. sqliteRead()
// uses the defaults; tests lower them to split small tables.

#include <cstddef>
#include <cstdint>
#include <stop_token>

#include "sorvo/pipeline.h"
#include "sorvo/table.h"

namespace SorvoSQLiteRead {

struct Split {
  // Smaller database files are read on one connection.
  std::uintmax_t minFileBytes = std::uintmax_t{1} << 20;
  // The least span of rowids one range covers; fewer than two such ranges
  // read on one connection.
  std::int64_t minRowsPerRange = 1024;
};

// As SorvoConnectors::sqliteRead(): the same table, cells and errors
// whichever way it is read.
SorvoTable read(const SorvoSource& source, std::stop_token stop, const Split& split);

}  // namespace SorvoSQLiteRead

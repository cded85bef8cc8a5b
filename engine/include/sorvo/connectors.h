#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "sorvo/pipeline.h"
#include "sorvo/table.h"

// The engine's only way to fetch a pipeline's input. Every function is
// synchronous and blocks the calling thread; callers run it off the main
// thread. Nothing is shared between calls: each read opens and releases its
// own file handle, HTTP transfer or database connection on every exit, and no
// partial table is ever returned.
namespace SorvoConnectors {

// The source as a table, bounded by 20,971,520 bytes and 100,000 rows.
// `bearer` is used for HTTP sources only; an absent or empty token sends no
// Authorization header. Throws SorvoCancelled (at the start, after a file is
// read, every 4,096 body bytes and at the end of a body), SorvoError with the
// connector's or the reader's message, std::system_error for a file that
// cannot be opened or read, and SorvoSystemError with libcurl's text for a
// transfer that fails.
SorvoTable read(const SorvoSource& source, const std::optional<std::string>& bearer,
                std::stop_token stop = {});

// User tables of the SQLite database at `path`, in SQLite's byte-wise name
// order; views and names starting with "sqlite" plus at least one more
// character (any letter case) are left out. Opens the file read-only.
// Throws SorvoError.
std::vector<std::string> sqliteTables(const std::string& path);

// The whole table `source.table` of the database at `source.location`,
// which must be one of sqliteTables(). Checks `stop` before each row
// (throws SorvoCancelled). Throws SorvoError. Called by read(); the empty
// location is read()'s check, not this function's.
SorvoTable sqliteRead(const SorvoSource& source, std::stop_token stop);

}  // namespace SorvoConnectors

#pragma once

#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "sorvo/pipeline.h"
#include "sorvo/profile.h"
#include "sorvo/table.h"
#include "sorvo/uuid.h"

// What a preview shows: the source as read, the table after the rules, and
// the statistics of that table when the pipeline asks for them. Made only by
// SorvoExecutor::preview.
struct SorvoPreview {
  SorvoTable input;
  SorvoTable output;
  std::optional<SorvoProfile> profile;
};

// The phases of a preview (read, rules, statistics) and of a run (all
// five; "write" covers the three file writes into the staging folder).
enum class SorvoPhase { read, rules, statistics, encode, write };

// Told on the calling thread as each phase ends, with its wall time in
// seconds; statistics only when they are computed. A run works them out
// while it encodes and writes the data, and tells them just before the
// write. For measuring tools; the app passes none.
using SorvoPhaseObserver = std::function<void(SorvoPhase phase, double seconds)>;

// Does a pipeline's work. Both operations are synchronous, hold no state and
// share none, so several may run at once on different threads (also into the
// same destination); callers run them off the main thread. Cancellation is
// observed only at fixed points (SorvoCancelled); everything else that fails
// is thrown as it comes: SorvoError with its sentence, std::system_error for
// the file system, SorvoSystemError for a transfer.
namespace SorvoExecutor {

// Reads the source, applies the rules and, with includeProfile on, computes
// the statistics. Writes nothing. Refuses an empty or relative destination
// and the tsv output format before reading.
SorvoPreview preview(const SorvoPipeline& pipeline, const std::optional<std::string>& bearer,
                     std::stop_token stop, const SorvoPhaseObserver& observer = {});

// Publishes one run: refuses a pipeline that is not validated, repeats the
// preview, checks the source still has the validated schema and the output
// is at most 62,914,560 bytes, then writes "data.csv" or "data.json",
// "profile.json" (with a profile) and "run.json" into a 0700 staging folder
// ".sorvo-staging-<runID>" under the destination and renames it to
// "Sorvo-<started Unix seconds>-<runID>". The destination gets a complete
// result folder or no new folder at all; the rename never replaces an
// existing folder, and a leftover staging folder of the same id is refused
// and kept. Returns the succeeded record that "run.json" holds; never
// returns a failed one.
SorvoRun run(const SorvoPipeline& pipeline, const std::optional<std::string>& bearer, const SorvoUUID& runID,
             std::stop_token stop, const SorvoPhaseObserver& observer = {});

}  // namespace SorvoExecutor

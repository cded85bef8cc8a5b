#include "sorvo/executor.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "sorvo/connectors.h"
#include "sorvo/date.h"
#include "sorvo/error.h"
#include "sorvo/file_io.h"
#include "sorvo/json_writer.h"
#include "sorvo/rules.h"
#include "sorvo/text.h"
#include "table_text.h"
#include "work_pool.h"

namespace fs = std::filesystem;

namespace SorvoExecutor {
namespace {

constexpr std::size_t kPublicationLimit = 62'914'560;  // 60 × 1,048,576

// Measures one phase for an observer; costs two clock reads when none is set.
class PhaseTimer {
 public:
  PhaseTimer(const SorvoPhaseObserver& observer, SorvoPhase phase) : observer_(observer), phase_(phase) {
    if (observer_) start_ = std::chrono::steady_clock::now();
  }
  void done() {
    if (observer_) observer_(phase_, std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count());
  }

 private:
  const SorvoPhaseObserver& observer_;
  SorvoPhase phase_;
  std::chrono::steady_clock::time_point start_;
};

// The summed wall time of one or more spans, read once they are over.
class Stopwatch {
 public:
  void start() { begun_ = std::chrono::steady_clock::now(); }
  void stop() { total_ += std::chrono::steady_clock::now() - begun_; }
  double seconds() const { return std::chrono::duration<double>(total_).count(); }

 private:
  std::chrono::steady_clock::time_point begun_;
  std::chrono::steady_clock::duration total_{};
};

[[noreturn]] void failFileSystem(int error, const std::string& what) { SorvoFiles::fail(error, what); }

// The mode a plain file gets when nothing asks for another: 0666 less the
// process's umask. Read from /proc, because umask(2) can only be read by
// changing it, which would race with other threads creating files.
mode_t defaultFileMode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      try {
        return static_cast<mode_t>(0666 & ~std::stoul(line.substr(6), nullptr, 8));
      } catch (const std::exception&) {
        break;
      }
    }
  }
  return 0644;
}

// Schemas match entry by entry under text equality (canonical
// equivalence), so a source rewritten by a tool that decomposes accents
// still has the shape that was validated.
bool sameSchema(const std::vector<std::string>& source, const std::vector<std::string>& validated) {
  return std::equal(source.begin(), source.end(), validated.begin(), validated.end(),
                    [](const std::string& a, const std::string& b) { return SorvoText::equal(a, b); });
}

// Creates `folder` and its missing parents with the default permissions
// (0777 less the umask), as mkdir -p does: components are taken as written,
// so "a/../b" still needs "a", just as the later staging path does. An
// existing folder is fine; anything else in the way fails with the OS's
// text and the path at fault, like every other file-system error here.
// Returns the folders it made, whose entries must be synced with the result.
std::vector<fs::path> makeDestination(const fs::path& folder) {
  std::vector<fs::path> made;
  fs::path current;
  for (const auto& part : folder) {
    current /= part;
    if (part.empty() || part == "/" || part == "." || part == "..") continue;
    if (::mkdir(current.c_str(), 0777) == 0)
      made.push_back(current);
    else if (errno != EEXIST)
      failFileSystem(errno, current.string());
  }
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) failFileSystem(errno, folder.string());
  if (!S_ISDIR(info.st_mode)) failFileSystem(ENOTDIR, folder.string());
  return made;
}

// Removes the staging folder on every exit once it exists; after a
// successful rename there is nothing left to remove.
class StagingCleanup {
 public:
  explicit StagingCleanup(fs::path path) : path_(std::move(path)) {}
  StagingCleanup(const StagingCleanup&) = delete;
  StagingCleanup& operator=(const StagingCleanup&) = delete;
  ~StagingCleanup() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);  // never follows symbolic links
  }

 private:
  fs::path path_;
};

// Moves the finished staging folder into place without ever replacing an
// existing folder (rename(2) would silently replace an empty one).
void publish(const fs::path& staging, const fs::path& result) {
  if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, result.c_str(), RENAME_NOREPLACE) == 0) return;
  const int error = errno;
  if (error != EINVAL && error != ENOSYS) failFileSystem(error, result.string());
  // The file system lacks the flag: claim the name with an exclusive mkdir,
  // then rename onto that empty placeholder of our own. A folder anyone
  // else made fails the mkdir; one filled meanwhile fails the rename.
  if (::mkdir(result.c_str(), 0700) != 0) failFileSystem(errno, result.string());
  if (::rename(staging.c_str(), result.c_str()) != 0) {
    const int renameError = errno;
    ::rmdir(result.c_str());
    failFileSystem(renameError, result.string());
  }
}

void checkDestination(const SorvoPipeline& pipeline) {
  if (pipeline.destination.empty() || pipeline.destination.front() != '/' ||
      pipeline.outputFormat == SorvoFormat::tsv)
    throw SorvoError("Choose an output folder and CSV or JSON format.");
}

SorvoTable readStep(const SorvoPipeline& pipeline, const std::optional<std::string>& bearer,
                    const std::stop_token& stop, const SorvoPhaseObserver& observer) {
  PhaseTimer reading(observer, SorvoPhase::read);
  SorvoTable input = SorvoConnectors::read(pipeline.source, bearer, stop);
  reading.done();
  return input;
}

// The rules over a table that is kept (a preview shows it) or given up (a
// run needs only its schema and row count, taken before).
template <typename Input>
SorvoTable rulesStep(Input&& input, const SorvoPipeline& pipeline, const std::stop_token& stop,
                     const SorvoPhaseObserver& observer) {
  PhaseTimer ruling(observer, SorvoPhase::rules);
  SorvoTable output = SorvoRules::apply(std::forward<Input>(input), pipeline.rules, stop);
  ruling.done();
  sorvo_check_cancel(stop);  // checkpoint: after the rules
  return output;
}

std::optional<SorvoProfile> statisticsStep(const SorvoTable& output, const SorvoPipeline& pipeline,
                                           const SorvoPhaseObserver& observer) {
  if (!pipeline.includeProfile) return std::nullopt;
  PhaseTimer profiling(observer, SorvoPhase::statistics);
  SorvoProfile profile = SorvoProfile::make(output);
  profiling.done();
  return profile;
}

}  // namespace

SorvoPreview preview(const SorvoPipeline& pipeline, const std::optional<std::string>& bearer, std::stop_token stop,
                     const SorvoPhaseObserver& observer) {
  checkDestination(pipeline);
  SorvoTable input = readStep(pipeline, bearer, stop, observer);
  SorvoTable output = rulesStep(input, pipeline, stop, observer);
  std::optional<SorvoProfile> profile = statisticsStep(output, pipeline, observer);
  return SorvoPreview{std::move(input), std::move(output), std::move(profile)};
}

SorvoRun run(const SorvoPipeline& pipeline, const std::optional<std::string>& bearer, const SorvoUUID& runID,
             std::stop_token stop, const SorvoPhaseObserver& observer) {
  sorvo_check_cancel(stop);  // checkpoint: start of the run
  if (!pipeline.isValidated())
    throw SorvoError("Run a successful preview and save this definition before publishing.");

  SorvoRun record(SorvoRunStatus::running);
  record.id = runID;
  record.started = SorvoDate::now();
  record.definitionFingerprint = pipeline.fingerprint();

  checkDestination(pipeline);
  SorvoTable input = readStep(pipeline, bearer, stop, observer);
  // Only the input's schema and row count are needed after the rules, so
  // the rules take the table over: the result reuses its rows, and nothing
  // of it shares the peak with the encoded output.
  const std::vector<std::string> schema = input.schema();
  record.inputRows = static_cast<std::int64_t>(input.rows.size());
  SorvoPreview result;
  result.output = rulesStep(std::move(input), pipeline, stop, observer);
  // Checked where a preview's failures would already have been reported.
  if (!pipeline.validatedSchema || !sameSchema(schema, *pipeline.validatedSchema))
    throw SorvoError("The source schema changed. Review a new preview before running again.");

  const bool json = pipeline.outputFormat == SorvoFormat::json;
  std::optional<StagingCleanup> cleanup;
  fs::path destination;
  fs::path staging;
  fs::path published;
  std::vector<fs::path> madeFolders;
  mode_t fileMode = 0;
  Stopwatch writing;
  // The encoding and the data file's write, on the calling thread, while
  // the statistics are worked out beside them: both only read the result.
  // Its failures come first, as they did when the statistics went before.
  const auto encodeAndWriteData = [&] {
    // The budget lets the encoder stop soon after the limit instead of
    // building an oversized text whole.
    PhaseTimer encoding(observer, SorvoPhase::encode);
    const std::vector<std::string> data = json ? SorvoTableText::json(result.output, kPublicationLimit)
                                               : SorvoTableText::csv(result.output, kPublicationLimit);
    const std::size_t dataBytes = SorvoTableText::size(data);
    encoding.done();
    if (dataBytes > kPublicationLimit) throw SorvoError("The generated output exceeds the 60 MB publication limit.");
    sorvo_check_cancel(stop);  // checkpoint: after the output is encoded; nothing is written yet

    writing.start();
    // No file-system call can take a zero byte; passing the text on would
    // silently cut the path short and publish somewhere else.
    if (pipeline.destination.find('\0') != std::string::npos) failFileSystem(EINVAL, pipeline.destination);
    destination = fs::path(pipeline.destination);
    madeFolders = makeDestination(destination);

    const std::string id = runID.text();
    const auto startedUnix = static_cast<std::int64_t>(std::trunc(SorvoDate::toUnix(record.started)));
    staging = destination / (".sorvo-staging-" + id);
    published = destination / ("Sorvo-" + std::to_string(startedUnix) + "-" + id);

    // A leftover staging folder of the same id fails here and is left alone.
    if (::mkdir(staging.c_str(), 0700) != 0) failFileSystem(errno, staging.string());
    cleanup.emplace(staging);
    if (::chmod(staging.c_str(), 0700) != 0) failFileSystem(errno, staging.string());

    record.outputRows = static_cast<std::int64_t>(result.output.rows.size());
    record.outputBytes = static_cast<std::int64_t>(dataBytes);
    record.outputPath = published.string();
    record.ended = SorvoDate::now();
    record.status = SorvoRunStatus::succeeded;

    fileMode = defaultFileMode();
    SorvoFiles::writeAtomically(staging / (json ? "data.json" : "data.csv"), data, fileMode);
    writing.stop();
  };
  Stopwatch profiling;
  const auto workOutStatistics = [&] {
    profiling.start();
    result.profile = SorvoProfile::make(result.output);
    profiling.stop();
  };
  if (!pipeline.includeProfile) {
    encodeAndWriteData();
  } else if (SorvoPool::width() < 2) {
    // One thread: the statistics first, as the encoding then reuses the
    // memory they free.
    workOutStatistics();
    encodeAndWriteData();
  } else {
    SorvoPool::run(2, [&](std::size_t task) {
      if (task == 0)  // the caller's own
        encodeAndWriteData();
      else
        workOutStatistics();
    });
  }

  if (observer && result.profile) observer(SorvoPhase::statistics, profiling.seconds());
  writing.start();
  if (result.profile)
    SorvoFiles::writeAtomically(staging / "profile.json",
                                SorvoJSON::write(result.profile->toJSON(), SorvoJSON::Layout::pretty), fileMode);
  SorvoFiles::writeAtomically(staging / "run.json", SorvoJSON::write(record.toJSON(), SorvoJSON::Layout::pretty),
                              fileMode);
  writing.stop();
  if (observer) observer(SorvoPhase::write, writing.seconds());

  sorvo_check_cancel(stop);  // checkpoint: before the final rename
  publish(staging, published);
  // The files and the staging folder's entries were synced as they were
  // written; the rename and any folders made for it live in the
  // destination's entries and its parents', which must reach the disk before
  // the run is reported, or a crash could lose a result called published.
  SorvoFiles::syncFolder(destination);
  for (auto made = madeFolders.rbegin(); made != madeFolders.rend(); ++made) SorvoFiles::syncFolder(made->parent_path());
  return record;
}

}  // namespace SorvoExecutor

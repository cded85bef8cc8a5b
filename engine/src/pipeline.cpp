/*
 * Gives the pipeline model its behaviour: comparing sources, creating runs and pipelines with a
 * random id and the current time, finding a successful run and closing runs that were cut short.
 * recoverInterrupted takes every run still marked as running for a leftover, so it has to be
 * called before new runs start.
 */
#include "sorvo/pipeline.h"

#include <algorithm>
#include <utility>

#include "sorvo/text.h"

namespace {
constexpr const char* kInterruptedMessage =
    "The app stopped during this run. Check the output folder before retrying.";
}

bool operator==(const SorvoSource& a, const SorvoSource& b) {
  return a.kind == b.kind && a.format == b.format && SorvoText::equal(a.location, b.location) &&
         SorvoText::equal(a.table, b.table) && SorvoText::equal(a.arrayKey, b.arrayKey) &&
         SorvoText::equal(a.credentialID, b.credentialID);
}

SorvoRun::SorvoRun(SorvoRunStatus runStatus)
    : id(SorvoUUID::random()), started(SorvoDate::now()), status(runStatus) {}

SorvoPipeline::SorvoPipeline(std::string pipelineName, SorvoSource pipelineSource, std::string pipelineDestination)
    : id(SorvoUUID::random()),
      name(std::move(pipelineName)),
      source(std::move(pipelineSource)),
      destination(std::move(pipelineDestination)),
      created(SorvoDate::now()) {}

// Returns a copy of the first succeeded run in list order, which is the latest one only while
// history is kept newest first.
std::optional<SorvoRun> SorvoPipeline::lastSuccess() const {
  const auto it = std::find_if(history.begin(), history.end(),
                               [](const SorvoRun& run) { return run.status == SorvoRunStatus::succeeded; });
  if (it == history.end()) return std::nullopt;
  return *it;
}

void SorvoLibrary::recoverInterrupted() { recoverInterrupted(SorvoDate::now()); }

// All runs recovered in one call get the same end time.
void SorvoLibrary::recoverInterrupted(double now) {
  for (SorvoPipeline& pipeline : pipelines) {
    // Tracked per pipeline, so one without a cut-short run keeps its schedule and next run time.
    bool changed = false;
    for (SorvoRun& run : pipeline.history) {
      if (run.status != SorvoRunStatus::running) continue;
      run.status = SorvoRunStatus::interrupted;
      run.ended = now;
      run.error = kInterruptedMessage;
      changed = true;
    }
    if (changed) {
      // It must not start again by itself before the user has looked.
      pipeline.schedule = SorvoSchedule::manual();
      pipeline.nextRun.reset();
    }
  }
}

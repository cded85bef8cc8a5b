// The scheduler, runs and the orderly shutdown.
#include <QTimer>

#include <utility>

#include "background_task.h"
#include "byte_count_format.h"
#include "sorvo_model.h"

namespace {

constexpr std::size_t kHistoryLimit = 50;

}  // namespace

void SorvoModel::tick() {
  if (readOnly_ || shuttingDown_) return;
  // start() republishes the library; the walk stays on this value.
  const SorvoLibrary snapshot = library_;
  for (const auto& pipeline : snapshot.pipelines) {
    // A due pipeline that is still running is turned away by start(), so its runs never overlap.
    if (pipeline.isValidated() && SorvoSchedule::isDue(pipeline, now())) start(pipeline.id);
  }
}

// The "running" record is saved before the work begins. If the application dies during the run,
// the record is on disk for the next load to recover.
void SorvoModel::start(SorvoUUID id) {
  if (readOnly_ || shuttingDown_ || running_.count(id)) return;
  const SorvoPipeline* found = nullptr;
  for (const auto& pipeline : library_.pipelines) {
    if (pipeline.id == id) {
      found = &pipeline;
      break;
    }
  }
  if (!found) return;
  // `found` points into `library_`, which persist() replaces below; the run works on this copy,
  // whatever is edited meanwhile.
  const SorvoPipeline copy = *found;
  if (!copy.isValidated()) {
    setFailure(QStringLiteral("Preview this pipeline successfully before running it."));
    return;
  }
  SorvoRun record(SorvoRunStatus::running);
  record.started = now();
  SorvoLibrary next = library_;
  for (auto& pipeline : next.pipelines) {
    if (pipeline.id != id) continue;
    pipeline.history.insert(pipeline.history.begin(), record);
    // The newest run is first, so trimming drops the oldest: with 50 records, the insert makes 51
    // and the last one goes.
    if (pipeline.history.size() > kHistoryLimit) {
      pipeline.history.erase(pipeline.history.begin() + kHistoryLimit, pipeline.history.end());
    }
    // From now, so a pipeline that missed several slots runs once.
    pipeline.nextRun = pipeline.schedule.next(now(), environment_.calendar);
    break;
  }
  // Without a saved record nothing is started, and the pipeline is not marked as running.
  if (!persist(std::move(next))) return;

  running_.insert(id);
  Task task;
  const std::stop_token stop = task.stop.get_token();
  tasks_[id] = std::move(task);
  emit runningChanged();

  auto tokens = environment_.tokens;
  auto run = environment_.work.run;
  const SorvoUUID runID = record.id;
  sorvoRunInBackground<SorvoRun>(
      this,
      [tokens, run, copy, runID, stop] {
        // Only HTTP sources carry a token; see the preview.
        std::optional<std::string> bearer;
        if (copy.source.kind == SorvoSourceKind::http) bearer = tokens.get(copy.source.credentialID);
        return run(copy, bearer, runID, stop);
      },
      [this, id, copy, record, clock = environment_.now](SorvoTaskResult<SorvoRun> result) {
        // A run that returned no value still needs an outcome. Starting from `record` keeps its
        // id, by which finishRun() finds the history entry, and its start time.
        SorvoRun finished = record;
        if (result.value) {
          finished = std::move(*result.value);
        } else if (result.cancelled) {
          finished.status = SorvoRunStatus::canceled;
          finished.ended = clock();
          finished.error = "Canceled before publication.";
        } else {
          finished.status = SorvoRunStatus::failed;
          finished.ended = clock();
          finished.error = result.error;
        }
        finishRun(id, copy, std::move(finished));
      });
}

void SorvoModel::finishRun(const SorvoUUID& pipelineID, const SorvoPipeline& copy, SorvoRun finished) {
  bool saveFailed = false;
  SorvoLibrary next = library_;
  SorvoPipeline* stored = nullptr;
  for (auto& pipeline : next.pipelines) {
    if (pipeline.id == pipelineID) {
      stored = &pipeline;
      break;
    }
  }
  bool recorded = false;
  if (stored) {
    for (auto& run : stored->history) {
      if (run.id != finished.id) continue;
      run = finished;
      if (finished.status == SorvoRunStatus::failed) {
        // A failed run switches the schedule off, so tick() does not repeat the failure at every
        // slot. A canceled run leaves the schedule alone.
        stored->schedule = SorvoSchedule::manual();
        stored->nextRun.reset();
      }
      recorded = true;
      break;
    }
  }
  if (recorded) {
    if (!persist(next)) {
          // The outcome must not be lost behind a "running" record: every later
      // save carries it until one succeeds.
      saveFailed = !readOnly_;
      if (saveFailed) pendingOutcomes_.push_back({pipelineID, finished});
    }
    const SorvoPipeline* saved = nullptr;
    // After a failed save `library_` still says "running", so the draft takes its history from
    // `next`, which holds the real outcome.
    for (const auto& pipeline : (saveFailed ? next : library_).pipelines) {
      if (pipeline.id == pipelineID) saved = &pipeline;
    }
    if (saved && draft_ && draft_->id == pipelineID) {
      draft_->history = saved->history;
      // The stored schedule is copied only if the draft still has the one the run started with. A
      // schedule edited during the run is kept, even when a failure has set the stored one to
      // manual.
      if (draft_->schedule == copy.schedule) {
        draft_->schedule = saved->schedule;
        draft_->nextRun = saved->nextRun;
      }
      emit draftChanged();
    }
  }

  if (finished.status == SorvoRunStatus::succeeded) {
    setNotice(QStringLiteral("Published %1 rows · %2")
                  .arg(finished.outputRows)
                  .arg(QString::fromStdString(sorvoFileByteCount(finished.outputBytes))),
              pipelineID);
  } else if (finished.error && !saveFailed) {
    // A failed save keeps its own text on screen: it is the more urgent one.
    setFailure(QString::fromStdString(*finished.error));
  }
  // Both entries go before the last call: it waits for an empty tasks_, and the saveDraft() it
  // makes would refuse changes to a pipeline still in running_.
  running_.erase(pipelineID);
  tasks_.erase(pipelineID);
  emit runningChanged();
  finishShutdownIfIdle();
}

void SorvoModel::shutdown() {
  shuttingDown_ = true;
  shutdownAwaiting_ = true;
  ticker_->stop();
  if (previewTask_) previewTask_->stop.request_stop();
  if (aiTask_) aiTask_->stop.request_stop();
  for (auto& [id, task] : tasks_) task.stop.request_stop();
  // Finish from the event loop even when nothing runs, so callers always
  // hear of the end after shutdown() has returned.
  QTimer::singleShot(0, this, &SorvoModel::finishShutdownIfIdle);
}

void SorvoModel::finishShutdownIfIdle() {
  // Each finish function calls this, and only the one that ends the last task gets through.
  // Clearing the flag keeps shutdownFinished to one signal per shutdown().
  if (!shutdownAwaiting_ || previewTask_ || aiTask_ || !tasks_.empty()) return;
  shutdownAwaiting_ = false;
  const bool saved = saveDraft();
  emit shutdownFinished(saved);
}

void SorvoModel::resume() {
  if (!shuttingDown_) return;
  shuttingDown_ = false;
  // With this flag cleared, a finishShutdownIfIdle() call still queued from shutdown() does
  // nothing.
  shutdownAwaiting_ = false;
  ticker_->start();
}

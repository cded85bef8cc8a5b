/*
 * Holds the library, the open draft, the preview and the proposal, and announces changes through
 * signals. The setters store first and emit afterwards, so a listener reads the new value. Library
 * changes work on a copy: persist() saves it to disk and only then makes it the current library,
 * so memory does not run ahead of the file.
 */
#include "sorvo_model.h"

#include <QTimer>

#include <exception>
#include <utility>

#include "draft_state.h"


// Loading, recovery and the save share one try block, so a failing save makes the model read-only
// too. The failure is set without a signal, since nothing can be connected during construction.
SorvoModel::SorvoModel(std::filesystem::path root, SorvoModelEnvironment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)), store_(std::move(root)) {
  try {
    library_ = store_.load();
    library_.recoverInterrupted(now());
    store_.save(library_);
  } catch (const std::exception& e) {
    // A library that cannot be read stays untouched on disk; the model
    // shows why and refuses every change until the application quits.
    failure_ = QString::fromStdString(e.what());
    readOnly_ = true;
  }
  // The scheduler runs whatever happened above; while read-only its ticks
  // do nothing.
  ticker_ = new QTimer(this);
  ticker_->setInterval(environment_.tickIntervalMs);
  connect(ticker_, &QTimer::timeout, this, &SorvoModel::tick);
  ticker_->start();
}

SorvoModel::~SorvoModel() {
  // Background work holds no pointer into the model; stopping it only saves
  // the threads time. Late results find no model and are dropped.
  if (previewTask_) previewTask_->stop.request_stop();
  // A stop request only sets a flag; the destructor does not wait for the work to end.
  if (aiTask_) aiTask_->stop.request_stop();
  for (auto& [id, task] : tasks_) task.stop.request_stop();
}

bool SorvoModel::setDraft(const SorvoPipeline& pipeline) {
  // Only the draft with the same id is replaced, so this can neither open nor close one. An equal
  // pipeline still emits the signal.
  if (!draft_ || draft_->id != pipeline.id) return false;
  draft_ = pipeline;
  emit draftChanged();
  return true;
}

void SorvoModel::clearPreview() { setPreviewValue(nullptr); }

void SorvoModel::clearProposal() { setProposalValue(nullptr, {}); }

void SorvoModel::setFailure(const QString& text) {
  if (failure_ == text) return;
  failure_ = text;
  emit failureChanged();
}

void SorvoModel::setSearch(const QString& text) {
  if (search_ == text) return;
  search_ = text;
  emit searchChanged();
}

void SorvoModel::setNotice(const QString& text, std::optional<SorvoUUID> pipeline) {
  // Text and pipeline are compared together: the same text for another pipeline is a new notice.
  if (notice_ == text && noticePipeline_ == pipeline) return;
  notice_ = text;
  noticePipeline_ = pipeline;
  emit noticeChanged();
}

void SorvoModel::setWorking(bool value) {
  if (working_ == value) return;
  working_ = value;
  emit workingChanged();
}

void SorvoModel::setAIWorking(bool value) {
  if (aiWorking_ == value) return;
  aiWorking_ = value;
  emit aiWorkingChanged();
}

void SorvoModel::setDraftValue(std::optional<SorvoPipeline> value) {
  if (!draft_ && !value) return;
  draft_ = std::move(value);
  emit draftChanged();
}

void SorvoModel::setPreviewValue(std::shared_ptr<const SorvoPreview> value) {
  // This compares pointers, not contents, so a fresh preview with equal data is still announced.
  if (preview_ == value) return;
  preview_ = std::move(value);
  emit previewChanged();
}

void SorvoModel::setProposalValue(std::shared_ptr<const SorvoProposal> value, std::vector<SorvoRule> rules) {
  // The rules are not compared, so new rules take effect only together with a different proposal
  // object.
  if (proposal_ == value) return;
  proposal_ = std::move(value);
  proposalRules_ = std::move(rules);
  emit proposalChanged();
}

bool SorvoModel::persist(SorvoLibrary library) {
  if (readOnly_) return false;
  // Outcomes still waiting are added to the copy before saving, so the caller's version of the
  // library does not lose them.
  foldPendingOutcomes(library);
  try {
    store_.save(library);
  } catch (const std::exception& e) {
    setFailure(QStringLiteral("Could not save changes. Previous saved state is preserved. ") +
               QString::fromStdString(e.what()));
    return false;
  }
  // Cleared only after a successful save. When saving fails they stay and are folded into the next
  // attempt.
  pendingOutcomes_.clear();
  library_ = std::move(library);
  emit libraryChanged();
  return true;
}

// Matches by pipeline id, then by run id. An outcome whose pipeline or run is gone from the
// library changes nothing.
void SorvoModel::foldPendingOutcomes(SorvoLibrary& library) const {
  for (const auto& pending : pendingOutcomes_) {
    for (auto& pipeline : library.pipelines) {
      if (pipeline.id != pending.pipeline) continue;
      for (auto& run : pipeline.history) {
        if (run.id != pending.run.id) continue;
        run = pending.run;
        // A failed run also takes its pipeline off the schedule. One with a next run set ends up
        // manual with none, so a later start has to be requested.
        if (pending.run.status == SorvoRunStatus::failed) {
          pipeline.schedule = SorvoSchedule::manual();
          pipeline.nextRun.reset();
        }
        break;
      }
      break;
    }
  }
}

bool SorvoModel::hasUnsavedDraft() const { return draft_ && sorvoDraftIsUnsaved(*draft_, library_); }

bool SorvoModel::updateBusy() const {
  if (working_) return true;
  if (aiWorking_) return true;
  if (!running_.empty()) return true;
  return hasUnsavedDraft();
}

// Only the source counts, so editing rules keeps the preview matching while changing the file
// format does not. A preview made without a source matches only when no draft is open.
bool SorvoModel::previewMatchesSource() const {
  if (!preview_) return false;
  const std::optional<SorvoSource> current = draft_ ? std::optional<SorvoSource>(draft_->source) : std::nullopt;
  if (!previewSource_ && !current) return true;
  if (!previewSource_ || !current) return false;
  return *previewSource_ == *current;
}

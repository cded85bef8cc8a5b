// The preview and the AI planning request of the open draft.
#include <utility>

#include "background_task.h"
#include "sorvo_model.h"

namespace {

// Only HTTP sources use a bearer token, so only they ask the keyring: a
// file or SQLite preview must work on a desktop without a Secret Service.
std::optional<std::string> bearerFor(const SorvoTokenStore& tokens, const SorvoSource& source) {
  if (source.kind != SorvoSourceKind::http) return std::nullopt;
  return tokens.get(source.credentialID);
}

}  // namespace

// Works on a frozen copy of the draft: the background task sees only `captured`, and
// finishPreview() compares that copy with the draft as it is by then.
void SorvoModel::validate() {
  if (!draft_ || working_ || running_.count(draft_->id) || aiWorking_) return;
  if (shuttingDown_) return;
  setWorking(true);
  setFailure(QString());
  setNotice(QStringLiteral("Reading source and checking every row…"));
  setProposalValue(nullptr, {});
  const SorvoPipeline captured = *draft_;
  Task task;
  // Previews and AI requests draw from the same counter, so no two tasks share a number. If task 7
  // was replaced by task 8, a late result of 7 no longer matches and is dropped.
  task.generation = ++generation_;
  const std::uint64_t generation = task.generation;
  // The token shares its state with the stop source, which moves into previewTask_ on the next
  // line. A later request_stop() there therefore reaches the background task.
  const std::stop_token stop = task.stop.get_token();
  previewTask_ = std::move(task);
  auto tokens = environment_.tokens;
  auto preview = environment_.work.preview;
  sorvoRunInBackground<SorvoPreviewOutcome>(
      this,
      [tokens, preview, captured, stop] {
        // The token is read inside the task because a keyring may block, for instance while it
        // waits to be unlocked.
        const auto bearer = bearerFor(tokens, captured.source);
        return preview(captured, bearer, stop);
      },
      [this, generation, captured](SorvoTaskResult<SorvoPreviewOutcome> result) {
        finishPreview(generation, captured, std::move(result.value), result.cancelled, result.error);
      });
}

void SorvoModel::finishPreview(std::uint64_t generation, const SorvoPipeline& captured,
                               std::optional<SorvoPreviewOutcome> outcome, bool cancelled,
                               const std::string& error) {
  if (!previewTask_ || previewTask_->generation != generation) return;
  // A cancel that came after the value arrived still wins.
  if (previewTask_->stop.stop_requested()) cancelled = true;
  if (cancelled) {
    setNotice(QStringLiteral("Preview canceled"));
  } else if (!outcome) {
    setFailure(QString::fromStdString(error));
    setNotice(QString());
  } else if (!draft_ || draft_->id != captured.id || draft_->fingerprint() != captured.fingerprint()) {
    // The same id is not enough: a draft edited during the preview has another fingerprint, and
    // the result would describe rules or a source it no longer has.
    setFailure(QStringLiteral("The definition changed. Run another preview."));
    setNotice(QString());
  } else {
    setPreviewValue(outcome->preview);
    previewSource_ = captured.source;
    draft_->validatedSchema = outcome->inputSchema;
    // The validation is written to the draft and then saved, because tick() and start() look at
    // the library's copy, not at the draft.
    draft_->validatedFingerprint = captured.fingerprint();
    emit draftChanged();
    // The row counts replace the "Saved" notice. If the save is refused, its failure text stays
    // and no validation is announced.
    if (saveDraft()) {
      setNotice(QStringLiteral("Validated · %1 rows read → %2 rows ready. No output published.")
                    .arg(outcome->inputRows)
                    .arg(outcome->outputRows));
    }
  }
  setWorking(false);
  // The task must be gone before the call below, which does nothing while previewTask_ is set.
  previewTask_.reset();
  finishShutdownIfIdle();
}

void SorvoModel::ask(const std::string& instruction, SorvoProvider provider, const std::string& endpoint,
                     const std::string& model, const std::string& executable) {
  if (shuttingDown_) return;
  // The task dereferences the preview, so ask() must not get past this point without one. A
  // preview made from another source would give the planner the wrong columns.
  if (!draft_ || !preview_ || !previewMatchesSource() || aiWorking_ || working_ || running_.count(draft_->id)) {
    setFailure(QStringLiteral("Preview the current source first so AI can use its correct schema."));
    return;
  }
  setAIWorking(true);
  setProposalValue(nullptr, {});
  setFailure(QString());
  const SorvoPipeline copy = *draft_;
  const std::string fingerprint = copy.fingerprint();
  Task task;
  task.generation = ++generation_;
  const std::uint64_t generation = task.generation;
  const std::stop_token stop = task.stop.get_token();
  aiTask_ = std::move(task);
  SorvoPlanRequest request{provider, endpoint, model, instruction, executable};
  auto propose = environment_.work.propose;
  // The shared pointer keeps this preview alive for the task even if the model drops or replaces
  // its own in the meantime.
  std::shared_ptr<const SorvoPreview> preview = preview_;
  sorvoRunInBackground<SorvoProposalOutcome>(
      this,
      [propose, request, preview, rules = copy.rules, stop] { return propose(request, *preview, rules, stop); },
      [this, generation, fingerprint](SorvoTaskResult<SorvoProposalOutcome> result) {
        finishAsk(generation, fingerprint, std::move(result.value), result.cancelled, result.error);
      });
}

void SorvoModel::finishAsk(std::uint64_t generation, const std::string& capturedFingerprint,
                           std::optional<SorvoProposalOutcome> outcome, bool cancelled, const std::string& error) {
  if (!aiTask_ || aiTask_->generation != generation) return;
  if (aiTask_->stop.stop_requested()) cancelled = true;
  if (cancelled) {
    setNotice(QStringLiteral("AI request canceled"));
  } else if (!outcome) {
    setFailure(QString::fromStdString(error));
  } else if (!draft_ || draft_->fingerprint() != capturedFingerprint) {
    setFailure(QStringLiteral("The definition changed while AI was planning. Ask again using the current preview."));
  } else {
    // A proposal is only stored here. The draft's rules change when applyProposal() is called.
    setProposalValue(outcome->proposal, outcome->rules);
  }
  setAIWorking(false);
  aiTask_.reset();
  finishShutdownIfIdle();
}

void SorvoModel::applyProposal() {
  if (!proposal_) return;
  if (draft_) {
    draft_->rules = proposalRules_;
    emit draftChanged();
  }
  setProposalValue(nullptr, {});
  // The preview was made with the old rules, so it goes. The draft is changed but not saved here.
  setPreviewValue(nullptr);
  setNotice(QStringLiteral("Proposal applied. Preview again before running."));
}

void SorvoModel::cancel() {
  // A stop is only a request. The tasks and their busy flags stay until finishPreview(),
  // finishAsk() or finishRun() has seen the end.
  if (previewTask_) previewTask_->stop.request_stop();
  if (aiTask_) aiTask_->stop.request_stop();
  if (draft_) {
    // Runs are keyed by pipeline id, so runs of pipelines other than the open draft carry on.
    if (auto it = tasks_.find(draft_->id); it != tasks_.end()) it->second.stop.request_stop();
  }
}

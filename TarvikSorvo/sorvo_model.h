#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "engine_work.h"
#include "sorvo/date.h"
#include "sorvo/pipeline.h"
#include "sorvo/schedule.h"
#include "sorvo/store.h"
#include "sorvo_credentials.h"

class QTimer;


// What the model needs from outside; tests pass their own clock, calendar,
// token store and engine work.
struct SorvoModelEnvironment {
  std::function<double()> now = SorvoDate::now;  // seconds since 2001
  SorvoCalendar calendar = SorvoCalendar::current();
  SorvoTokenStore tokens = SorvoTokenStore::keyring();
  SorvoEngineWork work = SorvoEngineWork::engine();
  int tickIntervalMs = 15'000;
};

// The application's single view model. Lives on the main thread; every
// state a view shows is a property with a change signal. Engine work
// (previews, runs, planning, table listings, token reads) runs on
// background threads and comes back as queued calls; the main thread never
// waits for it. Every library change goes through persist(), so `library`
// always equals what the store last saved.
class SorvoModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
  Q_PROPERTY(QString failure READ failure WRITE setFailure NOTIFY failureChanged)
  Q_PROPERTY(bool working READ working NOTIFY workingChanged)
  Q_PROPERTY(bool aiWorking READ aiWorking NOTIFY aiWorkingChanged)
  Q_PROPERTY(bool readOnly READ readOnly NOTIFY readOnlyChanged)
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)

 public:
  // Loads the library in `root` (recovering runs left running), saves it
  // once and starts the scheduler. A load or first-save failure becomes
  // `failure` and leaves the model read-only for its whole life.
  explicit SorvoModel(std::filesystem::path root, SorvoModelEnvironment environment = {},
                      QObject* parent = nullptr);
  ~SorvoModel() override;

  // --- published state
  const SorvoLibrary& library() const { return library_; }
  const std::optional<SorvoPipeline>& draft() const { return draft_; }
  // Replaces the open draft with `pipeline` when it is the same pipeline
  // (same id); false, changing nothing, without a draft or for another id.
  // Views write through SorvoDraftBinding, which also checks its own id.
  bool setDraft(const SorvoPipeline& pipeline);
  std::shared_ptr<const SorvoPreview> preview() const { return preview_; }
  // Editing steps drop a preview that no longer fits.
  void clearPreview();
  std::shared_ptr<const SorvoProposal> proposal() const { return proposal_; }
  const std::vector<SorvoRule>& proposalRules() const { return proposalRules_; }
  void clearProposal();
  QString notice() const { return notice_; }
  // The pipeline whose publication `notice` announces; none for every
  // other notice. Scheduled runs of any pipeline publish into the one
  // shared notice, so a view showing one pipeline tests this first.
  const std::optional<SorvoUUID>& noticePipeline() const { return noticePipeline_; }
  QString failure() const { return failure_; }
  void setFailure(const QString& text);  // the banner dismisses with ""
  bool working() const { return working_; }
  bool aiWorking() const { return aiWorking_; }
  const std::set<SorvoUUID>& running() const { return running_; }
  bool readOnly() const { return readOnly_; }
  QString search() const { return search_; }
  void setSearch(const QString& text);
  const SorvoStore& store() const { return store_; }
  // What the model was built with; views that reach the keyring or the
  // engine themselves (the source form) use the same token store and
  // engine work, so tests stand in for both in one place.
  const SorvoModelEnvironment& environment() const { return environment_; }

  bool hasUnsavedDraft() const;
  // Busy while a preview, an AI request or a run is under way, or the open
  // draft differs from its saved copy.
  bool updateBusy() const;
  // A preview exists and was made from the draft's current source.
  bool previewMatchesSource() const;
  // Set from shutdown() until resume(): no new work starts meanwhile.
  bool shuttingDown() const { return shuttingDown_; }

  // Saves `library` and publishes it; false (with `failure` set) when the
  // store refused, silently false while read-only. Outcomes of runs whose
  // recording failed are folded into every save until one succeeds.
  bool persist(SorvoLibrary library);

  // --- draft lifecycle
  void create();
  // Ids are taken by value: a caller may pass one that lives in `library`,
  // which these operations replace.
  void select(std::optional<SorvoUUID> id);
  bool saveDraft();
  void remove(SorvoUUID id);
  void chooseSourceKind(SorvoSourceKind kind);
  void example();
  // Open a non-modal file dialog (parented to setDialogParent's widget);
  // the chosen path goes to applyPickedFile / applyPickedDestination.
  void pickFile();
  void pickDestination();
  void applyPickedFile(const QString& path);
  void applyPickedDestination(const QString& path);
  void setDialogParent(QWidget* parent) { dialogParent_ = parent; }

  // --- preview and planning
  void validate();
  void ask(const std::string& instruction, SorvoProvider provider, const std::string& endpoint,
           const std::string& model, const std::string& executable);
  void applyProposal();
  // Cancels the preview, the AI request and the open draft's run.
  void cancel();

  // --- scheduler, runs and shutdown
  void tick();
  void start(SorvoUUID id);
  // Stops the timer, refuses new work, cancels everything and, once every
  // task has ended, offers the draft to saveDraft and emits
  // shutdownFinished with its answer. Returns at once.
  void shutdown();
  // Undoes shutdown() after a quit the user called off: work may start
  // again and the timer runs.
  void resume();

 signals:
  void libraryChanged();
  void draftChanged();
  void previewChanged();
  void proposalChanged();
  void noticeChanged();
  void failureChanged();
  void workingChanged();
  void aiWorkingChanged();
  void runningChanged();
  void readOnlyChanged();
  void searchChanged();
  void shutdownFinished(bool draftSaved);

 private:
  struct Task {
    std::stop_source stop;
    std::uint64_t generation = 0;
  };
  struct PendingOutcome {
    SorvoUUID pipeline;
    SorvoRun run;
  };

  double now() const { return environment_.now(); }
  // Every notice but a publication's belongs to no pipeline.
  void setNotice(const QString& text) { setNotice(text, std::nullopt); }
  void setNotice(const QString& text, std::optional<SorvoUUID> pipeline);
  void setWorking(bool value);
  void setAIWorking(bool value);
  void setDraftValue(std::optional<SorvoPipeline> value);
  void setPreviewValue(std::shared_ptr<const SorvoPreview> value);
  void setProposalValue(std::shared_ptr<const SorvoProposal> value, std::vector<SorvoRule> rules);
  // Opens `pipeline` (or nothing) as the draft, with no preview or proposal.
  void openDraft(std::optional<SorvoPipeline> pipeline);
  // Saves the library with `pipeline` first and opens it as the draft; false
  // when persist() refused, leaving the draft as it was.
  bool addAndOpen(SorvoPipeline pipeline);
  void foldPendingOutcomes(SorvoLibrary& library) const;

  void finishPreview(std::uint64_t generation, const SorvoPipeline& captured,
                     std::optional<SorvoPreviewOutcome> outcome, bool cancelled, const std::string& error);
  void finishAsk(std::uint64_t generation, const std::string& capturedFingerprint,
                 std::optional<SorvoProposalOutcome> outcome, bool cancelled, const std::string& error);
  void finishRun(const SorvoUUID& pipelineID, const SorvoPipeline& copy, SorvoRun finished);
  void finishTableListing(const SorvoUUID& draftID, const SorvoSource& source,
                          std::optional<std::vector<std::string>> tables, const std::string& error);
  void finishShutdownIfIdle();

  SorvoModelEnvironment environment_;
  SorvoLibrary library_;
  std::optional<SorvoPipeline> draft_;
  std::shared_ptr<const SorvoPreview> preview_;
  std::shared_ptr<const SorvoProposal> proposal_;
  std::vector<SorvoRule> proposalRules_;
  QString notice_;
  std::optional<SorvoUUID> noticePipeline_;
  QString failure_;
  bool working_ = false;
  bool aiWorking_ = false;
  std::set<SorvoUUID> running_;
  bool readOnly_ = false;
  QString search_;
  SorvoStore store_;
  QTimer* ticker_ = nullptr;
  std::map<SorvoUUID, Task> tasks_;
  std::optional<Task> previewTask_;
  std::optional<Task> aiTask_;
  std::optional<SorvoSource> previewSource_;

  std::uint64_t generation_ = 0;
  std::vector<PendingOutcome> pendingOutcomes_;
  bool shuttingDown_ = false;
  bool shutdownAwaiting_ = false;
  QPointer<QWidget> dialogParent_;
};

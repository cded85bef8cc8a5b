/*
 * Drives a SorvoModel through runs of a pipeline and compares the library it shows with the one
 * read back from disk. A test typically seeds the library, builds the model on it, starts a run
 * with start() or tick(), and turns the event loop until running() is empty. File pipelines finish
 * by themselves, while HTTP pipelines stay in flight until server.open(), which leaves a stable
 * window for acting in the middle of a run. The fixture's clock_ is the time the scheduler goes
 * by, so due times are set relative to it and a test moves it by hand.
 */
#include <QSignalSpy>

#include <functional>

#include "support/model_fixture.h"
#include "support/model_http_server.h"

namespace {

class ModelRunsTest : public ModelFixture {
 protected:
  // The tests read a run's outcome right after this turns true, so the model must not clear
  // running() before it has dealt with the outcome.
  static bool idle(const SorvoModel& model) { return model.running().empty(); }
  // History is newest first, so index 0 is the latest run. The id must be in the library, and the
  // reference points into that library, so fetch it again after anything that may store a new one.
  static const SorvoRun& head(const SorvoModel& model, const SorvoUUID& id) {
    return find(model.library(), id)->history.at(0);
  }
};

TEST_F(ModelRunsTest, ManualRunPublishesAndRecordsTheOutcome) {
  const SorvoPipeline p = validatedFilePipeline("orders");
  seed({p});
  auto model = makeModel();
  model->start(p.id);
  EXPECT_EQ(model->running().count(p.id), 1u);
  // The wait comes only after this check, so start() itself must write the running record. The
  // next launch needs that record to notice a run that was cut off.
  EXPECT_EQ(savedLibrary().pipelines[0].history.at(0).status, SorvoRunStatus::running);
  ASSERT_TRUE(waitFor([&] { return idle(*model); }));
  const SorvoRun& run = head(*model, p.id);
  EXPECT_EQ(run.status, SorvoRunStatus::succeeded);
  EXPECT_EQ(run.outputRows, 3);
  ASSERT_TRUE(run.outputPath);
  EXPECT_TRUE(std::filesystem::is_directory(*run.outputPath));
  EXPECT_EQ(model->notice(), QString("Published 3 rows · %1 bytes").arg(run.outputBytes));
  EXPECT_EQ(savedLibrary().pipelines[0].history.at(0).status, SorvoRunStatus::succeeded);
}

TEST_F(ModelRunsTest, StartIsRefusedWhenItCannotRun) {
  struct Case {
    const char* what;
    bool validated;
    bool knownID;
    const char* failure;
  };
  const Case cases[] = {
      {"not validated", false, true, "Preview this pipeline successfully before running it."},
      {"unknown id", true, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SorvoPipeline p = validatedFilePipeline("p");
    // A fingerprint is still present but no longer fits the definition, so start() has to compare
    // it and not just see that one exists.
    if (!c.validated) p.validatedFingerprint = "old";
    seed({p});
    auto model = makeModel();
    model->start(c.knownID ? p.id : SorvoUUID::random());
    EXPECT_TRUE(model->running().empty());
    EXPECT_EQ(model->failure(), c.failure);
    EXPECT_TRUE(savedLibrary().pipelines[0].history.empty());
  }
}

TEST_F(ModelRunsTest, DuePipelineRunsOnceAfterMissedSlotsAndNotAgainWhileInFlight) {
  ModelHttpServer server;
  SorvoPipeline p = validatedHttpPipeline("api", server.url(), scratch("out").string());
  p.schedule = SorvoSchedule::interval(15);
  p.nextRun = clock_ - 4 * 900 - 1;  // four slots missed while asleep
  seed({p});
  auto model = makeModel();
  model->tick();
  ASSERT_EQ(model->running().size(), 1u);
  // The next run is counted from now, not from the missed slot. interval(15) is 900 seconds, so
  // now gives clock_ + 900, while steps of 900 from clock_ - 3601 would have given clock_ + 899.
  EXPECT_EQ(find(model->library(), p.id)->nextRun, clock_ + 900);
  ASSERT_TRUE(waitFor([&] { return server.requests() == 1; }));

  // The step of 2000 seconds puts the clock 1100 past the nextRun stored above. Neither the
  // scheduler nor a start by hand may add a second run.
  clock_ += 2000;  // due again, but its run is still in flight
  model->tick();
  model->start(p.id);
  EXPECT_EQ(find(model->library(), p.id)->history.size(), 1u);
  EXPECT_TRUE(model->updateBusy());  // a run alone makes the updater wait

  server.open();
  ASSERT_TRUE(waitFor([&] { return idle(*model); }));
  EXPECT_EQ(find(model->library(), p.id)->history.size(), 1u);
  EXPECT_EQ(head(*model, p.id).status, SorvoRunStatus::succeeded);
  // Counting requests catches a second run even if it left no record in the history.
  EXPECT_EQ(server.requests(), 1);
}

TEST_F(ModelRunsTest, HistoryKeepsTheNewestFiftyRuns) {
  SorvoPipeline p = validatedFilePipeline("busy");
  for (int i = 0; i < 50; ++i) {
    SorvoRun old(SorvoRunStatus::succeeded);
    old.started = i;  // 0 is the newest
    p.history.push_back(old);
  }
  // This is the record with started 49, the one that has to make room for the new run.
  const SorvoUUID oldest = p.history.back().id;
  seed({p});
  auto model = makeModel();
  model->start(p.id);
  // The cap already holds when the run starts: 50 old records and the new one make 51, and the
  // last is dropped. The reference is not used after the wait below, because recording the outcome
  // may replace what it points to.
  const auto& history = find(model->library(), p.id)->history;
  ASSERT_EQ(history.size(), 50u);
  EXPECT_EQ(history[0].status, SorvoRunStatus::running);
  EXPECT_EQ(history[1].started, 0);
  for (const auto& run : history) EXPECT_NE(run.id, oldest);
  ASSERT_TRUE(waitFor([&] { return idle(*model); }));
}

TEST_F(ModelRunsTest, FailedRunMakesTheScheduleManualAndShowsItsError) {
  SorvoPipeline p = validatedFilePipeline("broken");
  p.schedule = SorvoSchedule::interval(5);
  p.nextRun = clock_ - 1;
  seed({p});
  // The fingerprint still matches, so the run is allowed to start and fails only when it reads its
  // source.
  std::filesystem::remove(p.source.location);  // the source is gone
  auto model = makeModel();
  model->tick();
  ASSERT_TRUE(waitFor([&] { return idle(*model); }));
  const SorvoPipeline& stored = *find(model->library(), p.id);
  EXPECT_EQ(stored.history.at(0).status, SorvoRunStatus::failed);
  // A failure takes the pipeline off its schedule and clears nextRun, so later ticks find nothing
  // due and do not repeat the same error.
  EXPECT_TRUE(stored.schedule.isManual());
  EXPECT_FALSE(stored.nextRun);
  ASSERT_TRUE(stored.history[0].error);
  EXPECT_EQ(model->failure().toStdString(), *stored.history[0].error);
  EXPECT_TRUE(savedLibrary().pipelines[0].schedule.isManual());
}

TEST_F(ModelRunsTest, CancelledRunIsRecordedAndKeepsItsSchedule) {
  ModelHttpServer server;  // silent
  SorvoPipeline p = validatedHttpPipeline("api", server.url(), scratch("out").string());
  p.schedule = SorvoSchedule::interval(60);
  seed({p});
  auto model = makeModel();
  // Selecting the pipeline gives the model a draft, whose history must show the canceled run as
  // well as the library's.
  model->select(p.id);
  model->start(p.id);
  // Once the request has arrived the run is surely in flight, so cancel() has to interrupt a wait
  // for an answer that does not come.
  ASSERT_TRUE(waitFor([&] { return server.requests() == 1; }));
  model->cancel();
  ASSERT_TRUE(waitFor([&] { return idle(*model); }, 5000));
  const SorvoPipeline& stored = *find(model->library(), p.id);
  EXPECT_EQ(stored.history.at(0).status, SorvoRunStatus::canceled);
  EXPECT_EQ(stored.history.at(0).error, "Canceled before publication.");
  EXPECT_EQ(model->failure(), "Canceled before publication.");
  // A cancel, unlike a failure, leaves the schedule as it was.
  EXPECT_EQ(stored.schedule, SorvoSchedule::interval(60));
  EXPECT_EQ(model->draft()->history.at(0).status, SorvoRunStatus::canceled);
  // The destination may have been created before the cancel, but no output or partial file may be
  // left in it.
  EXPECT_TRUE(!std::filesystem::exists(scratch("out")) || std::filesystem::is_empty(scratch("out")));
}

TEST_F(ModelRunsTest, SavingDuringARunWritesNothingUnlessTheDefinitionChanged) {
  ModelHttpServer server;
  const SorvoPipeline p = validatedHttpPipeline("api", server.url(), scratch("out").string());
  seed({p});
  auto model = makeModel();
  model->select(p.id);
  model->start(p.id);
  ASSERT_TRUE(waitFor([&] { return server.requests() == 1; }));
  // Read after start(), so the running record is already in the file and a difference would come
  // from saveDraft().
  const std::string before = SorvoFiles::read(SorvoStore(root()).libraryPath());
  EXPECT_TRUE(model->saveDraft());
  EXPECT_EQ(SorvoFiles::read(SorvoStore(root()).libraryPath()), before);

  editDraft(*model, [&](SorvoPipeline& d) { d.rules.push_back(SorvoRule::make(SorvoOperation::trim, "city")); });
  // With a changed definition the save is refused, whereas the unchanged draft above counted as
  // saved.
  EXPECT_FALSE(model->saveDraft());
  EXPECT_EQ(model->failure(), "Wait for this run to finish before saving changes.");
  model->validate();  // no preview while the draft's own run is in flight
  EXPECT_FALSE(model->working());
  server.open();
  ASSERT_TRUE(waitFor([&] { return idle(*model); }));
}

TEST_F(ModelRunsTest, DraftScheduleChangedDuringTheRunSurvivesItsEnd) {
  ModelHttpServer server;
  SorvoPipeline p = validatedHttpPipeline("api", server.url(), scratch("out").string());
  p.schedule = SorvoSchedule::interval(15);
  seed({p});
  auto model = makeModel();
  model->select(p.id);
  model->start(p.id);
  // The edit stays in the draft only; the library keeps interval(15) while the run finishes.
  editDraft(*model, [&](SorvoPipeline& d) { d.schedule = SorvoSchedule::daily(7, 30); });
  server.open();
  ASSERT_TRUE(waitFor([&] { return idle(*model); }));
  // The end of the run must bring its history into the draft without copying the stored schedule
  // over the edit.
  EXPECT_EQ(model->draft()->schedule, SorvoSchedule::daily(7, 30));
  EXPECT_EQ(model->draft()->history.at(0).status, SorvoRunStatus::succeeded);
}

TEST_F(ModelRunsTest, RunOfAPipelineRemovedMeanwhileStoresNothingButClearsRunning) {
  ModelHttpServer server;
  const SorvoPipeline p = validatedHttpPipeline("api", server.url(), scratch("out").string());
  seed({p});
  auto model = makeModel();
  model->start(p.id);
  model->remove(p.id);  // refused while it runs
  ASSERT_EQ(model->library().pipelines.size(), 1u);
  // persist() replaces the whole library and does not ask whether a run is in flight, so it gets
  // past the refusal in remove().
  ASSERT_TRUE(model->persist(SorvoLibrary()));  // gone by another way
  server.open();
  ASSERT_TRUE(waitFor([&] { return idle(*model); }));
  EXPECT_TRUE(model->library().pipelines.empty());
  EXPECT_TRUE(savedLibrary().pipelines.empty());
  // The output is still published and announced; only the history record has no pipeline to go to.
  EXPECT_TRUE(model->notice().startsWith("Published 2 rows · "));
}

TEST_F(ModelRunsTest, OutcomeWhoseSaveFailedIsWrittenByTheNextSave) {
  ModelHttpServer server;
  const SorvoPipeline p = validatedHttpPipeline("api", server.url(), scratch("out").string());
  seed({p});
  auto model = makeModel();
  model->start(p.id);
  ASSERT_TRUE(waitFor([&] { return server.requests() == 1; }));
  // Saving breaks after the running record is stored, so it is the write of the outcome that
  // fails.
  breakSaves();
  server.open();
  ASSERT_TRUE(waitFor([&] { return idle(*model); }));
  EXPECT_TRUE(model->failure().startsWith("Could not save changes. Previous saved state is preserved. "));
  // The library in memory stays at the last saved state, so it still says running although
  // running() is empty. The model has to hold the outcome until a save works.
  EXPECT_EQ(head(*model, p.id).status, SorvoRunStatus::running);

  repairSaves();
  model->create();  // any later save
  EXPECT_EQ(head(*model, p.id).status, SorvoRunStatus::succeeded);
  EXPECT_EQ(find(savedLibrary(), p.id)->history.at(0).status, SorvoRunStatus::succeeded);
}

TEST_F(ModelRunsTest, ShutdownCancelsWorkRefusesNewWorkAndSavesTheDraft) {
  ModelHttpServer server;  // silent: only cancellation ends the run
  SorvoPipeline due = validatedFilePipeline("due");
  due.schedule = SorvoSchedule::interval(5);
  due.nextRun = clock_ - 1;
  const SorvoPipeline api = validatedHttpPipeline("api", server.url(), scratch("out").string());
  seed({api, due});
  auto model = makeModel();
  model->select(api.id);
  model->start(api.id);
  ASSERT_TRUE(waitFor([&] { return server.requests() == 1; }));
  editDraft(*model, [&](SorvoPipeline& d) { d.name = "renamed before quitting"; });

  // The spy has to be connected before shutdown(), or a signal sent early would be missed.
  QSignalSpy finished(model.get(), &SorvoModel::shutdownFinished);
  model->shutdown();
  // Each of these would start work in a model that is not shutting down: one pipeline is due,
  // start() names it directly, and validate() asks for a preview.
  model->tick();
  model->start(due.id);
  model->validate();
  EXPECT_EQ(find(model->library(), due.id)->history.size(), 0u);
  EXPECT_FALSE(model->working());
  ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }, 5000));
  // The signal's argument tells whether the draft was saved, here although its definition had
  // changed during a run.
  EXPECT_TRUE(finished.at(0).at(0).toBool());
  EXPECT_TRUE(model->running().empty());
  const SorvoLibrary saved = savedLibrary();
  EXPECT_EQ(find(saved, api.id)->history.at(0).status, SorvoRunStatus::canceled);
  EXPECT_EQ(find(saved, api.id)->name, "renamed before quitting");

  // The due pipeline kept its past nextRun through the shutdown, so the first tick after resume()
  // starts it.
  model->resume();
  model->tick();
  EXPECT_EQ(model->running().count(due.id), 1u);
  ASSERT_TRUE(waitFor([&] { return idle(*model); }));
}

TEST_F(ModelRunsTest, ShutdownReportsADraftThatCouldNotBeSaved) {
  auto model = makeModel();
  model->create();
  editDraft(*model, [&](SorvoPipeline& d) { d.name = "unsaved"; });
  breakSaves();
  QSignalSpy finished(model.get(), &SorvoModel::shutdownFinished);
  model->shutdown();
  ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
  // Shutdown still finishes when the save fails; it reports false so that the caller can tell the
  // edit is not on disk.
  EXPECT_FALSE(finished.at(0).at(0).toBool());
  EXPECT_TRUE(model->failure().startsWith("Could not save changes."));
}

TEST_F(ModelRunsTest, ReadOnlyModelNeverStartsRuns) {
  SorvoPipeline p = validatedFilePipeline("p");
  p.schedule = SorvoSchedule::interval(5);
  p.nextRun = clock_ - 1;
  seed({p});
  // This must come before makeModel(), because the model makes its first save while starting up.
  breakSaves();  // the first save fails: read-only
  auto model = makeModel();
  ASSERT_TRUE(model->readOnly());
  // The pipeline is both validated and due, so only the read-only state keeps tick() and start()
  // from running it.
  model->tick();
  model->start(p.id);
  EXPECT_TRUE(model->running().empty());
}

}  // namespace

/*
 * Checks what a SorvoModel shows and what it leaves on disk when its library is missing,
 * undecodable, cut off during a run or impossible to save, and when a draft counts as unsaved. The
 * model loads the library and saves it once while starting up, so a test must prepare files or
 * call breakSaves() before makeModel() to affect that phase. A failure there makes the model
 * read-only, whereas a later failed save only keeps the previous library. The draft tests then
 * compare edited copies of a pipeline with the stored one.
 */
#include <QSignalSpy>
#include <QTimer>

#include <functional>

#include "draft_state.h"
#include "support/model_fixture.h"

namespace {

using ModelStateTest = ModelFixture;

TEST_F(ModelStateTest, NoLibraryFileStartsEmptyAndWritesOneAtOnce) {
  auto model = makeModel();
  EXPECT_FALSE(model->readOnly());
  EXPECT_TRUE(model->library().pipelines.empty());
  EXPECT_TRUE(model->failure().isEmpty());
  EXPECT_TRUE(std::filesystem::exists(SorvoStore(root()).libraryPath()));
}

TEST_F(ModelStateTest, UndecodableLibraryLeavesTheModelReadOnlyAndTheFileUntouched) {
  std::filesystem::create_directories(root());
  const auto file = SorvoStore(root()).libraryPath();
  // The text is valid JSON up to where it is cut off, like a file that was only partly written.
  SorvoFiles::writeAtomically(file, "{\"version\": 1, \"pipelines\": [", 0600);
  auto model = makeModel();
  EXPECT_TRUE(model->readOnly());
  EXPECT_TRUE(model->library().pipelines.empty());
  EXPECT_TRUE(model->failure().startsWith("Sorvo could not read its saved library.")) << model->failure().toStdString();

  // Clearing the start-up message lets the check below prove that the refused calls set none of
  // their own.
  model->setFailure("");
  model->create();
  model->example();
  EXPECT_FALSE(model->persist(SorvoLibrary()));
  EXPECT_TRUE(model->failure().isEmpty());  // refusals are silent
  EXPECT_FALSE(model->draft());
  EXPECT_EQ(SorvoFiles::read(file), "{\"version\": 1, \"pipelines\": [");
  // A refused save must not touch the backup either, since the unread file may be the only copy of
  // the user's pipelines.
  EXPECT_FALSE(std::filesystem::exists(SorvoStore(root()).backupPath()));
}

TEST_F(ModelStateTest, RunLeftRunningIsInterruptedAndItsScheduleBecomesManual) {
  SorvoPipeline pipeline = validatedFilePipeline("hourly");
  pipeline.schedule = SorvoSchedule::interval(60);
  // The next run lies in the future, so nothing is due and the change to manual comes from the
  // interrupted run alone.
  pipeline.nextRun = clock_ + 60;
  SorvoRun left(SorvoRunStatus::running);
  left.started = clock_ - 100;
  pipeline.history.push_back(left);
  seed({pipeline});

  auto model = makeModel();
  ASSERT_FALSE(model->readOnly());
  const SorvoPipeline& shown = model->library().pipelines.at(0);
  EXPECT_EQ(shown.history.at(0).status, SorvoRunStatus::interrupted);
  EXPECT_TRUE(shown.schedule.isManual());
  EXPECT_FALSE(shown.nextRun);
  // The repair is saved during start-up, so another launch does not meet the running record again.
  EXPECT_EQ(savedLibrary().pipelines.at(0).history.at(0).status, SorvoRunStatus::interrupted);
}

TEST_F(ModelStateTest, FailingFirstSaveShowsTheLoadedLibraryReadOnly) {
  SorvoPipeline pipeline = validatedFilePipeline("kept");
  SorvoRun left(SorvoRunStatus::running);
  pipeline.history.push_back(left);
  seed({pipeline});
  breakSaves();

  auto model = makeModel();
  EXPECT_TRUE(model->readOnly());
  EXPECT_FALSE(model->failure().isEmpty());
  // The start-up failure has its own message; the one for later saves would wrongly suggest that
  // the model can still be edited.
  EXPECT_FALSE(model->failure().startsWith("Could not save changes"));
  ASSERT_EQ(model->library().pipelines.size(), 1u);
  // The repair shows in memory although it could not be saved, so here memory and disk differ on
  // purpose.
  EXPECT_EQ(model->library().pipelines[0].history[0].status, SorvoRunStatus::interrupted);
  // The file on disk still holds the running record: nothing was written.
  EXPECT_EQ(savedLibrary().pipelines.at(0).history.at(0).status, SorvoRunStatus::running);
}

TEST_F(ModelStateTest, LaterSaveFailureKeepsThePreviousLibraryAndSaysWhy) {
  auto model = makeModel();
  // The first save has already worked, so the model is not read-only and this failure takes the
  // path of an ordinary save.
  breakSaves();
  QSignalSpy changed(model.get(), &SorvoModel::libraryChanged);
  SorvoLibrary next;
  next.pipelines.push_back(SorvoPipeline("new", SorvoSource(), ""));
  EXPECT_FALSE(model->persist(next));
  EXPECT_TRUE(model->library().pipelines.empty());
  // Views refresh on this signal, so it must not be sent for a library that was not taken over.
  EXPECT_EQ(changed.count(), 0);
  EXPECT_TRUE(model->failure().startsWith("Could not save changes. Previous saved state is preserved. "));
  // The message must be longer than its fixed beginning, which means the cause was appended.
  EXPECT_GT(model->failure().size(), QString("Could not save changes. Previous saved state is preserved. ").size());
}

TEST_F(ModelStateTest, UnsavedDraftComparesTheDefinitionButNotHistoryOrNextRun) {
  struct Case {
    const char* what;
    std::function<void(SorvoPipeline&)> change;
    bool unsaved;
  };
  // The comparison is exact, so a trailing space counts as a change. Fields that do not define the
  // pipeline, such as history, next run and creation time, must not count, or a finished run would
  // make an untouched draft look edited.
  const Case cases[] = {
      {"nothing", [](SorvoPipeline&) {}, false},
      {"name", [](SorvoPipeline& p) { p.name += "!"; }, true},
      {"trailing space in name", [](SorvoPipeline& p) { p.name += " "; }, true},
      {"source location", [](SorvoPipeline& p) { p.source.location += "x"; }, true},
      {"source credential", [](SorvoPipeline& p) { p.source.credentialID = "other"; }, true},
      {"rules", [](SorvoPipeline& p) { p.rules.push_back(SorvoRule::make(SorvoOperation::trim, "region")); }, true},
      {"destination", [](SorvoPipeline& p) { p.destination = "/elsewhere"; }, true},
      {"output format", [](SorvoPipeline& p) { p.outputFormat = SorvoFormat::json; }, true},
      {"statistics flag", [](SorvoPipeline& p) { p.includeProfile = !p.includeProfile; }, true},
      {"schedule", [](SorvoPipeline& p) { p.schedule = SorvoSchedule::interval(5); }, true},
      {"schema dropped", [](SorvoPipeline& p) { p.validatedSchema.reset(); }, true},
      {"fingerprint dropped", [](SorvoPipeline& p) { p.validatedFingerprint.reset(); }, true},
      {"history", [](SorvoPipeline& p) { p.history.push_back(SorvoRun(SorvoRunStatus::failed)); }, false},
      {"next run", [](SorvoPipeline& p) { p.nextRun = 12.0; }, false},
      {"creation time", [](SorvoPipeline& p) { p.created += 5; }, false},
  };
  const SorvoPipeline saved = validatedFilePipeline("saved");
  seed({saved});
  auto model = makeModel();
  model->select(saved.id);
  ASSERT_TRUE(model->draft());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from the saved pipeline again, so changes do not add up from one row to
    // the next.
    SorvoPipeline edited = saved;
    c.change(edited);
    model->setDraft(edited);
    EXPECT_EQ(model->hasUnsavedDraft(), c.unsaved);
    // No run or preview is active here, so the draft alone decides whether the updater has to
    // wait.
    EXPECT_EQ(model->updateBusy(), c.unsaved);
  }
}

TEST_F(ModelStateTest, NoDraftAndAFreshlyCreatedDraftAreNotUnsaved) {
  auto model = makeModel();
  EXPECT_FALSE(model->hasUnsavedDraft());
  EXPECT_FALSE(model->updateBusy());
  model->create();
  ASSERT_TRUE(model->draft());
  // create() stores the new pipeline as well as opening it, so the draft has an equal partner in
  // the library.
  EXPECT_FALSE(model->hasUnsavedDraft());
  EXPECT_FALSE(model->updateBusy());

  model->remove(model->draft()->id);
  EXPECT_FALSE(model->draft());
}

// Views write drafts only to their own id, so the model's API cannot make
// a draft the library lacks; the rule that hasUnsavedDraft (and so
// updateBusy and the quit prompt) applies is checked on its own.
TEST(DraftStateTest, ADraftTheLibraryLacksIsUnsaved) {
  SorvoLibrary library;
  const SorvoPipeline saved("Orders", SorvoSource{}, "/tmp/out");
  library.pipelines.push_back(saved);
  SorvoPipeline neverSaved = saved;
  // Only the id differs, which shows that the stored pipeline is looked up by id and not by equal
  // content.
  neverSaved.id = SorvoUUID::random();
  EXPECT_TRUE(sorvoDraftIsUnsaved(neverSaved, library));
  EXPECT_FALSE(sorvoDraftIsUnsaved(saved, library));

}

TEST_F(ModelStateTest, TimerTicksEvenWhenStartUpFailed) {
  std::filesystem::create_directories(root());
  SorvoFiles::writeAtomically(SorvoStore(root()).libraryPath(), "not json", 0600);
  SorvoModelEnvironment env = environment();
  env.tickIntervalMs = 5;
  auto model = makeModel(std::move(env));
  ASSERT_TRUE(model->readOnly());
  // The search has no name to go by and takes one QTimer below the model, so a second timer there
  // could make this test check the wrong one.
  QTimer* ticker = model->findChild<QTimer*>();
  ASSERT_NE(ticker, nullptr);
  EXPECT_TRUE(ticker->isActive());
}

}  // namespace

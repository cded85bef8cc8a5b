/*
 * Checks how the model handles its open draft: creating, editing, saving, switching, removing,
 * loading the example and picking sources or folders. Most tests seed a library, build a model on
 * it, change the draft through editDraft() and compare the draft with the library in memory or on
 * disk. Creating, selecting another pipeline and loading the example all save the open draft
 * first, so a failed save stops them. Errors end up in failure() and confirmations in notice().
 * Listing the tables of a picked database happens in the background, so those tests wait for the
 * result to be delivered.
 */
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QSignalSpy>

#include <sqlite3.h>

#include <functional>
#include <string>

#include "sorvo/text.h"
#include "support/model_fixture.h"

namespace {

using ModelDraftTest = ModelFixture;

// Saving trims white space at both ends, then keeps at most 100 characters, and falls back to a
// default name when nothing is left. Draft and library both have to hold the cleaned name
// afterwards.
TEST_F(ModelDraftTest, SavingTrimsAndCutsTheName) {
  struct Case {
    std::string name;
    std::string saved;
  };
  // "é" written as e + combining acute is one character of two scalars.
  std::string decomposed;
  // Each pass adds 3 bytes, so the name has 450 bytes and 300 scalars but only 150 characters. The
  // cut has to keep 100 whole pairs; counting scalars would keep just 50.
  for (int i = 0; i < 150; ++i) decomposed += "e\xCC\x81";
  std::string cut;
  for (int i = 0; i < 100; ++i) cut += "e\xCC\x81";
  // The last case fixes the order of the steps. Trimmed first, the name is 99 b's plus "cd", or
  // 101 characters, and the cut leaves the "c". Cutting first would count the tab and lose the
  // "c".
  const Case cases[] = {
      {"  Orders \n", "Orders"},
      {"   ", "Untitled pipeline"},
      {"", "Untitled pipeline"},
      {std::string(150, 'a'), std::string(100, 'a')},
      {decomposed, cut},
      {"\t" + std::string(99, 'b') + "cd  ", std::string(99, 'b') + "c"},
  };
  auto model = makeModel();
  model->create();
  // Every pass saves the same pipeline again, so it stays at index 0 of the library.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    editDraft(*model, [&](SorvoPipeline& draft) { draft.name = c.name; });
    ASSERT_TRUE(model->saveDraft());
    EXPECT_EQ(model->draft()->name, c.saved);
    EXPECT_EQ(model->library().pipelines.at(0).name, c.saved);
    EXPECT_EQ(model->notice(), "Saved");
    EXPECT_FALSE(model->hasUnsavedDraft());
  }
}

// A pipeline that isn't validated or runs manually loses its next run on saving. Otherwise an
// unchanged schedule keeps the time it has, and a changed schedule or an absent time gets a new
// one counted from now.
TEST_F(ModelDraftTest, SavingSetsTheNextRunOnlyForValidatedScheduledPipelines) {
  struct Case {
    const char* what;
    bool validated;
    SorvoSchedule savedSchedule;
    SorvoSchedule draftSchedule;
    std::optional<double> draftNextRun;
    std::optional<double> expected;
  };
  // The expected times are counted from this value, so it has to equal the time the model's clock
  // gives. Intervals are in minutes: interval(10) gives now + 600 and interval(15) gives now +
  // 900.
  const double now = 800'000'000;
  // The draft's now + 30 differs from every computed interval time, so the result shows whether
  // the old time was kept or replaced.
  const Case cases[] = {
      {"not validated", false, SorvoSchedule::interval(15), SorvoSchedule::interval(15), now + 30, std::nullopt},
      {"manual", true, SorvoSchedule::manual(), SorvoSchedule::manual(), now + 30, std::nullopt},
      {"same schedule keeps its next run", true, SorvoSchedule::interval(15), SorvoSchedule::interval(15), now + 30,
       now + 30},
      {"changed schedule moves it from now", true, SorvoSchedule::interval(15), SorvoSchedule::interval(10),
       now + 30, now + 600},
      {"no next run yet gets one", true, SorvoSchedule::interval(15), SorvoSchedule::interval(15), std::nullopt,
       now + 900},
      {"daily", true, SorvoSchedule::manual(), SorvoSchedule::daily(0, 0), std::nullopt,
       SorvoSchedule::daily(0, 0).next(now, SorvoCalendar::zone("UTC"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SorvoPipeline saved = validatedFilePipeline("timed");
    // A fingerprint that doesn't match the definition makes the pipeline count as not validated.
    if (!c.validated) saved.validatedFingerprint = "stale";
    saved.schedule = c.savedSchedule;
    // Each case seeds its own library and builds a new model, so no schedule carries over from the
    // case before.
    seed({saved});
    auto model = makeModel();
    model->select(saved.id);
    editDraft(*model, [&](SorvoPipeline& draft) {
      draft.schedule = c.draftSchedule;
      draft.nextRun = c.draftNextRun;
    });
    ASSERT_TRUE(model->saveDraft());
    EXPECT_EQ(model->draft()->nextRun, c.expected);
    EXPECT_EQ(model->library().pipelines.at(0).nextRun, c.expected);
  }
}

TEST_F(ModelDraftTest, SavingTakesTheSavedHistoryAndInsertsNewPipelinesOnTop) {
  SorvoPipeline older = validatedFilePipeline("older");
  older.history.push_back(SorvoRun(SorvoRunStatus::succeeded));
  seed({older});
  auto model = makeModel();
  model->select(older.id);
  // The draft's history is emptied, yet one run is expected after saving: history comes from the
  // library, so an open draft can't wipe recorded runs.
  editDraft(*model, [&](SorvoPipeline& draft) { draft.history.clear(); });
  ASSERT_TRUE(model->saveDraft());
  EXPECT_EQ(model->draft()->history.size(), 1u);
  model->create();
  ASSERT_EQ(model->library().pipelines.size(), 2u);
  // A new pipeline goes in at index 0 and pushes the older ones down.
  EXPECT_EQ(model->library().pipelines[0].name, "Untitled pipeline");
  EXPECT_EQ(model->library().pipelines[1].id, older.id);
}

TEST_F(ModelDraftTest, FailedSaveKeepsTheDraftAndBlocksSwitching) {
  const SorvoPipeline a = validatedFilePipeline("a");
  const SorvoPipeline b = validatedFilePipeline("b");
  seed({a, b});
  auto model = makeModel();
  model->select(a.id);
  editDraft(*model, [&](SorvoPipeline& draft) { draft.name = "a2"; });
  breakSaves();

  // Each step needs the draft saved first. While saving fails, each has to leave the draft "a2"
  // open, report the failure and add no pipeline.
  struct Step {
    const char* what;
    std::function<void()> call;
  };
  const Step steps[] = {
      {"save", [&] { EXPECT_FALSE(model->saveDraft()); }},
      {"select", [&] { model->select(b.id); }},
      {"create", [&] { model->create(); }},
      {"example", [&] { model->example(); }},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    // Cleared before each step, so the text checked below has to come from that step and not from
    // the one before.
    model->setFailure("");
    s.call();
    EXPECT_EQ(model->draft()->id, a.id);
    EXPECT_EQ(model->draft()->name, "a2");
    EXPECT_TRUE(model->failure().startsWith("Could not save changes."));
    EXPECT_EQ(model->library().pipelines.size(), 2u);
  }
  // The edit survived all the failed attempts, so the same select() now saves "a2" and moves on to
  // the other pipeline.
  repairSaves();
  model->select(b.id);
  EXPECT_EQ(model->draft()->id, b.id);
  EXPECT_EQ(find(model->library(), a.id)->name, "a2");
}

TEST_F(ModelDraftTest, CreateSelectAndRemoveResetTheirFields) {
  const SorvoPipeline saved = validatedFilePipeline("saved");
  seed({saved});
  auto model = makeModel();
  model->create();
  // Taken as a copy, because the draft is replaced and cleared by the calls that follow.
  const SorvoPipeline created = *model->draft();
  EXPECT_EQ(created.name, "Untitled pipeline");
  EXPECT_EQ(created.source.kind, SorvoSourceKind::file);
  EXPECT_EQ(created.source.format, SorvoFormat::csv);
  EXPECT_TRUE(SorvoUUID::parse(created.source.credentialID));
  EXPECT_TRUE(created.destination.empty());
  EXPECT_EQ(model->notice(), "");

  model->select(saved.id);
  EXPECT_EQ(model->draft()->id, saved.id);
  model->select(std::nullopt);
  EXPECT_FALSE(model->draft());
  // An id that isn't in the library closes the draft, just as selecting nothing does.
  model->select(SorvoUUID::random());
  EXPECT_FALSE(model->draft());

  // create() already put the pipeline in the library, so it can be opened again by id without a
  // separate save.
  model->select(created.id);
  model->remove(created.id);
  EXPECT_FALSE(model->draft());
  // The removal has to show in memory and, on the next line, in the library read back from disk.
  EXPECT_EQ(model->library().pipelines.size(), 1u);
  EXPECT_EQ(savedLibrary().pipelines.size(), 1u);
}

TEST_F(ModelDraftTest, ChoosingASourceKindResetsTheSourceButNotForTheSameKind) {
  struct Case {
    SorvoSourceKind kind;
    SorvoFormat format;
  };
  // The order matters. A new draft starts as a file source, so each entry differs from the kind
  // before it and triggers a real reset, including the return to file at the end.
  const Case cases[] = {{SorvoSourceKind::http, SorvoFormat::json},
                        {SorvoSourceKind::sqlite, SorvoFormat::csv},
                        {SorvoSourceKind::file, SorvoFormat::csv}};
  auto model = makeModel();
  model->create();
  // The credential id has to survive every change of kind, unlike the other source fields.
  const std::string credential = model->draft()->source.credentialID;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(SorvoModelNames::raw(c.kind)));
    // Fills every field with something a reset has to clear. TSV is not the default of any kind
    // listed, so a leftover format would be noticed.
    editDraft(*model, [&](SorvoPipeline& draft) {
      draft.source.location = "/somewhere";
      draft.source.table = "t";
      draft.source.arrayKey = "items";
      draft.source.format = SorvoFormat::tsv;
    });
    model->chooseSourceKind(c.kind);
    const SorvoSource& source = model->draft()->source;
    EXPECT_EQ(source.kind, c.kind);
    EXPECT_EQ(source.format, c.format);
    EXPECT_TRUE(source.location.empty() && source.table.empty() && source.arrayKey.empty());
    EXPECT_EQ(source.credentialID, credential);
  }
  // The last case left the kind at file, so choosing file again changes nothing and the location
  // stays.
  editDraft(*model, [&](SorvoPipeline& draft) { draft.source.location = "/kept"; });
  model->chooseSourceKind(SorvoSourceKind::file);
  EXPECT_EQ(model->draft()->source.location, "/kept");
}

TEST_F(ModelDraftTest, ExampleWritesTheOrdersFileAndOpensTheExamplePipeline) {
  auto model = makeModel();
  model->example();
  ASSERT_TRUE(model->draft());
  const SorvoPipeline& example = *model->draft();
  EXPECT_EQ(example.name, "Sales by region");
  EXPECT_EQ(model->notice(), "Example data only. Preview it to inspect the result.");
  const std::string bytes = SorvoFiles::read(example.source.location);
  // The last line has no newline at its end, which the size of 108 bytes also confirms.
  EXPECT_EQ(bytes,
            "order_id,region,status,amount\n001,East,paid,24.50\n002,East,paid,35.50\n003,West,paid,90\n"
            "004,West,canceled,100");
  EXPECT_EQ(bytes.size(), 108u);
  const auto examples = root() / "Examples";
  EXPECT_EQ(std::filesystem::path(example.source.location).parent_path(), examples);
  EXPECT_EQ(example.destination, (examples / "Results").string());
  // The results folder is only named as the destination here; loading the example doesn't create
  // it.
  EXPECT_FALSE(std::filesystem::exists(examples / "Results"));
  // The order of the rules matters: canceled orders go first, then text becomes numbers, then
  // sales are summed by region. Without the filter, West would come to 190 instead of 90.
  ASSERT_EQ(example.rules.size(), 3u);
  EXPECT_EQ(example.rules[0].operation, SorvoOperation::filter);
  EXPECT_EQ(example.rules[0].column, "status");
  EXPECT_EQ(example.rules[0].value, "paid");
  EXPECT_EQ(example.rules[1].operation, SorvoOperation::number);
  EXPECT_EQ(example.rules[2].operation, SorvoOperation::aggregate);
  EXPECT_EQ(example.rules[2].output, "sales");
  EXPECT_EQ(example.rules[2].groupBy, std::vector<std::string>{"region"});
  EXPECT_EQ(example.rules[2].aggregate, SorvoAggregate::sum);

  // Copied before the next call, because `example` refers to the draft that the call replaces.
  const std::string first = example.source.location;
  model->example();
  // A second example gets a file and a pipeline of its own, so the first one's data isn't
  // overwritten.
  EXPECT_NE(model->draft()->source.location, first);
  EXPECT_EQ(model->library().pipelines.size(), 2u);
}

TEST_F(ModelDraftTest, ExampleFolderInTheWayBecomesTheFailureText) {
  auto model = makeModel();
  // A plain file with the folder's name keeps the folder from being created. The example has to
  // stop there, without leaving a pipeline whose source was not written.
  SorvoFiles::writeAtomically(root() / "Examples", "a file, not a folder", 0644);
  model->example();
  EXPECT_FALSE(model->draft());
  EXPECT_FALSE(model->failure().isEmpty());
  EXPECT_TRUE(model->library().pipelines.empty());
}

TEST_F(ModelDraftTest, PickedFileSetsTheFormatFromItsExtension) {
  struct Case {
    const char* path;
    SorvoFormat format;
  };
  // The extension is compared without regard to case, and an unknown or absent one means CSV.
  // "/d/c.txt" follows a TSV pick, so CSV has to be set and can't just be left over.
  const Case cases[] = {{"/d/a.json", SorvoFormat::json}, {"/d/A.JSON", SorvoFormat::json},
                        {"/d/b.tsv", SorvoFormat::tsv},   {"/d/c.txt", SorvoFormat::csv},
                        {"/d/noext", SorvoFormat::csv},   {"/d/e.Tsv", SorvoFormat::tsv}};
  auto model = makeModel();
  model->create();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    model->applyPickedFile(c.path);
    EXPECT_EQ(model->draft()->source.location, c.path);
    EXPECT_EQ(model->draft()->source.format, c.format);
  }
}

class ModelSQLiteTest : public ModelFixture {
 protected:
  // Creates the database and closes it again before the model opens it. The SQL may hold several
  // statements, since sqlite3_exec runs them all.
  std::string makeDatabase(const char* sql) {
    const auto path = scratch("db.sqlite").string();
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    return path;
  }
};

TEST_F(ModelSQLiteTest, PickedDatabaseSelectsItsFirstTableOffTheMainThread) {
  // "alpha" is created second but expected first, so the choice follows the names and not the
  // order of creation.
  const std::string path = makeDatabase("CREATE TABLE zeta(a); CREATE TABLE alpha(b);");
  auto model = makeModel();
  model->create();
  model->chooseSourceKind(SorvoSourceKind::sqlite);
  model->applyPickedFile(QString::fromStdString(path));
  ASSERT_TRUE(waitFor([&] { return !model->draft()->source.table.empty(); }));
  EXPECT_EQ(model->draft()->source.table, "alpha");
  EXPECT_EQ(model->draft()->source.format, SorvoFormat::csv);
}

TEST_F(ModelSQLiteTest, ListingIsDroppedWhenTheSourceChangedMeanwhile) {
  const std::string path = makeDatabase("CREATE TABLE t(a);");
  SorvoModelEnvironment env = environment();
  std::atomic<bool> release{false};
  std::atomic<bool> listed{false};
  auto real = env.work.sqliteTables;
  // Wraps the real listing and holds it until `release` is set, so that the edit below falls
  // between the request and its result. The flags are captured by reference and have to outlive
  // the worker's use of them.
  env.work.sqliteTables = [&release, &listed, real](const std::string& p) {
    while (!release) QThread::msleep(1);
    auto tables = real(p);
    listed = true;
    return tables;
  };
  auto model = makeModel(std::move(env));
  model->create();
  model->chooseSourceKind(SorvoSourceKind::sqlite);
  model->applyPickedFile(QString::fromStdString(path));
  // The draft no longer matches the one the listing was requested for, so "t" must not replace
  // this name when it arrives.
  editDraft(*model, [&](SorvoPipeline& draft) { draft.source.table = "typed by hand"; });
  release = true;
  ASSERT_TRUE(waitFor([&] { return listed.load(); }));
  // `listed` is set on the worker before its result reaches the model. Without this delivery the
  // checks could pass merely because nothing had arrived yet.
  ASSERT_TRUE(appDeliverBackgroundResults());
  EXPECT_EQ(model->draft()->source.table, "typed by hand");
  EXPECT_TRUE(model->failure().isEmpty());
}

TEST_F(ModelSQLiteTest, ListingErrorBecomesTheFailureAndKeepsTheTable) {
  const auto notDatabase = writeFile("plain.txt", "not a database at all, just some text that is long enough");
  auto model = makeModel();
  model->create();
  model->chooseSourceKind(SorvoSourceKind::sqlite);
  // Gives the table a known value, to show that a failed listing leaves it alone.
  editDraft(*model, [&](SorvoPipeline& draft) { draft.source.table = "before"; });
  model->applyPickedFile(QString::fromStdString(notDatabase.string()));
  ASSERT_TRUE(waitFor([&] { return !model->failure().isEmpty(); }));
  EXPECT_EQ(model->draft()->source.table, "before");
}

TEST_F(ModelDraftTest, DestinationDialogIsNonModalAndSetsTheChosenFolder) {
  auto model = makeModel();
  model->create();
  model->pickDestination();
  QFileDialog* dialog = nullptr;
  // The call above returns while the dialog is still open, so the dialog is looked up among the
  // top-level windows by its object name once it is visible.
  ASSERT_TRUE(waitFor([&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == "destinationDialog" && w->isVisible()) dialog = qobject_cast<QFileDialog*>(w);
    }
    return dialog != nullptr;
  }));
  // The folder has to exist before the dialog can select and accept it.
  std::filesystem::create_directories(scratch("dest"));
  const QString folder = QString::fromStdString(scratch("dest").string());
  dialog->setDirectory(QString::fromStdString(scratch("").string()));
  dialog->selectFile(QStringLiteral("dest"));
  // accept() is protected in QFileDialog, so it is called by name through the meta-object system.
  QMetaObject::invokeMethod(dialog, "accept");
  // Canonical paths are compared because the dialog may spell the same folder differently, for
  // example where a symbolic link is involved.
  EXPECT_EQ(QDir(QString::fromStdString(model->draft()->destination)).canonicalPath(), QDir(folder).canonicalPath());
}

}  // namespace

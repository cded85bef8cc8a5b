/*
 * Drives a shown SorvoEditor over a real model and checks what its title, status and workspace
 * bars offer while it is idle, busy or read-only. Tests seed pipelines, open the first, build the
 * editor on that draft, then act through widgets, the editor or the model and read child widgets
 * by object name. Background work is awaited until the model is idle before its results are read.
 * Saves, the planner and the default locale are shared state, so a test that alters one puts it
 * back.
 */
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include "Editor/editor_fixture.h"
#include "tarvik_ui/buttons.h"
#include "tarvik_ui/plain_text.h"

namespace {

using EditorBarsTest = EditorFixture;

// Expected look of the bars in one state, filled by position in the table, so the field order
// matters. saveEnabled is also checked against the preview button, and nameEnabled against
// dataOverviewAction.
struct Bars {
  bool spinner, cancel, save, preview, run;  // shown
  bool saveEnabled, runEnabled, nameEnabled;
  const char* state;
  bool saved;
  const char* dataTitle;
  bool previewData;  // "Preview data" shown and enabled
};

TEST_F(EditorBarsTest, TitleAndStatusBarsFollowTheWorkState) {
  ModelHttpServer server;
  SorvoPipeline api = validatedHttpPipeline("api", server.url(), scratch("out-api").string());
  struct Case {
    const char* what;
    // Called just before its own checks and not while the table is built, since some cases hold
    // the planner or break saves and would otherwise upset the cases before them.
    std::function<std::unique_ptr<SorvoModel>()> make;
    Bars bars;
  };
  const Case cases[] = {
      {"never previewed", [&] { return open({filePipeline("fresh")}); },
       {false, false, true, true, true, true, false, true, "Draft", false, "Data preview", true}},
      {"previewed once, changed since",
       [&] {
         SorvoPipeline p = validatedFilePipeline("changed");
         // The rule is added after the stored fingerprint was set, so the two no longer match. A
         // stale fingerprint reads "Preview required", while a pipeline from filePipeline has none
         // at all and reads "Draft".
         p.rules.push_back(SorvoRule::make(SorvoOperation::trim, "region"));
         return open({p});
       },
       {false, false, true, true, true, true, false, true, "Preview required", false, "Data preview", true}},
      {"validated", [&] { return open({validatedFilePipeline("ready")}); },
       {false, false, true, true, true, true, true, true, "Ready", false, "Data preview", true}},
      {"saved",
       [&] {
         auto m = open({validatedFilePipeline("saved")});
         m->saveDraft();
         return m;
       },
       {false, false, true, true, true, true, true, true, "Ready", true, "Data preview", true}},
      {"previewing",
       [&] {
         auto m = open({api});
         m->saveDraft();  // "Saved" is replaced by the preview's notice
         m->validate();
         return m;
       },
       {true, true, false, false, false, false, false, false, "Previewing…", false, "Preparing preview…", false}},
      {"planning",
       [&] {
         auto m = open({filePipeline("plan")});
         previewAndWait(*m);
         // Held only once the preview is done, so that the request made by ask() stays unanswered
         // while the bars are read.
         holdPlanner();
         ask(*m);
         m->clearPreview();  // the empty state while AI works
         return m;
       },
       {true, true, false, false, false, false, false, false, "Planning…", false, "Data preview", false}},
      {"own run",
       [&] {
         auto m = open({api});
         m->saveDraft();
         m->start(api.id);
         return m;
       },
       {true, true, false, false, false, false, false, false, "Running…", false, "Data preview", false}},
      {"read-only",
       [&] {
         seed({validatedFilePipeline("locked")});
         // Saves break before the model is built, so it is read-only from the start. Breaking them
         // under a model that is already open is a different case: there Run can still be clicked
         // and fails at its save.
         breakSaves();
         auto m = makeModel(environment());
         m->select(m->library().pipelines.front().id);
         return m;
       },
       {false, false, true, true, true, false, false, false, "Ready", false, "Data preview", false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto model = c.make();
    ASSERT_TRUE(model->draft());
    // Proves that the planner still holds its answer; with the answer in, the bars would be read
    // in an idle state.
    if (std::string(c.what) == "planning") {
      ASSERT_TRUE(model->aiWorking());
    }
    auto editor = editorFor(*model);
    // The button of the empty data view can pass usable() only while its tab is the one shown.
    editor->setTab(SorvoWorkspaceTab::data);
    const Bars& b = c.bars;
    EXPECT_EQ(child<QWidget>(*editor, "busySpinner")->isVisible(), b.spinner);
    EXPECT_EQ(child<QPushButton>(*editor, "cancelButton")->isVisible(), b.cancel);
    EXPECT_EQ(child<QPushButton>(*editor, "saveButton")->isVisible(), b.save);
    EXPECT_EQ(child<QPushButton>(*editor, "previewButton")->isVisible(), b.preview);
    EXPECT_EQ(child<QPushButton>(*editor, "runButton")->isVisible(), b.run);
    EXPECT_EQ(usable(child<QPushButton>(*editor, "saveButton")), b.saveEnabled);
    // Preview shares the expectation of Save: in these cases both are usable or neither is.
    EXPECT_EQ(usable(child<QPushButton>(*editor, "previewButton")), b.saveEnabled);
    EXPECT_EQ(usable(child<QPushButton>(*editor, "runButton")), b.runEnabled);
    EXPECT_EQ(child<QLineEdit>(*editor, "pipelineNameField")->isEnabled(), b.nameEnabled);
    EXPECT_EQ(child<QAction>(*editor, "dataOverviewAction")->isEnabled(), b.nameEnabled);
    EXPECT_EQ(child<QLabel>(*editor, "statusText")->text(), b.state);
    EXPECT_EQ(child<QLabel>(*editor, "savedMark")->isVisible(), b.saved);
    EXPECT_EQ(child<QLabel>(*editor, "dataEmptyTitle")->text(), b.dataTitle);
    EXPECT_EQ(usable(child<QPushButton>(*editor, "previewDataButton")), b.previewData);
    // The tooltip follows the draft's validation alone, not whether the button can be used. The
    // read-only draft is validated, so its disabled Run still says "Publish a new result".
    const bool validated = model->draft()->isValidated();
    EXPECT_EQ(child<QPushButton>(*editor, "runButton")->toolTip(),
              TarvikPlainText::toolTip(validated ? "Publish a new result"
                                                 : "Preview the current definition before running"));
    // Navigation and the close control work in every state.
    EXPECT_TRUE(child<QPushButton>(*editor, "scheduleButton")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(*editor, "aiButton")->isEnabled());
    EXPECT_TRUE(child<QWidget>(*editor, "optionsButton")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(*editor, "helpButton")->isEnabled());
    EXPECT_TRUE(child<QWidget>(*editor, "workspaceTabs")->isEnabled());
    // Cancels, lets go of both holds and then waits, so that no work is left when this case's
    // editor and model are destroyed. Saves are mended as well, because the next case uses the
    // same fixture.
    model->cancel();
    releasePlanner();
    server.open();
    ASSERT_TRUE(waitFor([&] { return !model->working() && !model->aiWorking() && model->running().empty(); }));
    repairSaves();
  }
}

TEST_F(EditorBarsTest, SaveHelpNamesTheShortcutAndButtonsCarryNone) {
  auto model = open({filePipeline("help")});
  auto editor = editorFor(*model);
  auto* save = child<QPushButton>(*editor, "saveButton");
  EXPECT_EQ(save->toolTip(), TarvikPlainText::toolTip("Save pipeline · Ctrl+S"));
  EXPECT_EQ(save->accessibleName(), "Save pipeline");
  EXPECT_EQ(child<QPushButton>(*editor, "previewButton")->toolTip(), TarvikPlainText::toolTip("Preview pipeline"));
  for (const char* name : {"saveButton", "previewButton", "runButton", "cancelButton"}) {
    // Qt treats a key sequence with two owners in one window as ambiguous and triggers neither, so
    // a button must not claim a key that something else may already handle.
    EXPECT_TRUE(child<QPushButton>(*editor, name)->shortcut().isEmpty()) << name;
  }
}

TEST_F(EditorBarsTest, APublicationShowsOnlyForItsOwnPipeline) {
  SorvoPipeline mine = validatedFilePipeline("mine");
  SorvoPipeline other = validatedFilePipeline("other");
  auto model = open({mine, other});
  auto editor = editorFor(*model);
  auto* state = child<QLabel>(*editor, "statusText");
  // The model holds one notice for all its pipelines. After this run it reads "Published", yet the
  // editor is on the other pipeline and has to go on showing "Ready".
  model->start(other.id);  // a scheduled run of another pipeline, say
  ASSERT_TRUE(waitFor([&] { return model->running().empty(); }));
  ASSERT_TRUE(model->notice().startsWith("Published"));
  EXPECT_EQ(state->text(), "Ready");

  QTest::mouseClick(child<QPushButton>(*editor, "runButton"), Qt::LeftButton);
  EXPECT_EQ(state->text(), "Running…");
  ASSERT_TRUE(waitFor([&] { return model->running().empty(); }));
  EXPECT_EQ(state->text(), model->notice());
  EXPECT_TRUE(state->text().startsWith("Published 3 rows"));
  // Any later notice takes the publication away.
  model->saveDraft();
  EXPECT_EQ(state->text(), "Ready");
}

TEST_F(EditorBarsTest, RunSavesFirstAndAFailedSaveStartsNothing) {
  auto model = open({validatedFilePipeline("run")});
  auto editor = editorFor(*model);
  // A new name leaves the draft validated, so Run stays enabled and the click gets as far as the
  // save.
  editDraft(*model, [](SorvoPipeline& p) { p.name = "renamed before the run"; });
  breakSaves();
  QTest::mouseClick(child<QPushButton>(*editor, "runButton"), Qt::LeftButton);
  EXPECT_TRUE(model->running().empty());
  EXPECT_TRUE(model->failure().startsWith("Could not save changes."));
  EXPECT_TRUE(savedLibrary().pipelines.front().history.empty());

  repairSaves();
  QTest::mouseClick(child<QPushButton>(*editor, "runButton"), Qt::LeftButton);
  // Checked before the wait, so the new name must have been saved by the click and not when the
  // run ended.
  EXPECT_EQ(savedLibrary().pipelines.front().name, "renamed before the run");
  ASSERT_TRUE(waitFor([&] { return model->running().empty(); }));
  // A single entry shows that the refused click left no run behind.
  ASSERT_EQ(model->draft()->history.size(), 1u);
  EXPECT_EQ(model->draft()->history.front().status, SorvoRunStatus::succeeded);
}

TEST_F(EditorBarsTest, RowCountsUseTheLocaleAndStepsShowOnFlowOnly) {
  // The default locale belongs to the whole process. This copy is put back at the end, so that
  // later tests don't inherit the American number format.
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  std::string csv = "n\n";
  // i % 56 yields the values 0 to 55, so the 1,234 rows hold 56 distinct ones and deduplicate
  // keeps 56.
  for (int i = 0; i < 1234; ++i) csv += std::to_string(i % 56) + "\n";
  SorvoPipeline p = filePipeline("counts", csv);
  p.rules.push_back(SorvoRule::make(SorvoOperation::deduplicate));
  auto model = open({p});
  auto editor = editorFor(*model);
  auto* rows = child<QWidget>(*editor, "rowCounts");
  auto shownCounts = [&] {
    QString text;
    for (const char* part : {"rowCountIn", "rowCountArrow", "rowCountOut", "rowCountWord"}) {
      text += child<QLabel>(*rows, part)->text();
    }
    return text;
  };
  auto* steps = child<QLabel>(*editor, "stepCount");
  EXPECT_FALSE(rows->isVisible());
  EXPECT_EQ(steps->text(), "1 steps");
  QTest::mouseClick(child<QPushButton>(*editor, "previewButton"), Qt::LeftButton);
  // The click switches to the data tab at once, before the preview has finished.
  EXPECT_EQ(editor->tab(), SorvoWorkspaceTab::data);
  ASSERT_TRUE(waitFor([&] { return !model->working(); }));
  EXPECT_TRUE(rows->isVisible());
  EXPECT_EQ(shownCounts(), "1,234 → 56 rows");
  EXPECT_FALSE(steps->isVisible());
  editor->setTab(SorvoWorkspaceTab::flow);
  EXPECT_TRUE(steps->isVisible());
  // A changed definition hides the counts of the preview it no longer matches.
  editDraft(*model, [](SorvoPipeline& d) { d.rules.clear(); });
  EXPECT_FALSE(rows->isVisible());
  EXPECT_EQ(steps->text(), "0 steps");
  QLocale::setDefault(previous);
}

TEST_F(EditorBarsTest, TheNameFieldWritesTheDraftAndKeepsTypedText) {
  auto model = open({filePipeline("name")});
  auto editor = editorFor(*model);
  auto* name = child<QLineEdit>(*editor, "pipelineNameField");
  EXPECT_EQ(name->text(), "name");
  name->setFocus();
  name->selectAll();
  // Typed key by key, so the draft is written while the text is still incomplete. The outer blanks
  // and the markup must survive that as plain characters.
  QTest::keyClicks(name, "  Orders & <b>Returns</b>  ");
  EXPECT_EQ(model->draft()->name, "  Orders & <b>Returns</b>  ");
  // Trimming is the save's business.
  model->saveDraft();
  EXPECT_EQ(model->draft()->name, "Orders & <b>Returns</b>");
}

}  // namespace

namespace {

TEST_F(EditorBarsTest, AStaleEditorsRunStartsNoOtherPipeline) {
  SorvoPipeline a = validatedFilePipeline("a");
  SorvoPipeline b = validatedFilePipeline("b");
  auto model = open({a, b});
  // The editor is bound to the draft open at this moment, a, and doesn't follow the model when b
  // is selected.
  auto editor = editorFor(*model);
  model->select(b.id);  // the home would build a new editor; a queued click reaches the old one
  QTest::mouseClick(child<QPushButton>(*editor, "runButton"), Qt::LeftButton);
  EXPECT_TRUE(model->running().empty());
  EXPECT_TRUE(model->draft()->history.empty());
  // Nor does the stale editor edit the draft now open.
  editor->insert(SorvoOperation::trim, 0);
  EXPECT_TRUE(model->draft()->rules.empty());
}

}  // namespace

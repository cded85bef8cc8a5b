/*
 * Exercises a shown SorvoEditor as the place where edits, selection and tabs meet. Inserts, moves
 * and removals, called directly or reached from the canvas, a menu or the inspector, change the
 * model's open draft. A preview or proposal that no longer fits is dropped, and the editor brings
 * its tab, selection and inspector into line. Rules are tracked by id, so a selection follows its
 * rule and not a position. The tables that edit a draft build a new model and editor for each
 * entry, with holds and broken saves undone before the next.
 */
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "Editor/editor_fixture.h"
#include "Editor/sorvo_flow_canvas.h"
#include "Editor/workspace_bar_layout.h"
#include "SorvoInspector/sorvo_inspector.h"
#include "sorvo/executor.h"
#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/segmented_control.h"

namespace {

using EditorTest = EditorFixture;

// Gives the rule ids in order, so one comparison shows both which rules a pipeline has and how
// they are arranged.
std::vector<SorvoUUID> ids(const SorvoPipeline& p) {
  std::vector<SorvoUUID> out;
  for (const auto& r : p.rules) out.push_back(r.id);
  return out;
}

TEST_F(EditorTest, InsertPlacesAFreshRuleAndRefusesThe31st) {
  struct Case {
    const char* what;
    std::size_t rules;
    int at;
    std::optional<std::size_t> position;  // none: refused
  };
  // The index is clamped to the list: with 3 rules, -5 becomes 0 and 99 becomes 3. The limit is 30
  // rules, so a list of 29 takes one more at position 29 and a list of 30 takes none.
  const Case cases[] = {
      {"negative index inserts first", 3, -5, 0}, {"zero inserts first", 3, 0, 0},
      {"inside", 3, 2, 2},                        {"past the end appends", 3, 99, 3},
      {"into an empty list", 0, 99, 0},           {"the 30th is added", 29, 99, 29},
      {"the 31st is refused", 30, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto model = open({withRules(filePipeline("steps"), c.rules)});
    // A preview is needed so that a refused insert can be seen to keep it and an accepted one to
    // drop it.
    previewAndWait(*model);
    auto editor = editorFor(*model);
    // Starts away from the flow tab, since the switch made by an accepted insert would not show if
    // the editor were there already.
    editor->setTab(SorvoWorkspaceTab::history);
    const auto before = ids(*model->draft());
    editor->insert(SorvoOperation::filter, c.at);
    const SorvoPipeline after = *model->draft();
    if (!c.position) {
      EXPECT_EQ(ids(after), before);
      EXPECT_TRUE(model->preview());
      EXPECT_EQ(editor->tab(), SorvoWorkspaceTab::history);
      EXPECT_FALSE(editor->selection().has_value());
      continue;
    }
    ASSERT_EQ(after.rules.size(), c.rules + 1);
    const SorvoRule& added = after.rules.at(*c.position);
    EXPECT_EQ(added.operation, SorvoOperation::filter);
    EXPECT_TRUE(added.column.empty() && added.value.empty() && added.output.empty());
    EXPECT_TRUE(added.columns.empty() && added.groupBy.empty());
    EXPECT_EQ(added.comparison, SorvoComparison::equals);
    EXPECT_EQ(added.aggregate, SorvoAggregate::count);
    EXPECT_TRUE(added.ascending);
    // The id has to be new because selection, moves and removal find a rule by its id; a repeated
    // one would name two rules.
    EXPECT_EQ(std::count(before.begin(), before.end(), added.id), 0);
    // The preview no longer fits; the new rule is shown on the canvas.
    EXPECT_FALSE(model->preview());
    EXPECT_EQ(editor->tab(), SorvoWorkspaceTab::flow);
    EXPECT_EQ(editor->selection(), SorvoStage::rule(added.id));
    ASSERT_NE(editor->inspector(), nullptr);
    EXPECT_EQ(editor->inspector()->title(), "Filter");
  }
}

TEST_F(EditorTest, InsertDropsAPendingProposalAndTheDataTabShowsItsEmptyState) {
  auto model = open({filePipeline("orders")});
  previewAndWait(*model);
  ask(*model);
  // The answer arrives later even when the planner isn't held, so the proposal can be read only
  // after this wait.
  ASSERT_TRUE(waitFor([&] { return !model->aiWorking(); }));
  ASSERT_TRUE(model->proposal());
  auto editor = editorFor(*model);
  editor->insert(SorvoOperation::sort, 0);
  EXPECT_FALSE(model->proposal());
  editor->setTab(SorvoWorkspaceTab::data);
  // The insert dropped the preview along with the proposal, so the tab has no rows to show and
  // offers to preview again.
  EXPECT_EQ(child<QLabel>(*editor, "dataEmptyTitle")->text(), "Data preview");
  EXPECT_TRUE(usable(child<QPushButton>(*editor, "previewDataButton")));
}

TEST_F(EditorTest, MovesSwapNeighboursAndAMovePastEitherEndKeepsThePreview) {
  struct Case {
    const char* what;
    std::size_t index;
    int offset;
    bool moved;
  };
  const Case cases[] = {
      {"first earlier", 0, -1, false}, {"last later", 2, +1, false}, {"first later", 0, +1, true},
      {"last earlier", 2, -1, true},   {"middle later", 1, +1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto model = open({withRules(filePipeline("moves"), 3)});
    previewAndWait(*model);
    auto editor = editorFor(*model);
    const auto before = ids(*model->draft());
    const SorvoUUID id = before[c.index];
    editor->setSelection(SorvoStage::rule(id));
    editor->moveRule(id, c.offset);
    auto expected = before;
    // An offset of -1 becomes a huge unsigned number, but unsigned sums wrap around, so index 2
    // plus that offset gives 1. Only moves that have a neighbour get here, which keeps the result
    // inside the list.
    if (c.moved) std::swap(expected[c.index], expected[c.index + static_cast<std::size_t>(c.offset)]);
    EXPECT_EQ(ids(*model->draft()), expected);
    EXPECT_EQ(model->preview() != nullptr, !c.moved);
    // The selection names the rule, so a moved rule stays selected.
    EXPECT_EQ(editor->selection(), SorvoStage::rule(id));
  }
  auto model = open({withRules(filePipeline("unknown"), 2)});
  auto editor = editorFor(*model);
  const auto before = ids(*model->draft());
  // An id that belongs to no rule must leave the order alone.
  editor->moveRule(SorvoUUID::random(), 1);
  EXPECT_EQ(ids(*model->draft()), before);
}

TEST_F(EditorTest, RemovingTheSelectedStageByAnyPathClosesTheInspector) {
  struct Case {
    const char* what;
    bool selectProfile;
    bool selectSchedule;
    std::function<void(SorvoEditor&, SorvoModel&)> remove;
  };
  const Case cases[] = {
      {"the editor's remove", false, false,
       [](SorvoEditor& e, SorvoModel& m) { e.removeStage(SorvoStage::rule(m.draft()->rules[1].id)); }},
      {"the inspector's Remove step", false, false,
       [](SorvoEditor& e, SorvoModel&) {
         QTest::mouseClick(e.inspector()->findChild<QPushButton*>("removeStepButton"), Qt::LeftButton);
         // Delivers the events the click has posted before the checks run, as the button sits in
         // the very inspector that is to close.
         QCoreApplication::processEvents();
       }},
      {"another view's edit of the rules", false, false,
       [](SorvoEditor&, SorvoModel& m) {
         // This edit goes past the editor, which has to learn from the model's change that its
         // selected rule is gone.
         editDraft(m, [](SorvoPipeline& p) { p.rules.erase(p.rules.begin() + 1); });
       }},
      {"a rule removed while the schedule is shown", false, true,
       [](SorvoEditor& e, SorvoModel& m) { e.removeStage(SorvoStage::rule(m.draft()->rules[0].id)); }},
      {"statistics off from the options menu", true, false,
       [](SorvoEditor& e, SorvoModel&) { e.findChild<QAction*>("dataOverviewAction")->trigger(); }},
      {"statistics off in the inspector", true, false,
       [](SorvoEditor& e, SorvoModel&) {
         e.inspector()->findChild<QAbstractButton*>("dataOverviewToggle")->click();
       }},
      {"statistics removed as a stage", true, false,
       [](SorvoEditor& e, SorvoModel&) { e.removeStage(SorvoStage::profile()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto model = open({withRules(filePipeline("remove"), 3)});
    previewAndWait(*model);
    auto editor = editorFor(*model);
    // The table's remove functions count on this choice: the rule cases drop rules[1], and the
    // schedule case drops rules[0]. In the latter the selected stage still exists, yet the
    // inspector closes all the same.
    const SorvoStage selected = c.selectProfile    ? SorvoStage::profile()
                                : c.selectSchedule ? SorvoStage::schedule()
                                                   : SorvoStage::rule(model->draft()->rules[1].id);
    editor->setSelection(selected);
    ASSERT_NE(editor->inspector(), nullptr);
    // Made after the selection, so it counts only the closing. Exactly one signal is expected,
    // even though a removal touches both the draft and the selection.
    QSignalSpy closed(editor.get(), &SorvoEditor::selectionChanged);
    c.remove(*editor, *model);
    EXPECT_FALSE(editor->selection().has_value());
    EXPECT_EQ(editor->inspector(), nullptr);
    EXPECT_EQ(closed.size(), 1);
    if (c.selectProfile) {
      // The menu action and the inspector's toggle flip the flag, so these cases rely on a
      // pipeline that starts with statistics on.
      EXPECT_FALSE(model->draft()->includeProfile);
    } else {
      EXPECT_EQ(model->draft()->rules.size(), 2u);
    }
  }
}

TEST_F(EditorTest, EditsAreRefusedWhileBusyOrReadOnly) {
  ModelHttpServer server;
  struct Case {
    const char* what;
    std::function<std::unique_ptr<SorvoModel>()> make;
  };
  SorvoPipeline api = withRules(validatedHttpPipeline("api", server.url(), scratch("out").string()), 2);
  // Adding the rules made the stored fingerprint stale. Setting it to the current one makes the
  // draft count as validated again without running a preview.
  api.validatedFingerprint = api.fingerprint();
  const Case cases[] = {
      {"previewing", [&] {
         auto m = open({api});
         m->validate();
         return m;
       }},
      {"planning", [&] {
         auto m = open({withRules(filePipeline("plan"), 2)});
         previewAndWait(*m);
         holdPlanner();
         ask(*m);
         return m;
       }},
      {"own run", [&] {
         auto m = open({api});
         m->start(api.id);
         return m;
       }},
      {"read-only", [&] {
         seed({withRules(filePipeline("locked"), 2)});
         breakSaves();
         auto m = makeModel(environment());
         m->select(m->library().pipelines.front().id);
         return m;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto model = c.make();
    ASSERT_TRUE(model->draft());
    auto editor = editorFor(*model);
    const SorvoPipeline before = *model->draft();
    // Choosing a stage is still allowed in these states. The selection also serves as a witness,
    // since an insert or a removal that got through would change or clear it.
    editor->setSelection(SorvoStage::profile());
    editor->insert(SorvoOperation::trim, 0);
    // With two rules, moving the first one later is a real move, so an unchanged order means that
    // it was refused and not that a neighbour was lacking.
    editor->moveRule(before.rules[0].id, 1);
    editor->removeStage(SorvoStage::rule(before.rules[0].id));
    editor->removeStage(SorvoStage::profile());
    EXPECT_EQ(ids(*model->draft()), ids(before));
    EXPECT_TRUE(model->draft()->includeProfile);
    EXPECT_EQ(editor->selection(), SorvoStage::profile());
    EXPECT_FALSE(child<QAction>(*editor, "dataOverviewAction")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(*editor, "pipelineNameField")->isEnabled());
    // The wait has to come last: held work can end only after the planner and the server are let
    // go, and the model should be idle before it is destroyed.
    model->cancel();
    releasePlanner();
    server.open();
    ASSERT_TRUE(waitFor([&] { return !model->working() && !model->aiWorking() && model->running().empty(); }));
    repairSaves();
  }
}

TEST_F(EditorTest, OpeningSelectsTheOriginOnlyForAnEmptyLocation) {
  SorvoPipeline fresh = filePipeline("fresh");
  // An empty location leaves the pipeline with nothing to read from, so the editor opens with the
  // origin's inspector already there.
  fresh.source.location.clear();
  auto model = open({fresh});
  auto editor = editorFor(*model);
  EXPECT_EQ(editor->selection(), SorvoStage::source());
  ASSERT_NE(editor->inspector(), nullptr);
  EXPECT_EQ(editor->inspector()->title(), "Origin");

  auto located = open({filePipeline("located")});
  auto second = editorFor(*located);
  EXPECT_FALSE(second->selection().has_value());
  EXPECT_EQ(second->inspector(), nullptr);
  EXPECT_EQ(second->tab(), SorvoWorkspaceTab::flow);
  EXPECT_TRUE(second->instruction().isEmpty());
  EXPECT_FALSE(second->helpShown());
}

TEST_F(EditorTest, WorkspaceBarTogglesStagesAndTheTabPickerSwitchesTabs) {
  auto model = open({filePipeline("bar")});
  auto editor = editorFor(*model);
  // A click on a bar button selects its stage, replacing any other. A click on the button of the
  // stage already selected clears the selection, as the second click on aiButton shows.
  QTest::mouseClick(child<QPushButton>(*editor, "scheduleButton"), Qt::LeftButton);
  EXPECT_EQ(editor->selection(), SorvoStage::schedule());
  QTest::mouseClick(child<QPushButton>(*editor, "aiButton"), Qt::LeftButton);
  EXPECT_EQ(editor->selection(), SorvoStage::ai());
  EXPECT_EQ(editor->inspector()->title(), "Edit with AI");
  QTest::mouseClick(child<QPushButton>(*editor, "aiButton"), Qt::LeftButton);
  EXPECT_FALSE(editor->selection().has_value());
  child<QAction>(*editor, "originAction")->trigger();
  EXPECT_EQ(editor->selection(), SorvoStage::source());
  child<QAction>(*editor, "destinationAction")->trigger();
  EXPECT_EQ(editor->selection(), SorvoStage::destination());
  QTest::mouseClick(editor->inspector()->findChild<QWidget*>("closeInspectorButton"), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_FALSE(editor->selection().has_value());

  // The instruction outlives the inspector.
  editor->setSelection(SorvoStage::ai());
  editor->setInstruction("keep me");
  editor->setSelection(std::nullopt);
  editor->setSelection(SorvoStage::ai());
  EXPECT_EQ(editor->instruction(), "keep me");

  auto* tabs = child<TarvikSegmentedControl>(*editor, "workspaceTabs");
  EXPECT_EQ(tabs->width(), 216);
  EXPECT_EQ(tabs->accessibleName(), "Workspace");
  // The editor opens on flow, index 0, so the order 1, 2, 0 makes each click a real change. The
  // cast below also ties the order of the enum to the order of the segments.
  for (int i : {1, 2, 0}) {
    QTest::mouseClick(tabs->segment(i), Qt::LeftButton);
    EXPECT_EQ(static_cast<int>(editor->tab()), i);
  }
  EXPECT_EQ(child<QPushButton>(*editor, "scheduleButton")->accessibleName(), "Schedule: Manual");
  EXPECT_EQ(child<QPushButton>(*editor, "scheduleButton")->toolTip(), TarvikPlainText::toolTip("Manual"));
}

TEST_F(EditorTest, WorkspaceTabRawValuesAreExact) {
  struct Case {
    const char* text;
    std::optional<SorvoWorkspaceTab> tab;
  };
  // Matching is exact: other letter case, a leading blank or an empty text gives no tab instead of
  // the nearest one.
  const Case cases[] = {{"Flow", SorvoWorkspaceTab::flow},       {"Data", SorvoWorkspaceTab::data},
                        {"History", SorvoWorkspaceTab::history}, {"flow", std::nullopt},
                        {"DATA", std::nullopt},                   {" History", std::nullopt},
                        {"", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SorvoWorkspaceTabs::fromRawValue(QString::fromUtf8(c.text)), c.tab);
  }
  // Turns each listed tab into its text and back, which would catch a text that one direction
  // knows and the other doesn't.
  for (SorvoWorkspaceTab tab : SorvoWorkspaceTabs::allCases) {
    EXPECT_EQ(SorvoWorkspaceTabs::fromRawValue(SorvoWorkspaceTabs::rawValue(tab)), tab);
  }
}

TEST_F(EditorTest, TheWorkspaceBarTakesOneRowWhenItFitsElseTwo) {
  auto model = open({filePipeline("narrow")});
  auto editor = editorFor(*model);
  auto* bar = child<QWidget>(*editor, "workspaceBar");
  auto* tabs = child<QWidget>(*editor, "workspaceTabs");
  auto* actions = child<QWidget>(*editor, "workspaceActions");
  // The static_cast is unchecked and relies on the bar having been given a layout of this class.
  auto* layout = static_cast<SorvoWorkspaceBarLayout*>(bar->layout());
  // The hinted width is the narrowest that holds both groups side by side, so oneRow itself still
  // fits and oneRow - 1 needs a second row.
  const int oneRow = layout->sizeHint().width();
  for (const int width : {oneRow + 200, oneRow, oneRow - 1, 300}) {
    SCOPED_TRACE(width);
    // Geometry is set by hand so that positions can be read at once, without waiting for a layout
    // event.
    bar->resize(width, layout->heightForWidth(width));
    layout->setGeometry(QRect(0, 0, width, layout->heightForWidth(width)));
    const bool fits = width >= oneRow;
    EXPECT_EQ(layout->fitsOneRow(width), fits);
    if (fits) {
      EXPECT_EQ(tabs->geometry().center().y(), actions->geometry().center().y());
      // QRect::right() is the last pixel inside, left + width - 1, so a margin of 20 puts it at
      // width - 21.
      EXPECT_EQ(actions->geometry().right(), width - 20 - 1);
    } else {
      // bottom() is inclusive too: adding 1 reaches the first pixel below the tabs, and 10 is the
      // gap between the rows.
      EXPECT_EQ(actions->geometry().top(), tabs->geometry().bottom() + 1 + 10);
      EXPECT_EQ(actions->geometry().left(), tabs->geometry().left());
    }
    EXPECT_EQ(tabs->geometry().left(), 20);
  }
  EXPECT_GT(layout->heightForWidth(300), layout->heightForWidth(oneRow));
}

TEST_F(EditorTest, TheInspectorIsExactly292WideAndANewOneComesWithEachStage) {
  auto model = open({withRules(filePipeline("pane"), 2)});
  auto editor = editorFor(*model);
  editor->setSelection(SorvoStage::rule(model->draft()->rules[0].id));
  // A QPointer turns null when its object is deleted, so the end of the old inspector can be seen
  // without touching freed memory.
  QPointer<SorvoInspector> first = editor->inspector();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width(), 292);
  editor->setSelection(SorvoStage::rule(model->draft()->rules[1].id));
  // Objects given to deleteLater() normally wait until control returns to an event loop, and the
  // test runs none here, so pending deletions are carried out now.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(first);  // a new stage is a new inspector
  EXPECT_NE(editor->inspector(), nullptr);
}

}  // namespace

namespace {

TEST_F(EditorTest, TheCanvasEditsThroughTheEditor) {
  auto model = open({withRules(filePipeline("canvas"), 2)});
  previewAndWait(*model);
  auto editor = editorFor(*model);
  auto* canvas = child<SorvoFlowCanvas>(*editor, "flowCanvas");
  // The plus after the origin inserts first and selects the new rule.
  auto* plus = child<QToolButton>(*canvas, "addStepMenu0");
  QAction* sort = plus->menu()->findChild<QAction*>("addStep_sort");
  ASSERT_NE(sort, nullptr);
  sort->trigger();
  ASSERT_EQ(model->draft()->rules.size(), 3u);
  EXPECT_EQ(model->draft()->rules[0].operation, SorvoOperation::sort);
  EXPECT_EQ(editor->selection(), SorvoStage::rule(model->draft()->rules[0].id));
  // The canvas and the editor each report a selection, and the two have to agree after an edit
  // that began on the canvas.
  EXPECT_EQ(canvas->selection(), editor->selection());
  EXPECT_FALSE(model->preview());
  // A card's remove goes through the editor too and closes the inspector.
  std::unique_ptr<QMenu> menu(canvas->contextMenu(*editor->selection()));
  menu->findChild<QAction*>("removeStepAction")->trigger();
  EXPECT_EQ(model->draft()->rules.size(), 2u);
  EXPECT_FALSE(editor->selection().has_value());
  // Read-only or busy, the canvas offers no edits.
  model->validate();
  EXPECT_FALSE(plus->isEnabled());
  ASSERT_TRUE(waitFor([&] { return !model->working(); }));
  EXPECT_TRUE(plus->isEnabled());
}

}  // namespace

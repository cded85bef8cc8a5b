/*
 * Checks the inspector as the editor hosts it, with the model's draft behind it. show() selects a
 * stage, lets queued events run and returns the inspector that the editor then has. The editor may
 * put another inspector in place when the stage changes, so tests fetch it again after a
 * selection. Influence is tested in both directions: some tests edit the draft or the model and
 * read the widgets, others click widgets and read the draft or the selection.
 */
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "Editor/editor_fixture.h"
#include "Guide/sorvo_info_button.h"
#include "SorvoInspector/inspector_fields.h"
#include "SorvoInspector/sorvo_inspector.h"
#include "sorvo/executor.h"
#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/segmented_control.h"

namespace {

class InspectorTest : public EditorFixture {
 protected:
  // The editor's inspector for `stage` on the model's open draft.
  SorvoInspector* show(SorvoEditor& editor, const SorvoStage& stage) {
    // The inspector is read only after the queued events have run, so anything the editor posts in
    // answer to the selection is done by then.
    editor.setSelection(stage);
    QCoreApplication::processEvents();
    return editor.inspector();
  }
};

TEST_F(InspectorTest, TitlesAndGuidanceFollowTheStage) {
  SorvoPipeline p = filePipeline("texts");
  // The steps carry real columns, so their summaries differ; for a step the guidance is the
  // summary itself.
  p.rules = {SorvoRule::make(SorvoOperation::deduplicate, "", "", "", {"a", "b"}),
             SorvoRule::make(SorvoOperation::aggregate, "amount", "", "total", {}, {"region"}, SorvoComparison::equals,
                             SorvoAggregate::sum)};
  auto model = open({p});
  auto editor = editorFor(*model);
  struct Case {
    SorvoStage stage;
    const char* title;
    // Only the beginning is compared, so the rest of a longer text can change without breaking the
    // test.
    QString guidanceStart;
  };
  const Case cases[] = {
      {SorvoStage::source(), "Origin", "Reads CSV, TSV, flat JSON"},
      {SorvoStage::profile(), "Data overview", "Adds counts, missing and distinct values"},
      {SorvoStage::destination(), "Destination", "Each run creates a new result folder."},
      {SorvoStage::schedule(), "Schedule", "Save to apply this schedule."},
      {SorvoStage::ai(), "Edit with AI", "Only column names, types, current rules"},
      {SorvoStage::rule(p.rules[0].id), "Remove duplicates", QString::fromStdString(p.rules[0].summary())},
      {SorvoStage::rule(p.rules[1].id), "Summarize", QString::fromStdString(p.rules[1].summary())},
      {SorvoStage::rule(SorvoUUID::random()), "Step", "Select a step to edit it."},
  };
  // The random id comes last on purpose: the check after the loop looks at the inspector that this
  // case leaves open.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    SorvoInspector* inspector = show(*editor, c.stage);
    ASSERT_NE(inspector, nullptr);
    EXPECT_EQ(inspector->title(), c.title);
    EXPECT_TRUE(inspector->guidance().startsWith(c.guidanceStart)) << inspector->guidance().toStdString();
    EXPECT_EQ(child<QLabel>(*inspector, "inspectorTitle")->text(), c.title);
    auto* info = child<SorvoInfoButton>(*inspector, "inspectorInfo");
    EXPECT_EQ(info->titleLabel()->text(), c.title);
    EXPECT_EQ(info->textLabel()->text(), inspector->guidance());
    EXPECT_EQ(inspector->width(), 292);
  }
  // A missing rule shows an empty form.
  EXPECT_EQ(editor->inspector()->findChild<QWidget*>("ruleFields"), nullptr);
  // The summary follows the rule as it is edited.
  show(*editor, SorvoStage::rule(p.rules[0].id));
  // There is no new show() after this edit, so the open inspector has to refresh its guidance and
  // the info button by itself.
  editDraft(*model, [](SorvoPipeline& d) { d.rules[0].columns = {"c"}; });
  EXPECT_EQ(editor->inspector()->guidance(), QString::fromStdString(model->draft()->rules[0].summary()));
  EXPECT_EQ(child<SorvoInfoButton>(*editor->inspector(), "inspectorInfo")->textLabel()->text(),
            editor->inspector()->guidance());
}

// Earlier needs a step before this one and later a step after it, so a single step can move
// neither way. Removing is possible in each case, even for the only step.
TEST_F(InspectorTest, MoveButtonsFollowTheRulePosition) {
  struct Case {
    std::size_t rules;
    std::size_t index;
    bool earlier, later;
  };
  const Case cases[] = {{1, 0, false, false}, {3, 0, false, true}, {3, 1, true, true}, {3, 2, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rules) + " rules, index " + std::to_string(c.index));
    auto model = open({withRules(filePipeline("moves"), c.rules)});
    auto editor = editorFor(*model);
    const SorvoUUID id = model->draft()->rules[c.index].id;
    SorvoInspector* inspector = show(*editor, SorvoStage::rule(id));
    auto* earlier = child<QPushButton>(*inspector, "moveEarlierButton");
    auto* later = child<QPushButton>(*inspector, "moveLaterButton");
    auto* remove = child<QPushButton>(*inspector, "removeStepButton");
    EXPECT_EQ(earlier->isEnabled(), c.earlier);
    EXPECT_EQ(later->isEnabled(), c.later);
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_EQ(earlier->accessibleName(), "Move earlier");
    EXPECT_EQ(later->accessibleName(), "Move later");
    EXPECT_EQ(remove->accessibleName(), "Remove step");
    // Applies to the cases with index 0 and 1 of three. From index 0 the step moves to index 1,
    // which turns the disabled earlier button on.
    if (c.later) {
      QTest::mouseClick(later, Qt::LeftButton);
      EXPECT_EQ(model->draft()->rules[c.index + 1].id, id);
      // Moving keeps the same inspector, now at the new position.
      EXPECT_EQ(editor->inspector(), inspector);
      EXPECT_TRUE(earlier->isEnabled());
    }
  }
}

TEST_F(InspectorTest, BusyDisablesTheFormsButNotClose) {
  // The run reads from this server and stays in flight until server.open(), which gives the test
  // time to visit each stage.
  ModelHttpServer server;
  SorvoPipeline api = withRules(validatedHttpPipeline("api", server.url(), scratch("out").string()), 2);
  // Stamped again after the two steps are added, so the pipeline counts as validated in the form
  // in which it is run.
  api.validatedFingerprint = api.fingerprint();
  auto model = open({api});
  auto editor = editorFor(*model);
  const SorvoStage stages[] = {SorvoStage::rule(api.rules[0].id), SorvoStage::profile(), SorvoStage::destination(),
                               SorvoStage::schedule(), SorvoStage::source()};
  model->start(api.id);
  // If the run had already ended, the checks below would test an idle inspector, so the test stops
  // here.
  ASSERT_FALSE(model->running().empty());
  for (const SorvoStage& stage : stages) {
    SorvoInspector* inspector = show(*editor, stage);
    SCOPED_TRACE(inspector->title().toStdString());
    EXPECT_TRUE(inspector->busy());
    EXPECT_TRUE(child<QWidget>(*inspector, "closeInspectorButton")->isEnabled());
    for (const char* name : {"ruleFields", "dataOverviewToggle", "destinationForm", "scheduleForm", "sourceForm",
                             "moveEarlierButton", "moveLaterButton", "removeStepButton"}) {
      // A stage shows only some of these widgets, so a missing one is normal. That is why
      // findChild() is used here and not child(), which reports a miss.
      if (QWidget* w = inspector->findChild<QWidget*>(name)) {
        EXPECT_FALSE(w->isEnabled()) << name;
      }
    }
  }
  // The AI panel keeps its own rules.
  SorvoInspector* ai = show(*editor, SorvoStage::ai());
  // Only the panel as a whole is checked: the run must not switch it off the way it does the
  // forms.
  EXPECT_TRUE(child<QWidget>(*ai, "aiInspector")->isEnabled());

  // Lets the run finish, after which the same kind of form has to be usable again.
  server.open();
  ASSERT_TRUE(waitFor([&] { return model->running().empty(); }));
  SorvoInspector* idle = show(*editor, SorvoStage::destination());
  EXPECT_FALSE(idle->busy());
  EXPECT_TRUE(child<QWidget>(*idle, "destinationForm")->isEnabled());
  QTest::mouseClick(child<QWidget>(*idle, "closeInspectorButton"), Qt::LeftButton);
  QCoreApplication::processEvents();
  // Closing works by clearing the editor's selection, not merely by hiding the pane.
  EXPECT_FALSE(editor->selection().has_value());
}

TEST_F(InspectorTest, RuleFieldsOfferThePreviewedSourceColumnsAtAnyPosition) {
  SorvoPipeline p = filePipeline("columns");
  // After the rename and the select only "area" is left at the third step. The menu there still
  // has to offer "region" and "amount", so it can't be built from the step's own position.
  p.rules = {SorvoRule::make(SorvoOperation::rename, "region", "", "area"),
             SorvoRule::make(SorvoOperation::select, "", "", "", {"area"}),
             SorvoRule::make(SorvoOperation::trim, "area")};
  auto model = open({p});
  auto editor = editorFor(*model);
  // Without a preview there is no menu.
  SorvoInspector* inspector = show(*editor, SorvoStage::rule(p.rules[2].id));
  EXPECT_EQ(inspector->findChild<QToolButton*>("columnMenu"), nullptr);

  previewAndWait(*model);
  for (const SorvoRule& rule : {p.rules[0], p.rules[2]}) {
    // Selected again after the preview, because the inspector shown before had no columns to
    // offer.
    inspector = show(*editor, SorvoStage::rule(rule.id));
    auto* menu = child<QToolButton>(*inspector, "columnMenu");
    ASSERT_NE(menu, nullptr);
    QStringList names;
    for (QAction* a : menu->menu()->actions()) names.append(a->text());
    // The source's columns, not those the earlier rules leave.
    EXPECT_EQ(names, (QStringList{"region", "amount"}));
  }
}

// Fills the source state by hand, goes to another stage and comes back. A token or table list from
// the first visit must not reappear, and the first pointer isn't used after the selection moves
// on.
TEST_F(InspectorTest, EachStageStartsWithAFreshSourceState) {
  auto model = open({filePipeline("fresh")});
  auto editor = editorFor(*model);
  SorvoInspector* first = show(*editor, SorvoStage::source());
  first->context().token = "typed";
  first->context().hasToken = true;
  first->context().tables = {"t"};
  show(*editor, SorvoStage::destination());
  SorvoInspector* again = show(*editor, SorvoStage::source());
  EXPECT_TRUE(again->context().token.isEmpty());
  EXPECT_FALSE(again->context().hasToken);
  EXPECT_TRUE(again->context().tables.isEmpty());
  EXPECT_EQ(again->context().stage, SorvoStage::source());
}

TEST_F(InspectorTest, DestinationChooserAndFormat) {
  SorvoPipeline p = filePipeline("dest");
  // Without a folder the chooser shows its prompt, which the first checks expect.
  p.destination.clear();
  p.source.format = SorvoFormat::tsv;  // a TSV source still publishes CSV or JSON only
  auto model = open({p});
  auto editor = editorFor(*model);
  SorvoInspector* inspector = show(*editor, SorvoStage::destination());
  auto* chooser = child<SorvoFileChoice>(*inspector, "destinationChooser");
  EXPECT_EQ(chooser->shownText(), "Choose folder…");
  EXPECT_EQ(chooser->toolTip(), TarvikPlainText::toolTip("Choose folder…"));
  // The "&" and "<" have to appear literally on the chooser. It shows only the last part of the
  // path, while the tooltip has all of it.
  const QString folder = QString::fromStdString(scratch("My & <Results>").string());
  model->applyPickedDestination(folder);
  EXPECT_EQ(chooser->shownText(), "My & <Results>");
  EXPECT_EQ(chooser->toolTip(), TarvikPlainText::toolTip(folder));

  auto* format = child<TarvikSegmentedControl>(*inspector, "outputFormatPicker");
  ASSERT_EQ(format->count(), 2);
  EXPECT_EQ(format->segment(0)->text(), "CSV");
  EXPECT_EQ(format->segment(1)->text(), "JSON");
  // CSV is selected although the source is TSV: the output format doesn't follow the source
  // format.
  EXPECT_EQ(format->currentIndex(), 0);
  QTest::mouseClick(format->segment(1), Qt::LeftButton);
  EXPECT_EQ(model->draft()->outputFormat, SorvoFormat::json);
}

TEST_F(InspectorTest, TheScheduleWarningShowsForAnUnvalidatedTimedPipeline) {
  auto model = open({filePipeline("warn")});
  auto editor = editorFor(*model);
  SorvoInspector* inspector = show(*editor, SorvoStage::schedule());
  // Fetched once and kept: the steps edit the draft while the same stage stays open, so this
  // widget has to follow the model.
  auto* warning = child<QWidget>(*inspector, "previewRequiredWarning");
  struct Step {
    const char* what;
    std::function<void()> act;
    bool shown;
  };
  // The steps build on each other and depend on their order. Editing the output format undoes the
  // preview, and going back to manual hides the warning without a new one. The five-minute
  // schedule therefore brings it back with no further change to the definition.
  const Step steps[] = {
      {"manual, never previewed", [] {}, false},
      {"daily, never previewed",
       [&] { editDraft(*model, [](SorvoPipeline& d) { d.schedule = SorvoSchedule::daily(9, 0); }); }, true},
      {"previewed", [&] { previewAndWait(*model); }, false},
      {"definition edited",
       [&] { editDraft(*model, [](SorvoPipeline& d) { d.outputFormat = SorvoFormat::json; }); }, true},
      {"back to manual", [&] { editDraft(*model, [](SorvoPipeline& d) { d.schedule = SorvoSchedule::manual(); }); },
       false},
      {"every 5 minutes", [&] { editDraft(*model, [](SorvoPipeline& d) { d.schedule = SorvoSchedule::interval(5); }); },
       true},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_EQ(warning->isVisible(), s.shown);
  }
}

TEST_F(InspectorTest, TheStatisticsToggleChangesTheValidation) {
  auto model = open({validatedFilePipeline("stats")});
  auto editor = editorFor(*model);
  SorvoInspector* inspector = show(*editor, SorvoStage::profile());
  auto* toggle = child<QCheckBox>(*inspector, "dataOverviewToggle");
  EXPECT_TRUE(toggle->isChecked());
  EXPECT_TRUE(model->draft()->isValidated());
  EXPECT_EQ(child<QLabel>(*editor, "statusText")->text(), "Ready");
  // Off closes the statistics stage; on from the options menu restores the
  // previewed definition.
  toggle->click();
  EXPECT_FALSE(model->draft()->includeProfile);
  EXPECT_FALSE(model->draft()->isValidated());
  EXPECT_EQ(child<QLabel>(*editor, "statusText")->text(), "Preview required");
  child<QAction>(*editor, "dataOverviewAction")->trigger();
  EXPECT_TRUE(model->draft()->includeProfile);
  // Valid again without a new preview: the statistics option is part of the validated definition,
  // and restoring it brings back the one that was previewed.
  EXPECT_TRUE(model->draft()->isValidated());
  for (const char* caption : {"missingCaption", "distinctCaption", "rangeCaption"}) {
    // Needed because switching the statistics off closed this stage.
    show(*editor, SorvoStage::profile());
    EXPECT_NE(editor->inspector()->findChild<QWidget*>(caption), nullptr) << caption;
  }
}

}  // namespace

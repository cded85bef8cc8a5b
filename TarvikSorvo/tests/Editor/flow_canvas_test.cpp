/*
 * Drives a shown flow canvas the way a user would, through clicks, menu entries and a context-menu
 * event, and checks both what it displays and what it reports back. Each test builds a pipeline,
 * hands it over through the fixture's make, then finds cards and menus again by object name. The
 * canvas's callbacks only append to the fixture's vectors, so no test pipeline changes in response
 * to an action. To show a changed pipeline, a test edits its own object and calls setPipeline
 * again. Lookups need make to have run first, because the canvas pointer is null until then.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include <memory>

#include "Editor/sorvo_add_step_menu.h"
#include "Editor/sorvo_flow_canvas.h"
#include "Editor/sorvo_flow_card.h"
#include "sorvo/pipeline.h"

namespace {

// Sets nothing on the source but its kind, so tests can expect the origin card to show a prompt
// such as "Choose source" instead of a location.
SorvoPipeline newPipeline(SorvoSourceKind kind = SorvoSourceKind::file) {
  SorvoSource source;
  source.kind = kind;
  return SorvoPipeline("Orders", source, "");
}

// Column names restart at "c0" on every call, so adding 29 rules and then one more yields two
// rules on "c0". Tests that need to tell rules apart therefore go by id, not by column.
void addRules(SorvoPipeline& pipe, int count) {
  for (int i = 0; i < count; ++i) pipe.rules.push_back(SorvoRule::make(SorvoOperation::trim, "c" + std::to_string(i)));
}

// The canvas with its actions recorded, shown in a window of `size`.
struct CanvasFixture : testing::Test {
  // A std::nullopt entry records that the selection was cleared, so the order of entries gives the
  // full history of selecting and deselecting.
  std::vector<std::optional<SorvoStage>> selections;
  // The int is the position in the rule list where the new step goes: 0 is before the first rule,
  // and the current rule count means append.
  std::vector<std::pair<SorvoOperation, int>> inserts;
  // The int is relative to the rule's present position: -1 for one place earlier, +1 for one place
  // later.
  std::vector<std::pair<SorvoUUID, int>> moves;
  std::vector<SorvoStage> removes;
  // Declared after the vectors so that it is destroyed before them; its callbacks write into those
  // vectors through the captured fixture pointer.
  std::unique_ptr<SorvoFlowCanvas> canvas;

  // A second call in the same test replaces the canvas but keeps everything recorded so far, so
  // tests that loop must clear the vectors they count.
  void make(const SorvoPipeline& pipe, QSize size = QSize(1000, 700)) {
    canvas = std::make_unique<SorvoFlowCanvas>(SorvoFlowCanvasActions{
        [this](const std::optional<SorvoStage>& s) { selections.push_back(s); },
        [this](SorvoOperation op, int index) { inserts.emplace_back(op, index); },
        [this](const SorvoUUID& id, int offset) { moves.emplace_back(id, offset); },
        [this](const SorvoStage& s) { removes.push_back(s); }});
    canvas->setPipeline(pipe);
    canvas->resize(size);
    canvas->show();
    // A fatal assertion leaves only this helper, not the calling test, which would carry on with a
    // canvas that never appeared.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
  }
  // Numbers start at 1 with the origin, so rule i of the pipeline is card i + 2. The result is
  // null when no card has that number.
  SorvoFlowCard* card(int number) const {
    return canvas->findChild<SorvoFlowCard*>(QStringLiteral("flowCard%1").arg(number));
  }
  // Connections count from 0, and connection i leaves card i + 1. A null result is meaningful: it
  // shows that an arrow carries no menu.
  SorvoAddStepMenu* menu(int connection) const {
    return canvas->findChild<SorvoAddStepMenu*>(QStringLiteral("addStepMenu%1").arg(connection));
  }
  int menuCount() const { return static_cast<int>(canvas->findChildren<SorvoAddStepMenu*>().size()); }
  // Chooses `op` in a plus menu, as a click on its entry does.
  void choose(SorvoAddStepMenu* m, SorvoOperation op) {
    const QString name = QStringLiteral("addStep_") + QString::fromUtf8(SorvoRuleNames::raw(op));
    QAction* action = m->menu()->findChild<QAction*>(name);
    ASSERT_NE(action, nullptr);
    action->trigger();
  }
  // Returns null for an entry the menu lacks, which the context-menu test uses to prove absence.
  // Callers that dereference the result rely on the entry being there.
  QAction* entry(QMenu* m, const char* name) const { return m->findChild<QAction*>(QString::fromLatin1(name)); }
};

TEST_F(CanvasFixture, NewPipelineShowsThreeCardsAndOneMenuAtTheStart) {
  for (auto kind : {SorvoSourceKind::file, SorvoSourceKind::http}) {
    SCOPED_TRACE(static_cast<int>(kind));
    make(newPipeline(kind));
    const auto& nodes = canvas->nodes();
    // Fatal on purpose, because the lines below index the nodes and would read past the end of a
    // shorter list.
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].id, SorvoStage::source());
    EXPECT_EQ(nodes[0].role, "Origin");
    EXPECT_EQ(nodes[0].detail, kind == SorvoSourceKind::http ? "Add URL" : "Choose source");
    EXPECT_EQ(nodes[0].symbol, kind == SorvoSourceKind::http ? "network" : "doc.text");
    EXPECT_EQ(nodes[1].title, "Data profile");
    EXPECT_EQ(nodes[1].detail, "Counts & statistics");
    EXPECT_EQ(nodes[1].symbol, "chart.bar.xaxis");
    EXPECT_EQ(nodes[2].id, SorvoStage::destination());
    EXPECT_EQ(nodes[2].title, "CSV");
    EXPECT_EQ(nodes[2].detail, "Choose folder");
    EXPECT_EQ(nodes[2].role, "Destination");
    // Two arrows join the three cards, yet only the one leaving the origin has a menu; the arrow
    // from the profile to the destination has none.
    EXPECT_EQ(menuCount(), 1);
    choose(menu(0), SorvoOperation::filter);
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_EQ(inserts[0], std::make_pair(SorvoOperation::filter, 0));
    // The vector outlives the canvas, so without this the second source kind would find two
    // entries and fail the size check above.
    inserts.clear();
  }
}

TEST_F(CanvasFixture, MenusSitOnArrowsLeavingOriginAndRulesAndInsertAfterTheirCard) {
  SorvoPipeline pipe = newPipeline();
  addRules(pipe, 3);
  // Only the last path component is expected on the card, "Results" from "/home/me/Results".
  pipe.destination = "/home/me/Results";
  pipe.outputFormat = SorvoFormat::json;
  make(pipe);
  // Cards: origin, 3 rules, profile, destination; menus on connections 0..3.
  EXPECT_EQ(canvas->nodes().size(), 6u);
  EXPECT_EQ(canvas->nodes().back().title, "JSON");
  EXPECT_EQ(canvas->nodes().back().detail, "Results");
  ASSERT_EQ(menuCount(), 4);
  EXPECT_EQ(menu(4), nullptr);  // the profile's arrow into the destination
  for (int i = 0; i < 4; ++i) choose(menu(i), SorvoOperation::sort);
  const std::vector<std::pair<SorvoOperation, int>> expected = {
      {SorvoOperation::sort, 0}, {SorvoOperation::sort, 1}, {SorvoOperation::sort, 2}, {SorvoOperation::sort, 3}};
  EXPECT_EQ(inserts, expected);
  // Each menu is centred on its connection's insertion point (content
  // coordinates are the layout's, shifted as the first card is).
  const QPointF shift = QPointF(card(1)->pos()) - canvas->layoutValue().frames[0].topLeft();
  for (int i = 0; i < 4; ++i) {
    // Half of the 26 by 26 menu size checked below, which turns the top-left corner into the
    // centre.
    const QPointF centre = QPointF(menu(i)->pos()) + QPointF(13, 13);
    EXPECT_EQ(centre, canvas->layoutValue().connections[i].insertion + shift);
  }
  EXPECT_EQ(menu(2)->size(), QSize(26, 26));

  // Without statistics the last rule's arrow goes to the destination and
  // still carries the appending menu.
  pipe.includeProfile = false;
  canvas->setPipeline(pipe);
  EXPECT_EQ(canvas->nodes().size(), 5u);
  ASSERT_EQ(menuCount(), 4);
  inserts.clear();
  choose(menu(3), SorvoOperation::number);
  // With three rules, index 3 lies just past the last one, so the step is appended although this
  // arrow now ends at the destination.
  EXPECT_EQ(inserts.front(), std::make_pair(SorvoOperation::number, 3));
}

// Pins both sides of the limit. There is one menu more than there are rules, so 29 rules give 30
// menus and 30 rules give 31; at the limit the menus stay in place but are disabled.
TEST_F(CanvasFixture, ThirtyRulesDisableEveryMenuTwentyNineDoNot) {
  SorvoPipeline pipe = newPipeline();
  addRules(pipe, 29);
  make(pipe);
  ASSERT_EQ(menuCount(), 30);
  for (auto* m : canvas->findChildren<SorvoAddStepMenu*>()) EXPECT_TRUE(m->isEnabled());
  addRules(pipe, 1);
  canvas->setPipeline(pipe);
  ASSERT_EQ(menuCount(), 31);
  for (auto* m : canvas->findChildren<SorvoAddStepMenu*>()) EXPECT_FALSE(m->isEnabled());
}

TEST_F(CanvasFixture, ClickTogglesSelectionAndEditKeepsIt) {
  SorvoPipeline pipe = newPipeline();
  addRules(pipe, 2);
  make(pipe);
  // The second rule is card 3, because the origin takes number 1.
  const SorvoStage second = SorvoStage::rule(pipe.rules[1].id);
  QTest::mouseClick(card(3), Qt::LeftButton);
  EXPECT_EQ(canvas->selection(), second);
  EXPECT_TRUE(card(3)->isChecked());
  EXPECT_FALSE(card(2)->isChecked());
  QTest::mouseClick(card(3), Qt::LeftButton);
  EXPECT_EQ(canvas->selection(), std::nullopt);
  EXPECT_FALSE(card(3)->isChecked());
  // A click gives no keyboard focus, so no focus ring reads as "selected".
  EXPECT_FALSE(card(3)->hasFocus());

  QTest::mouseClick(card(1), Qt::LeftButton);
  std::unique_ptr<QMenu> m(canvas->contextMenu(SorvoStage::source()));
  // The origin is already selected here. A second click would clear it, whereas the edit entry
  // must leave it selected.
  entry(m.get(), "editAction")->trigger();
  EXPECT_EQ(canvas->selection(), SorvoStage::source());
  // Two clicks on card 3, one on the origin, then the edit entry. The repeated origin shows that
  // editing reports the selection even when it does not change.
  const std::vector<std::optional<SorvoStage>> written = {second, std::nullopt, SorvoStage::source(),
                                                          SorvoStage::source()};
  EXPECT_EQ(selections, written);
  // The editor's own selection shows without being written back.
  canvas->setSelection(SorvoStage::destination());
  // Origin, two rules and the profile come first, so the destination is card 5.
  EXPECT_TRUE(card(4 + 1)->isChecked());
  EXPECT_EQ(selections.size(), 4u);
}

TEST_F(CanvasFixture, ContextMenusMoveByPositionAndRemove) {
  SorvoPipeline pipe = newPipeline();
  addRules(pipe, 3);
  make(pipe);
  struct Case {
    int rule;
    bool earlier;
    bool later;
  };
  for (const Case c : {Case{0, false, true}, Case{1, true, true}, Case{2, true, false}}) {
    SCOPED_TRACE(c.rule);
    const SorvoStage stage = SorvoStage::rule(pipe.rules[c.rule].id);
    std::unique_ptr<QMenu> m(canvas->contextMenu(stage));
    EXPECT_EQ(entry(m.get(), "moveEarlierAction")->isEnabled(), c.earlier);
    EXPECT_EQ(entry(m.get(), "moveLaterAction")->isEnabled(), c.later);
    // Cleared for each case so that the whole list can be compared. The removals are left to pile
    // up, which is why only the last one is looked at.
    moves.clear();
    // Triggering a disabled action does nothing, so both moves can be fired blindly. For the first
    // rule only the +1 move gets recorded, for the middle rule -1 and then +1.
    entry(m.get(), "moveEarlierAction")->trigger();
    entry(m.get(), "moveLaterAction")->trigger();
    entry(m.get(), "removeStepAction")->trigger();
    std::vector<std::pair<SorvoUUID, int>> expected;
    if (c.earlier) expected.emplace_back(pipe.rules[c.rule].id, -1);
    if (c.later) expected.emplace_back(pipe.rules[c.rule].id, +1);
    EXPECT_EQ(moves, expected);
    EXPECT_EQ(removes.back(), stage);
  }
  std::unique_ptr<QMenu> profile(canvas->contextMenu(SorvoStage::profile()));
  EXPECT_EQ(entry(profile.get(), "removeStepAction"), nullptr);
  // The profile has its own removal entry under a different name, but it reports through the same
  // remove callback as a rule.
  entry(profile.get(), "removeOverviewAction")->trigger();
  EXPECT_EQ(removes.back(), SorvoStage::profile());
  for (const SorvoStage s : {SorvoStage::source(), SorvoStage::destination()}) {
    std::unique_ptr<QMenu> m(canvas->contextMenu(s));
    EXPECT_EQ(m->actions().size(), 1);
    EXPECT_NE(entry(m.get(), "editAction"), nullptr);
  }
  // A stage without a card has no menu; one rule has both moves disabled.
  EXPECT_EQ(canvas->contextMenu(SorvoStage::rule(SorvoUUID::random())), nullptr);
  pipe.rules.resize(1);
  canvas->setPipeline(pipe);
  std::unique_ptr<QMenu> only(canvas->contextMenu(SorvoStage::rule(pipe.rules[0].id)));
  EXPECT_FALSE(entry(only.get(), "moveEarlierAction")->isEnabled());
  EXPECT_FALSE(entry(only.get(), "moveLaterAction")->isEnabled());
}

TEST_F(CanvasFixture, BusyDisablesCardsAndMenusButContextMenusStillOpen) {
  SorvoPipeline pipe = newPipeline();
  addRules(pipe, 2);
  make(pipe);
  canvas->setBusy(true);
  for (auto* c : canvas->findChildren<SorvoFlowCard*>()) EXPECT_FALSE(c->isEnabled());
  for (auto* m : canvas->findChildren<SorvoAddStepMenu*>()) EXPECT_FALSE(m->isEnabled());
  QTest::mouseClick(card(2), Qt::LeftButton);
  EXPECT_TRUE(selections.empty());

  // The platform sends the context-menu event to the card under the mouse.
  SorvoFlowCard* target = card(2);
  const QPoint inside = target->rect().center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, inside, target->mapToGlobal(inside));
  // Delivery is synchronous, so the menu is already open on the next line. It also means the
  // handler must not wait for the menu to close, or this call would not return.
  QApplication::sendEvent(target, &event);
  auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(popup, nullptr);
  EXPECT_NE(popup->findChild<QAction*>("moveLaterAction"), nullptr);
  popup->close();
  canvas->setBusy(false);
  EXPECT_TRUE(card(2)->isEnabled());
}

TEST_F(CanvasFixture, CardsCarryNumbersAccessibilityAndLiteralTexts) {
  SorvoPipeline pipe = newPipeline();
  pipe.rules.push_back(SorvoRule::make(SorvoOperation::trim, "name"));
  pipe.rules.push_back(SorvoRule::make(SorvoOperation::filter, "<b>x</b> & y", "paid"));
  make(pipe);
  EXPECT_EQ(card(1)->numberText(), "01");
  EXPECT_EQ(card(3)->numberText(), "03");
  const QString detail = QStringLiteral("<b>x</b> & y \u00B7 is paid");
  EXPECT_EQ(card(3)->accessibleName(), QStringLiteral("Step 3, Filter, ") + detail);
  EXPECT_EQ(card(3)->accessibleDescription(), "Open step settings");
  // Column names are user text and may contain markup. Qt renders tooltips that look like HTML, so
  // the tooltip has to hold the escaped form, while the accessible name and the shown detail keep
  // the raw characters.
  EXPECT_TRUE(card(3)->toolTip().contains("&lt;b&gt;x&lt;/b&gt;"));
  EXPECT_FALSE(card(3)->toolTip().contains("<b>"));
  EXPECT_EQ(card(3)->shownDetail(), detail);
  QTest::mouseClick(card(3), Qt::LeftButton);
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(card(3));
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->state().checked);

  // A huge detail is cut in the middle to two lines, keeping both ends.
  pipe.destination = "/data/" + std::string(10'000, 'y') + "/end";
  // Mixes a right-to-left mark, 3000 letters, a tab and a line break. The expected ending "last
  // line" shows that the line break is drawn as a space and that the tail survives the cut.
  pipe.rules[0].column = "\u200F" + std::string(3000, 'z') + "\tlast\nline";
  canvas->setPipeline(pipe);
  const QString shown = card(2)->shownDetail();
  EXPECT_TRUE(shown.contains(QStringLiteral("\u2026")));
  EXPECT_TRUE(shown.endsWith("last line"));
  EXPECT_LT(shown.size(), 200);
}

TEST_F(CanvasFixture, MovedCardKeepsItsWidgetAndNumbersFollow) {
  SorvoPipeline pipe = newPipeline();
  addRules(pipe, 2);
  make(pipe);
  SorvoFlowCard* first = canvas->card(SorvoStage::rule(pipe.rules[0].id));
  ASSERT_EQ(first, card(2));
  // Widgets follow the rule's id, not its position. After the swap the same widget must stand for
  // the same rule, with its number going from 2 to 3 and its object name changing too, since
  // card(3) finds it.
  std::swap(pipe.rules[0], pipe.rules[1]);
  canvas->setPipeline(pipe);
  EXPECT_EQ(canvas->card(SorvoStage::rule(pipe.rules[1].id)), first);
  EXPECT_EQ(first->number(), 3);
  EXPECT_EQ(first, card(3));
}

TEST_F(CanvasFixture, ScrollBarNeverChangesTheColumns) {
  SorvoPipeline pipe = newPipeline();
  // Twelve rules make 15 cards with origin, profile and destination. Four columns then need four
  // rows, which do not fit into a height of 400.
  addRules(pipe, 12);
  // 850 wide: four columns fit only without a scroll bar's width taken off.
  make(pipe, QSize(850, 400));
  ASSERT_TRUE(canvas->verticalScrollBar()->isVisible());
  EXPECT_EQ(canvas->layoutValue().columns, 4);
  EXPECT_FALSE(canvas->horizontalScrollBar()->isVisible());
  // Every card lies inside the visible width.
  for (auto* c : canvas->findChildren<SorvoFlowCard*>()) {
    EXPECT_GE(c->x(), 0);
    EXPECT_LE(c->geometry().right(), canvas->viewport()->width());
  }
  // One rule leaves four cards, a single row, so the vertical bar has to go while the column count
  // stays at four.
  pipe.rules.resize(1);
  canvas->setPipeline(pipe);
  // The scroll area lays its bars out from a posted layout request.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !canvas->verticalScrollBar()->isVisible(); }));
  EXPECT_EQ(canvas->widget()->width(), canvas->viewport()->width());
  EXPECT_EQ(canvas->layoutValue().columns, 4);
  EXPECT_GE(canvas->widget()->height(), canvas->viewport()->height());
}

}  // namespace

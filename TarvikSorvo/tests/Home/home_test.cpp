/*
 * Tests SorvoHome as a whole: the split view, the failure banner, the switch between dashboard and
 * editor, and the question asked before a pipeline is removed. Selecting a draft in the model
 * brings up an editor, and clearing it brings the dashboard back. A removal takes two steps: a
 * request opens an alert and sets removing(), then the answer clears removing() and may change the
 * library. Alerts and replaced editors go by deferred deletion, so the tests call settle() before
 * they check that one is gone or ask again.
 */
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>

#include "Home/home_sidebar.h"
#include "Home/pipeline_dashboard.h"
#include "Home/pipeline_list.h"
#include "Home/sorvo_home.h"
#include "home_fixture.h"
#include "sorvo_model.h"

namespace {

class HomeTest : public HomeFixture {
 protected:
  // Null while no alert is open, so a removal has to be requested first.
  static QPushButton* alertButton(SorvoHome& home, const char* name) {
    return home.removalAlert() ? home.removalAlert()->findChild<QPushButton*>(name) : nullptr;
  }
  // Lets the alert's deferred deletion run, so the next question may open.
  static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(HomeTest, TheSplitViewKeepsTheSidebarBetween220And280) {
  auto model = makeModel();
  SorvoHome home(*model);
  home.resize(1240, 800);
  home.show();
  // The pane widths are reliable only once the window has been laid out and shown.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&home));
  QSplitter* splitter = home.splitter();
  EXPECT_EQ(splitter->sizes().at(0), 240);
  // One width below the range, one inside it and one above. The splitter bounds what setSizes()
  // asks for by the limits of its panes, so 100 must come out as at least 220 and 600 as at most
  // 280.
  for (const int wanted : {100, 260, 600}) {
    SCOPED_TRACE(wanted);
    splitter->setSizes({wanted, 1240 - wanted});
    EXPECT_GE(home.sidebar()->width(), 220);
    EXPECT_LE(home.sidebar()->width(), 280);
  }
}

TEST_F(HomeTest, ABannerOfSpacesShowsUntilDismissed) {
  auto model = makeModel();
  SorvoHome home(*model);
  home.show();
  auto* banner = home.findChild<QWidget*>("failureBanner");
  EXPECT_FALSE(banner->isVisible());
  // Only an empty text means that there is no failure. Blanks must not be trimmed away, or this
  // banner would stay hidden.
  model->setFailure(QStringLiteral("   "));
  EXPECT_TRUE(banner->isVisible());
  EXPECT_EQ(home.findChild<QLabel*>("failureText")->text(), "   ");
  model->setFailure(QStringLiteral("<b>Could not</b> & \u202Eread"));
  EXPECT_EQ(home.findChild<QLabel*>("failureText")->text(), "<b>Could not</b> & \u202Eread");
  // By default QLabel guesses whether its text is markup; the plain format makes it show the tags
  // as characters.
  EXPECT_EQ(home.findChild<QLabel*>("failureText")->textFormat(), Qt::PlainText);
  // The banner follows the model, so dismissing it has to clear the failure there as well.
  QTest::mouseClick(home.findChild<QPushButton*>("dismissFailureButton"), Qt::LeftButton);
  EXPECT_EQ(model->failure(), "");
  EXPECT_FALSE(banner->isVisible());
}

TEST_F(HomeTest, EachDraftGetsAFreshEditorKeptWhileItIsEdited) {
  const SorvoPipeline a("a", {}, "");
  const SorvoPipeline b("b", {}, "");
  seed({a, b});
  auto model = makeModel();
  SorvoHome home(*model);
  home.show();
  auto* content = home.findChild<QStackedWidget*>();
  EXPECT_EQ(home.editor(), nullptr);
  EXPECT_EQ(content->currentWidget()->objectName(), "dashboardScroll");

  model->select(a.id);
  // A QPointer turns null when its object is destroyed, which lets the test see below that the old
  // editor is really deleted.
  QPointer<SorvoEditor> first = home.editor();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->pipe().id(), a.id);
  EXPECT_EQ(content->currentWidget(), first.data());
  // A new editor starts on the flow tab, as the one for b does below, so a history tab that
  // survives the edit shows that the editor was not rebuilt.
  first->setTab(SorvoWorkspaceTab::history);
  // The edit changes the draft's name but not its id, so the same editor must stay; replacing it
  // would lose the user's place.
  ASSERT_TRUE(first->pipe().edit([](SorvoPipeline& p) { p.name = "a, renamed"; }));
  EXPECT_EQ(home.editor(), first.data());
  EXPECT_EQ(first->tab(), SorvoWorkspaceTab::history);

  model->select(b.id);
  ASSERT_TRUE(home.editor());
  EXPECT_NE(home.editor(), first.data());
  EXPECT_EQ(home.editor()->pipe().id(), b.id);
  EXPECT_EQ(home.editor()->tab(), SorvoWorkspaceTab::flow);
  settle();
  EXPECT_FALSE(first);

  model->select(std::nullopt);
  EXPECT_EQ(home.editor(), nullptr);
  EXPECT_EQ(content->currentWidget()->objectName(), "dashboardScroll");
}

TEST_F(HomeTest, TheRemovalAlertCancelsRemovesAndIsDismissed) {
  const SorvoPipeline a("a", {}, "");
  const SorvoPipeline b("b", {}, "");
  seed({a, b});
  auto model = makeModel();
  SorvoHome home(*model);
  home.show();

  struct Case {
    const char* how;
    std::function<void(SorvoHome&)> answer;
    bool removed;
  };
  // Remove comes last because it takes b out of the library, and the other four answers must each
  // find it there. Return counts as a refusal, so pressing it by habit removes nothing.
  const Case cases[] = {
      {"Cancel", [](SorvoHome& h) { QTest::mouseClick(alertButton(h, "cancelRemovalButton"), Qt::LeftButton); }, false},
      {"Escape", [](SorvoHome& h) { QTest::keyClick(h.removalAlert(), Qt::Key_Escape); }, false},
      {"Return", [](SorvoHome& h) { QTest::keyClick(h.removalAlert(), Qt::Key_Return); }, false},
      {"window closed", [](SorvoHome& h) { h.removalAlert()->reject(); }, false},
      {"Remove", [](SorvoHome& h) { QTest::mouseClick(alertButton(h, "confirmRemovalButton"), Qt::LeftButton); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    home.requestRemoval(b.id);
    ASSERT_NE(home.removalAlert(), nullptr);
    EXPECT_EQ(home.removing(), b.id);
    QMessageBox* alert = home.removalAlert();
    EXPECT_EQ(alert->text(), "Remove this pipeline?");
    EXPECT_EQ(alert->informativeText(), "Previously published output files are kept.");
    EXPECT_EQ(alert->buttonRole(alertButton(home, "confirmRemovalButton")), QMessageBox::DestructiveRole);
    EXPECT_EQ(alert->buttonRole(alertButton(home, "cancelRemovalButton")), QMessageBox::RejectRole);
    c.answer(home);
    // The answer clears removing() at once, while the alert object may live on until settle() has
    // run.
    EXPECT_FALSE(home.removing().has_value());
    EXPECT_EQ(find(model->library(), b.id) == nullptr, c.removed);
    EXPECT_NE(find(model->library(), a.id), nullptr);
    settle();
    EXPECT_EQ(home.removalAlert(), nullptr);
  }
}

TEST_F(HomeTest, RemovingTheOpenPipelineClosesTheEditorAndARunStartedMeanwhileIsKept) {
  // This local hides the fixture's open(), which is why the gate is opened with this->open() at
  // the end.
  const SorvoPipeline open = validatedFilePipeline("open");
  const SorvoPipeline runs = validatedFilePipeline("runs");
  seed({open, runs});
  auto model = makeModel(heldEnvironment());
  SorvoHome home(*model);
  home.show();

  // The question is asked while the pipeline is idle and answered while it runs. The state
  // therefore has to be checked when the answer comes; a check made only on asking would remove a
  // pipeline in use.
  home.requestRemoval(runs.id);
  model->start(runs.id);  // after the question opened
  ASSERT_EQ(model->running().count(runs.id), 1u);
  QTest::mouseClick(alertButton(home, "confirmRemovalButton"), Qt::LeftButton);
  EXPECT_NE(find(model->library(), runs.id), nullptr);
  settle();

  model->select(open.id);
  ASSERT_NE(home.editor(), nullptr);
  // Removing the pipeline behind the draft must also clear the draft, and with it the editor,
  // which would otherwise edit something that is no longer in the library.
  home.requestRemoval(open.id);
  QTest::mouseClick(alertButton(home, "confirmRemovalButton"), Qt::LeftButton);
  EXPECT_EQ(find(model->library(), open.id), nullptr);
  EXPECT_FALSE(model->draft().has_value());
  EXPECT_EQ(home.editor(), nullptr);
  settle();
  // Releases the held run while the model still exists. TearDown() opens the gate too, but by then
  // this test's locals are destroyed.
  this->open();
  ASSERT_TRUE(waitFor([&] { return model->running().empty(); }));
}

TEST_F(HomeTest, KeyboardRemovalActsOnTheHighlightedRowNotTheOpenOne) {
  const SorvoPipeline a("a", {}, "");
  const SorvoPipeline b("b", {}, "");
  seed({a, b});
  auto model = makeModel();
  SorvoHome home(*model);
  home.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&home));
  // Makes a the open pipeline. The Down key then moves only the highlight to b, so the two differ
  // and the menu has to pick the right one.
  model->select(a.id);
  SorvoPipelineList* list = home.sidebar()->list();
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Down);
  ASSERT_EQ(list->highlighted(), b.id);
  const QPoint at = list->visualRect(list->currentIndex()).center();
  QContextMenuEvent key(QContextMenuEvent::Keyboard, at, list->viewport()->mapToGlobal(at));
  // An item view receives context menu events through its viewport, and visualRect() is in
  // viewport coordinates too.
  QApplication::sendEvent(list->viewport(), &key);
  QMenu* menu = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* m = qobject_cast<QMenu*>(top); m && m->isVisible()) menu = m;
  }
  ASSERT_NE(menu, nullptr);
  menu->findChild<QAction*>("removePipelineAction")->trigger();
  menu->close();
  ASSERT_EQ(home.removing(), b.id);
  QTest::mouseClick(alertButton(home, "confirmRemovalButton"), Qt::LeftButton);
  EXPECT_EQ(find(model->library(), b.id), nullptr);
  // Removing another row must leave the open draft alone.
  ASSERT_TRUE(model->draft().has_value());
  EXPECT_EQ(model->draft()->id, a.id);
  settle();
}

TEST_F(HomeTest, FilteredIsTheSearchedLibraryInOrder) {
  // The name that does not match stands between the two that do, so the result shows that dropping
  // it leaves the others in library order.
  seed({SorvoPipeline("b orders", {}, ""), SorvoPipeline("a sales", {}, ""), SorvoPipeline("c Orders", {}, "")});
  auto model = makeModel();
  SorvoHome home(*model);
  model->setSearch(QStringLiteral("ORDERS"));
  const auto kept = home.filtered();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0]->name, "b orders");
  EXPECT_EQ(kept[1]->name, "c Orders");
}

}  // namespace

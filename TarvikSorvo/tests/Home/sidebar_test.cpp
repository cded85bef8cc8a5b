/*
 * Checks the sidebar's search field, rows and buttons against a model in both directions: input on
 * the widgets must reach the model, and changes in the model must show in the sidebar. Rows are
 * read through the list's item model and its roles, not from painted output. The highlighted row
 * and the open draft are separate states: the arrow keys move only the highlight, Return or a
 * click opens a pipeline, and the row menu acts on the highlight. Where the sidebar's state
 * depends on work in flight, the fixture's gate holds that work until the test has looked.
 */
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "Home/home_sidebar.h"
#include "Home/pipeline_list.h"
#include "home_fixture.h"
#include "sorvo/provider.h"
#include "sorvo_model.h"
#include "tarvik_ui/plain_text.h"

namespace {

class SidebarTest : public HomeFixture {
 protected:
  // Reads the rows left after filtering, so a comparison covers both which rows remain and their
  // order.
  static QStringList rowNames(SorvoHomeSidebar& sidebar) {
    QStringList names;
    auto* model = sidebar.list()->model();
    for (int r = 0; r < model->rowCount(); ++r) names << model->index(r, 0).data().toString();
    return names;
  }
  static QVariant role(SorvoHomeSidebar& sidebar, int row, int role) {
    return sidebar.list()->model()->index(row, 0).data(role);
  }
  // The row menu's "Remove pipeline…".
  static QAction* removeAction(SorvoHomeSidebar& sidebar, int row) {
    // The menu is not deleted here, because the action is its child and would be destroyed with
    // it. The result is null when menuFor() gives no menu.
    QMenu* menu = sidebar.list()->menuFor(row);
    return menu ? menu->findChild<QAction*>("removePipelineAction") : nullptr;
  }
  // Popups are top-level windows, so they are not searched for below the sidebar. Close a menu
  // once it has been used, or a later call may return it again.
  static QMenu* shownMenu() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (auto* menu = qobject_cast<QMenu*>(top); menu && menu->isVisible()) return menu;
    }
    return nullptr;
  }
};

TEST_F(SidebarTest, TheSearchFieldFiltersTheRowsInLibraryOrder) {
  seed({SorvoPipeline("Weekly sales", {}, ""), SorvoPipeline("orders", {}, ""), SorvoPipeline("Daily Orders", {}, "")});
  auto model = makeModel();
  SorvoHomeSidebar sidebar(*model);
  sidebar.show();
  struct Case {
    const char* typed;
    QStringList rows;
  };
  // Blanks count as search text: " " keeps the two names that contain a space and drops "orders".
  const Case cases[] = {
      {"", {"Weekly sales", "orders", "Daily Orders"}},
      {"ORDERS", {"orders", "Daily Orders"}},
      {" ", {"Weekly sales", "Daily Orders"}},
      {"nothing like it", {}},
  };
  QLineEdit* field = sidebar.searchField();
  EXPECT_EQ(field->placeholderText(), "Find a pipeline");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Field and model both start empty for each case. The first case types nothing, so no key
    // press would reset them for it.
    field->clear();
    model->setSearch(QString());
    QTest::keyClicks(field, c.typed);
    EXPECT_EQ(model->search(), QString::fromUtf8(c.typed));
    EXPECT_EQ(rowNames(sidebar), c.rows);
  }
  // The other direction: a search set on the model must appear in the field and filter the rows.
  model->setSearch(QStringLiteral("weekly"));
  EXPECT_EQ(field->text(), "weekly");
  EXPECT_EQ(rowNames(sidebar), QStringList{"Weekly sales"});
}

TEST_F(SidebarTest, DisabledWhilePreviewingPlanningOrReadOnlyButNotWhileOnlyARunIsInFlight) {
  const SorvoPipeline a = validatedFilePipeline("a");
  const SorvoPipeline b = validatedFilePipeline("b");
  seed({a, b});
  // Work waits at the gate, so working(), aiWorking() and running() can be observed while they
  // still report it.
  auto model = makeModel(heldEnvironment());
  SorvoHomeSidebar sidebar(*model);
  sidebar.show();
  EXPECT_TRUE(sidebar.isEnabled());

  // validate() works on the open draft, so a pipeline has to be selected first.
  model->select(a.id);
  model->validate();
  ASSERT_TRUE(model->working());
  EXPECT_FALSE(sidebar.isEnabled());
  open();
  ASSERT_TRUE(waitFor([&] { return !model->working(); }));
  EXPECT_TRUE(sidebar.isEnabled());

  // The gate stays open once opened, so it is shut again to hold the planning request and the run
  // that follow.
  close();
  model->ask("trim it", SorvoProvider::lmStudio, "http://127.0.0.1:1", "m", "");
  ASSERT_TRUE(model->aiWorking());
  EXPECT_FALSE(sidebar.isEnabled());
  // A held planning request never yields a proposal in this fixture; it waits and then throws
  // SorvoCancelled. Cancelling wakes that wait through the stop token, although the gate is still
  // closed.
  model->cancel();
  ASSERT_TRUE(waitFor([&] { return !model->aiWorking(); }));
  EXPECT_TRUE(sidebar.isEnabled());

  // The gate is still closed, so this run is held. A run locks only its own row: b changes its
  // subtitle and cannot be removed, while a keeps "Manual" and stays removable.
  model->start(b.id);
  ASSERT_EQ(model->running().count(b.id), 1u);
  EXPECT_TRUE(sidebar.isEnabled());
  EXPECT_EQ(role(sidebar, 1, SorvoPipelineListModel::SubtitleRole).toString(), "Running…");
  EXPECT_EQ(role(sidebar, 0, SorvoPipelineListModel::SubtitleRole).toString(), "Manual");
  EXPECT_FALSE(removeAction(sidebar, 1)->isEnabled());
  EXPECT_TRUE(removeAction(sidebar, 0)->isEnabled());
  // Once the run has ended, the row must get its schedule text and its removal action back without
  // any further input.
  open();
  ASSERT_TRUE(waitFor([&] { return model->running().empty(); }));
  EXPECT_TRUE(removeAction(sidebar, 1)->isEnabled());
  EXPECT_EQ(role(sidebar, 1, SorvoPipelineListModel::SubtitleRole).toString(), "Manual");
}

TEST_F(SidebarTest, ReadOnlyDisablesTheWholeSidebar) {
  std::filesystem::create_directories(root());
  // Text that is not JSON makes the model read-only with no pipelines, so the file has to be in
  // place before makeModel() is called.
  SorvoFiles::writeAtomically(SorvoStore(root()).libraryPath(), "not json", 0600);
  auto model = makeModel();
  ASSERT_TRUE(model->readOnly());
  SorvoHomeSidebar sidebar(*model);
  sidebar.show();
  EXPECT_FALSE(sidebar.isEnabled());
  // Disabling a widget disables its children, and a disabled button ignores the mouse, so this
  // click must not create a pipeline.
  QTest::mouseClick(sidebar.findChild<QPushButton*>("sidebarNewButton"), Qt::LeftButton);
  EXPECT_TRUE(model->library().pipelines.empty());
}

TEST_F(SidebarTest, TheOpenDraftsRowIsSelectedAndAllPipelinesClearsIt) {
  SorvoPipeline daily("daily", {}, "");
  // The subtitle pads hour and minute to two digits, so 9 and 5 become "09:05".
  daily.schedule = SorvoSchedule::daily(9, 5);
  SorvoPipeline every("every", {}, "");
  every.schedule = SorvoSchedule::interval(15);
  seed({daily, every});
  auto model = makeModel();
  SorvoHomeSidebar sidebar(*model);
  sidebar.show();
  EXPECT_EQ(role(sidebar, 0, SorvoPipelineListModel::SubtitleRole).toString(), "Daily at 09:05");
  EXPECT_EQ(role(sidebar, 1, SorvoPipelineListModel::SubtitleRole).toString(), "Every 15 min");
  EXPECT_EQ(role(sidebar, 0, SorvoPipelineListModel::SymbolRole).toString(), "doc.text");
  // Reads the role anew on each call, so the result reflects the latest change of the draft.
  auto selected = [&] {
    std::vector<bool> out;
    for (int r = 0; r < 2; ++r) out.push_back(role(sidebar, r, SorvoPipelineListModel::SelectedRole).toBool());
    return out;
  };
  EXPECT_EQ(selected(), (std::vector<bool>{false, false}));
  model->select(every.id);
  EXPECT_EQ(selected(), (std::vector<bool>{false, true}));
  // The selection follows the draft, so closing the draft must leave no row selected.
  QTest::mouseClick(sidebar.findChild<QPushButton*>("allPipelinesButton"), Qt::LeftButton);
  EXPECT_FALSE(model->draft().has_value());
  EXPECT_EQ(selected(), (std::vector<bool>{false, false}));

  // A click on a row opens it.
  SorvoPipelineList* list = sidebar.list();
  // The viewport receives an item view's mouse events, so the click goes there, at the centre of
  // the first row.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
  ASSERT_TRUE(waitFor([&] { return model->draft() && model->draft()->id == daily.id; }));
  EXPECT_EQ(selected(), (std::vector<bool>{true, false}));
}

TEST_F(SidebarTest, KeyboardMovesTheHighlightOpensWithReturnAndRemovalFollowsTheHighlight) {
  const SorvoPipeline a("a", {}, "");
  const SorvoPipeline b("b", {}, "");
  const SorvoPipeline c("c", {}, "");
  seed({a, b, c});
  auto model = makeModel();
  // Selected before the sidebar exists, so the list cannot rely on a change signal and has to pick
  // up the open draft by itself.
  model->select(a.id);
  SorvoHomeSidebar sidebar(*model);
  QSignalSpy removals(&sidebar, &SorvoHomeSidebar::removeRequested);
  sidebar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
  SorvoPipelineList* list = sidebar.list();
  list->setFocus();
  EXPECT_EQ(list->highlighted(), a.id);  // starts on the open draft

  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(list->highlighted(), b.id);
  EXPECT_EQ(model->draft()->id, a.id);  // moving the highlight opens nothing

  // The menu key acts on the highlighted row, not on the open draft.
  const QPoint current = list->visualRect(list->currentIndex()).center();
  // For the Keyboard reason the position is taken from the current row, as there is no pointer
  // position to go by.
  QContextMenuEvent key(QContextMenuEvent::Keyboard, current, list->viewport()->mapToGlobal(current));
  QApplication::sendEvent(list->viewport(), &key);
  QMenu* menu = shownMenu();
  ASSERT_NE(menu, nullptr);
  menu->findChild<QAction*>("removePipelineAction")->trigger();
  menu->close();
  // One request with the id of b, although a is the open draft.
  ASSERT_EQ(removals.size(), 1);
  EXPECT_EQ(removals[0][0].value<SorvoUUID>(), b.id);

  // A right click highlights the row under the pointer first.
  const QPoint third = list->visualRect(list->model()->index(2, 0)).center();
  QContextMenuEvent mouse(QContextMenuEvent::Mouse, third, list->viewport()->mapToGlobal(third));
  QApplication::sendEvent(list->viewport(), &mouse);
  EXPECT_EQ(list->highlighted(), c.id);
  // Closes the menu that the right click brought up, if there is one, before the keyboard is used
  // again.
  if (QMenu* open = shownMenu()) open->close();

  // Up moves from c to b, and Return opens it. The draft is checked right after the key press, so
  // opening from the keyboard has to be complete when the event returns.
  QTest::keyClick(list, Qt::Key_Up);
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_EQ(model->draft()->id, b.id);
  QTest::keyClick(list, Qt::Key_Down);
  // Qt reports the keypad's Enter as a key of its own, so handling Return alone would not be
  // enough.
  QTest::keyClick(list, Qt::Key_Enter);
  EXPECT_EQ(model->draft()->id, c.id);
  EXPECT_EQ(list->highlighted(), c.id);
}

TEST_F(SidebarTest, HostileNamesAreCutAndShownLiterally) {
  const std::string huge(10'000, 'n');
  const std::vector<std::string> names{huge, "<b>bold</b> & co", "tab\there", "\u202Eevil\u202C name"};
  std::vector<SorvoPipeline> pipelines;
  for (const auto& name : names) pipelines.emplace_back(name, SorvoSource{}, "");
  seed(pipelines);
  auto model = makeModel();
  SorvoHomeSidebar sidebar(*model);
  sidebar.resize(240, 600);
  sidebar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
  // The 10'000 characters are cut, and the text shown is one character longer than
  // kNameCharacters, hence the + 1.
  EXPECT_EQ(role(sidebar, 0, Qt::DisplayRole).toString().size(), SorvoPipelineListModel::kNameCharacters + 1);
  EXPECT_EQ(role(sidebar, 1, Qt::DisplayRole).toString(), "<b>bold</b> & co");
  // The display text keeps the tags as they are. The tool tip goes through TarvikPlainText,
  // because Qt would render a tool tip that looks like markup as rich text.
  EXPECT_EQ(role(sidebar, 1, Qt::ToolTipRole).toString(), TarvikPlainText::toolTip("<b>bold</b> & co"));
  EXPECT_EQ(role(sidebar, 2, Qt::DisplayRole).toString(), "tab\there");
  // Paints the rows into a pixmap, so the long name and the one with direction controls pass
  // through the drawing code too.
  EXPECT_FALSE(sidebar.grab().isNull());
}

}  // namespace

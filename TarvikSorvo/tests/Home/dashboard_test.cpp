/*
 * Drives SorvoDashboard over a model and checks what it shows for an empty library, a search
 * without matches, running work and a read-only store. A test seeds the library before it calls
 * makeModel(), builds the dashboard on that model and shows it, since visibility and positions
 * mean little before show(). After that, changes go in through the model or through synthesized
 * input, and results are read back from the grid's entries, geometry and menus or from the model's
 * draft. Where work must stay in flight, the model is built on heldEnvironment() and released with
 * open().
 */
#include <QAccessible>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include "Home/card_grid.h"
#include "Home/pipeline_dashboard.h"
#include "Home/source_tile.h"
#include "home_fixture.h"
#include "sorvo_model.h"
#include "tarvik_ui/plain_text.h"

namespace {

class DashboardTest : public HomeFixture {
 protected:
  // A name that matches no widget counts as not visible. isVisible() also needs the ancestors to
  // be shown, so show the dashboard before asking.
  static bool visible(SorvoDashboard& dashboard, const char* name) {
    auto* w = dashboard.findChild<QWidget*>(name);
    return w && w->isVisible();
  }
  // findChildren() follows the object tree, not the layout, so the tiles are sorted by x to give
  // index 0 to the leftmost one. The layout sets the positions, hence call this after show().
  static QList<SorvoSourceTile*> tiles(SorvoDashboard& dashboard) {
    auto list = dashboard.findChildren<SorvoSourceTile*>();
    std::sort(list.begin(), list.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    return list;
  }
  // Keeps the grid's entry order, so the index of a badge is also the index that menuFor() takes.
  static QStringList badges(SorvoDashboard& dashboard) {
    QStringList out;
    for (const auto& entry : dashboard.grid()->entries()) out << entry.card.badge;
    return out;
  }
};

TEST_F(DashboardTest, AnEmptyLibraryOffersThreeSourceTilesWhateverTheSearch) {
  auto model = makeModel();
  SorvoDashboard dashboard(*model);
  dashboard.resize(900, 700);
  dashboard.show();
  // An empty library outranks an unmatched search: with "zzz" the start state must stay, because
  // clearing the search would still leave nothing to show.
  for (const char* search : {"", "zzz"}) {
    SCOPED_TRACE(search);
    model->setSearch(QString::fromUtf8(search));
    EXPECT_TRUE(visible(dashboard, "startState"));
    EXPECT_FALSE(visible(dashboard, "noMatchState"));
    EXPECT_FALSE(visible(dashboard, "pipelineGrid"));
    QStringList titles;
    for (auto* tile : tiles(dashboard)) titles << tile->text();
    EXPECT_EQ(titles, (QStringList{"File", "API", "SQLite"}));
    EXPECT_EQ(tiles(dashboard)[1]->toolTip(), TarvikPlainText::toolTip("API"));
  }
}

TEST_F(DashboardTest, EachTileCreatesAPipelineOfItsKind) {
  struct Case {
    // Position counted from the left, as tiles() sorts them.
    int tile;
    SorvoSourceKind kind;
    SorvoFormat format;
  };
  const Case cases[] = {{0, SorvoSourceKind::file, SorvoFormat::csv},
                        {1, SorvoSourceKind::http, SorvoFormat::json},
                        {2, SorvoSourceKind::sqlite, SorvoFormat::csv}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tile);
    // Drops the library saved by the previous case, which would otherwise be loaded again and
    // break the size check below. The earlier model and dashboard went out of scope with their
    // iteration, so they are gone before the directory is.
    std::filesystem::remove_all(root());
    auto model = makeModel();
    SorvoDashboard dashboard(*model);
    dashboard.resize(900, 700);
    dashboard.show();
    QTest::mouseClick(tiles(dashboard)[c.tile], Qt::LeftButton);
    ASSERT_EQ(model->library().pipelines.size(), 1u);
    ASSERT_TRUE(model->draft().has_value());
    EXPECT_EQ(model->draft()->name, "Untitled pipeline");
    EXPECT_EQ(model->draft()->source.kind, c.kind);
    EXPECT_EQ(model->draft()->source.format, c.format);
  }
}

TEST_F(DashboardTest, ASearchThatMatchesNothingOffersClearSearch) {
  seed({SorvoPipeline("orders", {}, ""), SorvoPipeline("sales", {}, "")});
  auto model = makeModel();
  SorvoDashboard dashboard(*model);
  dashboard.resize(900, 700);
  dashboard.show();
  EXPECT_EQ(dashboard.grid()->entries().size(), 2u);
  // Neither name contains "zzz", so the grid gives way to the no-match state although the library
  // still holds two pipelines.
  model->setSearch(QStringLiteral("zzz"));
  EXPECT_TRUE(visible(dashboard, "noMatchState"));
  EXPECT_FALSE(visible(dashboard, "startState"));
  EXPECT_FALSE(visible(dashboard, "pipelineGrid"));
  QTest::mouseClick(dashboard.findChild<QPushButton*>("clearSearchButton"), Qt::LeftButton);
  EXPECT_EQ(model->search(), "");
  EXPECT_TRUE(visible(dashboard, "pipelineGrid"));
  EXPECT_EQ(dashboard.grid()->entries().size(), 2u);
  // Matching ignores case and accepts part of a name, so "SAL" keeps "sales" and drops "orders".
  model->setSearch(QStringLiteral("SAL"));
  ASSERT_EQ(dashboard.grid()->entries().size(), 1u);
  EXPECT_EQ(dashboard.grid()->entries()[0].card.name, "sales");
}

TEST_F(DashboardTest, BadgesAndTheRemovalMenuFollowRunsAndValidation) {
  const SorvoPipeline ready = validatedFilePipeline("ready");
  const SorvoPipeline runs = validatedFilePipeline("runs");
  SorvoPipeline changed = validatedFilePipeline("changed");
  // Changed after validation, so the stored fingerprint no longer fits the definition and the
  // badge falls back to "Needs preview".
  changed.destination = scratch("elsewhere").string();
  seed({ready, runs, changed});
  // With the gate closed, the run started below waits in its work function, which leaves time to
  // look at the "Running" badge.
  auto model = makeModel(heldEnvironment());
  SorvoDashboard dashboard(*model);
  dashboard.resize(1000, 800);
  dashboard.show();
  EXPECT_EQ(badges(dashboard), (QStringList{"Ready", "Ready", "Needs preview"}));
  model->start(runs.id);
  ASSERT_EQ(model->running().size(), 1u);
  EXPECT_EQ(badges(dashboard), (QStringList{"Ready", "Running", "Needs preview"}));
  // Asks for a new menu on each call, so the action's state is the one at that moment, and deletes
  // it because the caller owns what menuFor() returns.
  auto removeEnabled = [&](int index) {
    QMenu* menu = dashboard.grid()->menuFor(index);
    const bool enabled = menu->findChild<QAction*>("removePipelineAction")->isEnabled();
    delete menu;
    return enabled;
  };
  EXPECT_TRUE(removeEnabled(0));
  EXPECT_FALSE(removeEnabled(1));
  // Releases the held run. The badge is read again only after running() is empty, when the card
  // must be back to "Ready" and removable.
  open();
  ASSERT_TRUE(waitFor([&] { return model->running().empty(); }));
  EXPECT_EQ(badges(dashboard), (QStringList{"Ready", "Ready", "Needs preview"}));
  EXPECT_TRUE(removeEnabled(1));
  // The run's success is the card's last line now.
  const auto& card = dashboard.grid()->entries()[1].card;
  ASSERT_TRUE(card.updated.has_value());
  EXPECT_EQ(card.rows, "3 rows · 40 bytes");
}

TEST_F(DashboardTest, ACardOpensOnClickAndOnReturnAndItsMenuAsksForRemoval) {
  const SorvoPipeline a("a", {}, "");
  const SorvoPipeline b("b", {}, "");
  seed({a, b});
  auto model = makeModel();
  SorvoDashboard dashboard(*model);
  // The spy records only what is emitted while it is connected, so it has to exist before the menu
  // action is triggered.
  QSignalSpy removals(&dashboard, &SorvoDashboard::removeRequested);
  dashboard.resize(1000, 800);
  dashboard.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dashboard));
  SorvoCardGrid* grid = dashboard.grid();
  EXPECT_EQ(grid->toolTip(), "");
  QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cardRect(1).center());
  ASSERT_TRUE(waitFor([&] { return model->draft() && model->draft()->id == b.id; }));
  // Closes b again, so the keyboard part starts without a draft.
  model->select(std::nullopt);

  grid->setFocus();
  grid->setHighlighted(0);
  QTest::keyClick(grid, Qt::Key_Right);
  EXPECT_EQ(grid->highlighted(), 1);
  // Stands for the menu key, which Qt reports with the Keyboard reason. sendEvent() delivers it
  // synchronously, and the menu must open without blocking, or the search for it below would not
  // be reached.
  QContextMenuEvent key(QContextMenuEvent::Keyboard, grid->cardRect(1).center(), grid->mapToGlobal(grid->cardRect(1).center()));
  QApplication::sendEvent(grid, &key);
  QMenu* menu = nullptr;
  // The menu pops up as a window of its own, so it is looked up among the application's top-level
  // widgets.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* m = qobject_cast<QMenu*>(top); m && m->isVisible()) menu = m;
  }
  ASSERT_NE(menu, nullptr);
  menu->findChild<QAction*>("removePipelineAction")->trigger();
  menu->close();
  ASSERT_EQ(removals.size(), 1);
  EXPECT_EQ(removals[0][0].value<SorvoUUID>(), b.id);

  // Moves the highlight from 1 back to 0, so Return must open a.
  QTest::keyClick(grid, Qt::Key_Left);
  QTest::keyClick(grid, Qt::Key_Return);
  ASSERT_TRUE(waitFor([&] { return model->draft() && model->draft()->id == a.id; }));
}

TEST_F(DashboardTest, AssistiveTechnologySeesOneButtonPerCard) {
  const SorvoPipeline a("a <b>", {}, "");
  const SorvoPipeline b("b", {}, "");
  seed({a, b});
  auto model = makeModel();
  SorvoDashboard dashboard(*model);
  dashboard.resize(1000, 800);
  dashboard.show();
  QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(dashboard.grid());
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->role(), QAccessible::List);
  ASSERT_EQ(grid->childCount(), 2);
  QAccessibleInterface* first = grid->child(0);
  EXPECT_EQ(first->role(), QAccessible::Button);
  // Accessible text is literal: markup in a name is neither stripped nor escaped.
  EXPECT_EQ(first->text(QAccessible::Name), "a <b>");
  EXPECT_EQ(first->text(QAccessible::Description), "Needs preview, Manual");
  EXPECT_EQ(grid->indexOfChild(grid->child(1)), 1);
  // The way a screen reader presses a button; it must open the card just as a click does.
  first->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_TRUE(waitFor([&] { return model->draft() && model->draft()->id == a.id; }));
  model->select(std::nullopt);
  model->setSearch(QStringLiteral("zzz"));
  EXPECT_EQ(grid->childCount(), 0);
  // The test still holds this pointer after the card has gone, so the interface object has to
  // outlive its card and report itself invalid.
  EXPECT_FALSE(first->isValid());
}

TEST_F(DashboardTest, ReadOnlyDisablesCreationButCardsStayUsable) {
  const SorvoPipeline a("a", {}, "");
  seed({a});
  // Must come before makeModel(), so that the model is read-only from the start while the seeded
  // pipeline still has its card.
  breakSaves();
  auto model = makeModel();
  ASSERT_TRUE(model->readOnly());
  SorvoDashboard dashboard(*model);
  dashboard.resize(900, 700);
  dashboard.show();
  EXPECT_FALSE(dashboard.findChild<QPushButton*>("dashboardNewButton")->isEnabled());
  EXPECT_TRUE(dashboard.grid()->isEnabled());
  QMenu* menu = dashboard.grid()->menuFor(0);
  EXPECT_TRUE(menu->findChild<QAction*>("removePipelineAction")->isEnabled());
  delete menu;

  // The second way into read-only is a library file that cannot be parsed. It leaves no pipelines,
  // so the start state and its tiles come up. remove_all() deletes the root itself, hence the
  // directory is created again before the file is written.
  std::filesystem::remove_all(root());
  std::filesystem::create_directories(root());
  SorvoFiles::writeAtomically(SorvoStore(root()).libraryPath(), "not json", 0600);
  auto empty = makeModel();
  ASSERT_TRUE(empty->readOnly());
  SorvoDashboard start(*empty);
  start.show();
  EXPECT_FALSE(start.findChild<QPushButton*>("tryExampleButton")->isEnabled());
  for (auto* tile : tiles(start)) EXPECT_FALSE(tile->isEnabled()) << tile->text().toStdString();
}

TEST_F(DashboardTest, TheGridFitsAsManyColumnsAsTheWidthAllows) {
  std::vector<SorvoPipeline> pipelines;
  // emplace_back() forwards its arguments through a template, where a bare {} has no type, so the
  // source is spelled out.
  for (int i = 0; i < 7; ++i) pipelines.emplace_back("p" + std::to_string(i), SorvoSource{}, "");
  seed(pipelines);
  auto model = makeModel();
  SorvoDashboard dashboard(*model);
  dashboard.show();
  SorvoCardGrid* grid = dashboard.grid();
  struct Case {
    int width;
    int columns;
  };
  // n columns need 280n + 18(n - 1) pixels: 2 * 280 + 18 = 578, 3 * 280 + 36 = 876 and 4 * 280 +
  // 54 = 1174. These three are the smallest widths for their counts; 400 has room for one column
  // only.
  for (const Case& c : {Case{400, 1}, Case{578, 2}, Case{876, 3}, Case{1174, 4}}) {
    SCOPED_TRACE(c.width);
    // The number of rows depends on the width, so the height is asked for that width.
    grid->resize(c.width, grid->heightForWidth(c.width));
    EXPECT_EQ(grid->columnCount(), c.columns);
    const QRect first = grid->cardRect(0);
    EXPECT_GE(first.width(), 280);
    EXPECT_GE(first.height(), 205);
    if (c.columns > 1) {
      // QRect::right() is left + width - 1, so one more comes off to get the gap: a card 280 wide
      // at 0 ends at 279, the next starts at 298, and 298 - 279 - 1 = 18.
      EXPECT_EQ(grid->cardRect(1).left() - first.right() - 1, 18);
    }
    // Index c.columns is the first card of the second row. That row exists in all four cases,
    // because there are seven cards and at most four columns.
    EXPECT_EQ(grid->cardRect(c.columns).top() - first.bottom() - 1, 18);
    // Hit testing must be the inverse of cardRect(), down to the last card.
    EXPECT_EQ(grid->indexAt(grid->cardRect(6).center()), 6);
  }
}

TEST_F(DashboardTest, FiveHundredPipelinesWithHostileNamesDraw) {
  std::vector<SorvoPipeline> pipelines;
  for (int i = 0; i < 500; ++i) {
    // Cycles through four kinds of name by i % 4: one far too wide for a card, one with markup,
    // one with a tab and one that begins with right-to-left controls.
    std::string name = i % 4 == 0   ? std::string(10'000, 'w')
                       : i % 4 == 1 ? "<b>" + std::to_string(i) + "</b> & co"
                       : i % 4 == 2 ? "tab\tname " + std::to_string(i)
                                    : "\u200F\u202Eright to left " + std::to_string(i);
    pipelines.emplace_back(std::move(name), SorvoSource{}, "");
  }
  seed(pipelines);
  auto model = makeModel();
  QScrollArea scroll;
  scroll.setWidgetResizable(true);
  // The scroll area takes ownership in setWidget(), hence new without delete. It is declared after
  // the model, so it and the dashboard are destroyed first, while the model they use still exists.
  auto* dashboard = new SorvoDashboard(*model);
  scroll.setWidget(dashboard);
  scroll.resize(1000, 700);
  scroll.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&scroll));
  EXPECT_EQ(dashboard->grid()->entries().size(), 500u);
  EXPECT_EQ(dashboard->grid()->entries()[1].card.name, "<b>1</b> & co");
  // A lower bound, not the exact height: at a width of 1000 at most three cards fit in a row, so
  // 500 cards make at least 167 rows, well over 100.
  EXPECT_GT(dashboard->height(), 100 * 205);
  // grab() paints the widgets into a pixmap, so the names really pass through the drawing code.
  EXPECT_FALSE(scroll.grab().isNull());
}

}  // namespace

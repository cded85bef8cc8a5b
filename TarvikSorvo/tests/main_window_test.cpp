/*
 * Drives the full main window through simulated clicks, shortcuts and close events, and checks
 * that window and model stay in step. Tests put a library on disk first, build the model from it,
 * and then give the window a reference to that model, so the model has to outlive the window.
 * Input goes in through widgets looked up by object name, and results are read back from the
 * model, the widgets or the published files. Previews and runs finish later, so the tests wait on
 * the model's flags before checking their results.
 */
#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QApplication>
#include <QTest>

#include "Home/pipeline_list.h"
#include "Home/sorvo_home.h"
#include "main_window.h"
#include "support/model_fixture.h"
#include "support/model_http_server.h"

namespace {

class MainWindowTest : public ModelFixture {
 protected:
  QPushButton* button(QWidget& window, const char* name) {
    auto* b = window.findChild<QPushButton*>(name);
    // EXPECT is used because ASSERT can't return from a function that yields a value. The name is
    // printed, and the caller gets the null pointer.
    EXPECT_NE(b, nullptr) << name;
    return b;
  }
  void click(QWidget& window, const char* name) { QTest::mouseClick(button(window, name), Qt::LeftButton); }
};

TEST_F(MainWindowTest, ExampleGoesFromTheDashboardThroughTheEditorToAPublishedFolder) {
  auto model = makeModel();
  SorvoMainWindow window(*model);
  window.show();
  EXPECT_EQ(window.windowTitle(), "Tarvik Sorvo");
  EXPECT_EQ(window.minimumSize(), QSize(980, 650));
  click(window, "tryExampleButton");
  EXPECT_EQ(model->notice(), "Example data only. Preview it to inspect the result.");
  ASSERT_NE(window.home()->editor(), nullptr);
  click(window, "previewButton");
  // The preview ends in the background. Of the four example orders the canceled one is filtered
  // out, and the three paid ones are summed into one row for East and one for West.
  ASSERT_TRUE(waitFor([&] { return !model->working(); }));
  EXPECT_EQ(model->notice(), "Validated · 4 rows read → 2 rows ready. No output published.");
  click(window, "runButton");
  ASSERT_TRUE(waitFor([&] { return model->running().empty() && model->notice().startsWith("Published"); }));
  EXPECT_TRUE(model->notice().startsWith("Published 2 rows · "));
  const auto results = root() / "Examples" / "Results";
  ASSERT_TRUE(std::filesystem::is_directory(results));
  int folders = 0;
  for (const auto& entry : std::filesystem::directory_iterator(results)) {
    // rfind with position 0 can only match at the start, so this is a prefix test.
    EXPECT_TRUE(entry.path().filename().string().rfind("Sorvo-", 0) == 0);
    EXPECT_EQ(SorvoFiles::read(entry.path() / "data.csv"), "region,sales\r\nEast,60\r\nWest,90\r\n");
    ++folders;
  }
  EXPECT_EQ(folders, 1);
}

TEST_F(MainWindowTest, FileMenuActionsFollowTheModel) {
  ModelHttpServer server;
  const SorvoPipeline p = validatedHttpPipeline("api", server.url(), scratch("out").string());
  seed({p});
  auto model = makeModel();
  SorvoMainWindow window(*model);
  window.show();
  auto* save = window.findChild<QAction*>("savePipelineAction");
  auto* create = window.findChild<QAction*>("newPipelineAction");
  ASSERT_TRUE(save && create);
  EXPECT_EQ(save->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
  EXPECT_EQ(create->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
  EXPECT_FALSE(save->isEnabled());
  model->select(p.id);
  EXPECT_TRUE(save->isEnabled());
  // The server was never opened, so the preview stays pending and Save remains disabled until
  // cancel() ends it.
  model->validate();
  EXPECT_FALSE(save->isEnabled());
  model->cancel();
  ASSERT_TRUE(waitFor([&] { return !model->working(); }));
  EXPECT_TRUE(save->isEnabled());
  create->trigger();
  EXPECT_EQ(model->library().pipelines.size(), 2u);
  EXPECT_EQ(model->draft()->name, "Untitled pipeline");
}

// Ctrl+Q quits from the settings window too, not only from the main one.
TEST_F(MainWindowTest, QuitShortcutWorksInTheSettingsWindow) {
  auto model = makeModel();
  SorvoMainWindow window(*model);
  window.show();
  QSignalSpy quit(&window, &SorvoMainWindow::quitRequested);
  window.findChild<QAction*>("settingsAction")->trigger();
  QWidget* settings = nullptr;
  // The settings window is recognised as the visible top-level window whose parent is the main
  // window.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top != &window && top->isVisible() && top->isWindow() && top->parentWidget() == &window) settings = top;
  }
  ASSERT_NE(settings, nullptr);
  // Shortcuts depend on the active window, so the key press has to wait until the settings window
  // is active.
  settings->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
  QTest::keyClick(settings, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(quit.count(), 1);
}

TEST_F(MainWindowTest, ClickingAPipelineOpensItAfterSavingTheOpenDraft) {
  const SorvoPipeline a = validatedFilePipeline("a & b");
  const SorvoPipeline b = validatedFilePipeline("second");
  seed({a, b});
  auto model = makeModel();
  model->select(b.id);
  // The rename is left unsaved on purpose, so the click below has to save it before it opens the
  // other pipeline.
  editDraft(*model, [&](SorvoPipeline& edited) { edited.name = "second, renamed"; });
  SorvoMainWindow window(*model);
  window.show();
  auto* list = window.findChild<SorvoPipelineList*>("pipelineList");
  ASSERT_EQ(list->model()->rowCount(), 2);
  EXPECT_EQ(list->model()->index(0, 0).data().toString(), "a & b");
  // Item views take mouse input on their viewport, and visualRect() uses viewport coordinates.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
  ASSERT_TRUE(waitFor([&] { return model->draft() && model->draft()->id == a.id; }));
  EXPECT_EQ(find(model->library(), b.id)->name, "second, renamed");
  EXPECT_EQ(list->model()->index(1, 0).data().toString(), "second, renamed");
}

TEST_F(MainWindowTest, ReadOnlyShowsTheFailureBannerUntilDismissed) {
  std::filesystem::create_directories(root());
  // The broken library has to be on disk before the model is made, because loading it is what
  // causes the failure and disables editing.
  SorvoFiles::writeAtomically(SorvoStore(root()).libraryPath(), "<b>not json</b>", 0600);
  auto model = makeModel();
  SorvoMainWindow window(*model);
  window.show();
  EXPECT_FALSE(button(window, "tryExampleButton")->isEnabled());
  EXPECT_TRUE(window.findChild<QWidget*>("failureBanner")->isVisible());
  EXPECT_EQ(window.findChild<QLabel*>("failureText")->textFormat(), Qt::PlainText);
  EXPECT_EQ(window.findChild<QLabel*>("failureText")->text(), model->failure());
  click(window, "dismissFailureButton");
  EXPECT_TRUE(model->failure().isEmpty());
  EXPECT_FALSE(window.findChild<QWidget*>("failureBanner")->isVisible());
}

TEST_F(MainWindowTest, ClosingHidesWithATrayAndMinimisesWithout) {
  auto model = makeModel();
  for (const bool tray : {true, false}) {
    SCOPED_TRACE(tray ? "tray" : "no tray");
    SorvoMainWindow window(*model);
    window.setTrayAvailable(tray);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.close();
    // The condition is never true, so this uses up its whole limit and gives the close time to
    // take effect.
    waitFor([] { return false; }, 50);
    if (tray) {
      EXPECT_FALSE(window.isVisible());
    } else {
      // Qt still reports a minimised window as visible, so both checks are needed to tell it from
      // a hidden one.
      EXPECT_TRUE(window.isVisible());
      EXPECT_TRUE(window.isMinimized());
    }
  }
}

}  // namespace

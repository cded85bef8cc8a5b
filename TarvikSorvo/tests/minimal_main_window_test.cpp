/*
 * Runs the minimal main window against a real model and checks that its labels, list and buttons
 * mirror the model's state. Clicks travel from a button to the model, and the outcome is read from
 * the notice label, the list items or the published folder. Background work is awaited through the
 * model's flags, and a server that withholds its answer keeps a preview or run pending while the
 * buttons are inspected. The model is created before the window and outlives it.
 */
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "minimal_main_window.h"
#include "support/model_fixture.h"
#include "support/model_http_server.h"

namespace {

class MainWindowTest : public ModelFixture {
 protected:
  QPushButton* button(QWidget& window, const char* name) {
    auto* b = window.findChild<QPushButton*>(name);
    EXPECT_NE(b, nullptr) << name;
    return b;
  }
  void click(QWidget& window, const char* name) { QTest::mouseClick(button(window, name), Qt::LeftButton); }
  // The label has to exist under this name, because the pointer is used without a check.
  QString label(QWidget& window, const char* name) { return window.findChild<QLabel*>(name)->text(); }
};

TEST_F(MainWindowTest, ExampleGoesFromPreviewToAPublishedFolder) {
  auto model = makeModel();
  SorvoMinimalMainWindow window(*model);
  window.show();
  click(window, "exampleButton");
  EXPECT_EQ(label(window, "noticeText"), "Example data only. Preview it to inspect the result.");
  click(window, "previewButton");
  ASSERT_TRUE(waitFor([&] { return !model->working(); }));
  EXPECT_EQ(label(window, "noticeText"), "Validated · 4 rows read → 2 rows ready. No output published.");
  click(window, "runButton");
  // Both conditions matter: the run has left the running set, and its result has also reached the
  // label.
  ASSERT_TRUE(waitFor([&] { return model->running().empty() && label(window, "noticeText").startsWith("Published"); }));
  EXPECT_TRUE(label(window, "noticeText").startsWith("Published 2 rows · "));
  const auto results = root() / "Examples" / "Results";
  ASSERT_TRUE(std::filesystem::is_directory(results));
  int folders = 0;
  for (const auto& entry : std::filesystem::directory_iterator(results)) {
    EXPECT_TRUE(entry.path().filename().string().rfind("Sorvo-", 0) == 0);
    // East is 24.50 + 35.50 = 60 and West is 90, as the canceled order of 100 is not counted.
    // Lines end in CRLF.
    EXPECT_EQ(SorvoFiles::read(entry.path() / "data.csv"), "region,sales\r\nEast,60\r\nWest,90\r\n");
    ++folders;
  }
  EXPECT_EQ(folders, 1);
}

// Walks one window through its states in order: no draft, draft open, previewing, running. Each
// check relies on the state the previous steps left behind.
TEST_F(MainWindowTest, ControlsFollowTheModelFlags) {
  ModelHttpServer server;
  const SorvoPipeline p = validatedHttpPipeline("api", server.url(), scratch("out").string());
  seed({p});
  auto model = makeModel();
  SorvoMinimalMainWindow window(*model);
  window.show();
  struct Expect {
    const char* name;
    bool usable;
  };
  // The window's own buttons are disabled; the editor's draft buttons are
  // hidden while work runs, so "usable" means shown and enabled.
  auto check = [&](const char* state, std::initializer_list<Expect> expected) {
    SCOPED_TRACE(state);
    for (const auto& e : expected) {
      // button() has already recorded a failure for an unknown name, so the loop just moves on and
      // still checks the others.
      QPushButton* b = button(window, e.name);
      if (!b) continue;
      EXPECT_EQ(b->isVisible() && b->isEnabled(), e.usable) << e.name;
    }
  };
  check("no draft", {{"newButton", true}, {"exampleButton", true}, {"removeButton", false},
                     {"pickFileButton", false}, {"pickDestinationButton", false}});
  // Without a draft the save button does not exist at all, so it can't go in the list above, which
  // expects every named button to be found.
  EXPECT_EQ(window.findChild<QPushButton*>("saveButton"), nullptr);
  model->select(p.id);
  check("draft open", {{"saveButton", true}, {"previewButton", true}, {"runButton", true}, {"cancelButton", false},
                       {"removeButton", true}, {"pickFileButton", true}});
  // The server is still closed, so the preview can't finish and the busy state holds while the
  // buttons are checked.
  model->validate();
  check("previewing", {{"saveButton", false}, {"previewButton", false}, {"runButton", false},
                       {"cancelButton", true}, {"pickFileButton", false}});
  model->cancel();
  // The canceled preview has to end before the run starts, or the next check could see the state
  // of the wrong job.
  ASSERT_TRUE(waitFor([&] { return !model->working(); }));
  model->start(p.id);
  check("running", {{"saveButton", false}, {"previewButton", false}, {"runButton", false}, {"cancelButton", true},
                    {"removeButton", false}});
  // Opening the server lets the held run finish, so no work is left when the window and model are
  // destroyed.
  server.open();
  ASSERT_TRUE(waitFor([&] { return model->running().empty(); }));
}

TEST_F(MainWindowTest, ClickingAPipelineOpensItAfterSavingTheOpenDraft) {
  const SorvoPipeline a = validatedFilePipeline("a & b");
  const SorvoPipeline b = validatedFilePipeline("second");
  seed({a, b});
  auto model = makeModel();
  model->select(b.id);
  // Changes the draft without saving it. The new name can reach the library and the list only if
  // the click saves the draft first.
  editDraft(*model, [&](SorvoPipeline& edited) { edited.name = "second, renamed"; });
  SorvoMinimalMainWindow window(*model);
  window.show();
  auto* list = window.findChild<QListWidget*>("pipelineList");
  ASSERT_EQ(list->count(), 2);
  // The row text is the pipeline name followed by its schedule, and "&" has to appear as typed.
  EXPECT_EQ(list->item(0)->text(), "a & b — Manual");
  const QRect first = list->visualItemRect(list->item(0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
  ASSERT_TRUE(waitFor([&] { return model->draft() && model->draft()->id == a.id; }));
  EXPECT_EQ(find(model->library(), b.id)->name, "second, renamed");
  EXPECT_EQ(list->item(1)->text(), "second, renamed — Manual");
}

TEST_F(MainWindowTest, ReadOnlyMarkFailureBannerAndDismiss) {
  std::filesystem::create_directories(root());
  // Text that isn't JSON makes the library unreadable, and the model made next comes up read-only
  // with a failure to show.
  SorvoFiles::writeAtomically(SorvoStore(root()).libraryPath(), "<b>not json</b>", 0600);
  auto model = makeModel();
  SorvoMinimalMainWindow window(*model);
  window.show();
  EXPECT_TRUE(window.findChild<QLabel*>("readOnlyMark")->isVisible());
  EXPECT_FALSE(button(window, "exampleButton")->isEnabled());
  EXPECT_TRUE(window.findChild<QWidget*>("failureBanner")->isVisible());
  EXPECT_EQ(window.findChild<QLabel*>("failureText")->textFormat(), Qt::PlainText);
  click(window, "dismissFailureButton");
  EXPECT_TRUE(model->failure().isEmpty());
  EXPECT_FALSE(window.findChild<QWidget*>("failureBanner")->isVisible());
}

TEST_F(MainWindowTest, ClosingHidesWithATrayAndMinimisesWithout) {
  auto model = makeModel();
  // Each pass builds a new window on the same model, so the closed state of the first can't affect
  // the second.
  for (const bool tray : {true, false}) {
    SCOPED_TRACE(tray ? "tray" : "no tray");
    SorvoMinimalMainWindow window(*model);
    window.setTrayAvailable(tray);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.close();
    // Waits out the full limit, since the condition never holds, so that the close has settled
    // before visibility is read.
    waitFor([] { return false; }, 50);
    if (tray) {
      EXPECT_FALSE(window.isVisible());
    } else {
      EXPECT_TRUE(window.isVisible());
      EXPECT_TRUE(window.isMinimized());
    }
  }
}

}  // namespace

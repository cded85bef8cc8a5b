/*
 * Checks how a quit is decided within one process. The delegate answers a termination request with
 * now or later, and the quit controller built on it either finishes or first asks about a draft
 * that would be lost. Both work on the model attached to the delegate, so a test prepares the
 * model's state, attaches it and then requests the quit. An orderly shutdown completes from the
 * event loop, so its outcome is awaited with waitFor, while a second request is checked directly
 * after the call.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>

#include "quit_controller.h"
#include "sorvo_delegate.h"
#include "support/model_fixture.h"
#include "support/model_http_server.h"

namespace {

class DelegateTest : public ModelFixture {};

TEST_F(DelegateTest, UpdaterSeesBusyUntilAModelIsAttached) {
  SorvoDelegate delegate;
  delegate.applicationDidFinishLaunching();
  EXPECT_TRUE(delegate.updates().started());
  EXPECT_EQ(delegate.updates().status(), "Updates are not published for this build yet.");
  // With no model to ask, the updater is told that the host is busy.
  EXPECT_TRUE(delegate.updates().hostIsBusy());
  auto model = makeModel();
  delegate.setModel(model.get());
  EXPECT_FALSE(delegate.updates().hostIsBusy());
  model->create();
  editDraft(*model, [&](SorvoPipeline& d) { d.name = "edited"; });
  // The unsaved edit is what makes the host busy again.
  EXPECT_TRUE(delegate.updates().hostIsBusy());
  model.reset();  // the delegate holds the model weakly
  EXPECT_TRUE(delegate.updates().hostIsBusy());
}

TEST_F(DelegateTest, QuitWithoutAModelRepliesFromTheEventLoopAndASecondIsImmediate) {
  SorvoDelegate delegate;
  QSignalSpy ready(&delegate, &SorvoDelegate::terminateReady);
  EXPECT_EQ(delegate.applicationShouldTerminate(), SorvoDelegate::TerminateReply::later);
  // The signal does not come from inside the call, so the caller has the reply "later" in hand
  // before the shutdown reports itself ready.
  EXPECT_EQ(ready.count(), 0);
  ASSERT_TRUE(waitFor([&] { return ready.count() == 1; }));
  EXPECT_TRUE(ready.at(0).at(0).toBool());
  EXPECT_EQ(delegate.applicationShouldTerminate(), SorvoDelegate::TerminateReply::now);
}

class QuitControllerTest : public ModelFixture {
 protected:
  // A model whose open draft cannot be saved.
  std::unique_ptr<SorvoModel> unsavableDraft() {
    // The order matters: the model loads and takes the edit while saving still works. With saves
    // broken before makeModel() it would come up read-only, which is the case
    // ReadOnlyQuitAsksOnlyForAChangedDraft covers.
    auto model = makeModel();
    model->create();
    editDraft(*model, [&](SorvoPipeline& d) { d.name = "changed"; });
    breakSaves();
    return model;
  }
};

TEST_F(QuitControllerTest, MenuQuitWithAnUnsavableDraftAsksAndCanStayOpen) {
  auto model = unsavableDraft();
  SorvoDelegate delegate;
  delegate.setModel(model.get());
  SorvoQuitController quit(delegate);
  int asked = 0;
  std::function<void(bool)> decide;
  // Keeps the answer callback instead of showing a box, so the test chooses when to reply: false
  // stays open, true quits without the save.
  quit.setUnsavedDraftPrompt([&](std::function<void(bool)> d) {
    ++asked;
    decide = std::move(d);
  });
  QSignalSpy terminating(&quit, &SorvoQuitController::willTerminate);

  quit.requestQuit(SorvoQuitOrigin::menu);
  ASSERT_TRUE(waitFor([&] { return asked == 1; }));
  // The model is already shutting down while the question is open, so staying has to undo that in
  // the controller, the delegate and the model alike.
  EXPECT_TRUE(model->shuttingDown());
  decide(false);
  EXPECT_FALSE(quit.finished());
  EXPECT_FALSE(delegate.terminating());
  EXPECT_FALSE(model->shuttingDown());
  EXPECT_EQ(model->draft()->name, "changed");

  quit.requestQuit(SorvoQuitOrigin::menu);  // a first request again
  ASSERT_TRUE(waitFor([&] { return asked == 2; }));
  decide(true);
  EXPECT_TRUE(quit.finished());
  // One signal for two requests: the declined quit announced nothing.
  EXPECT_EQ(terminating.count(), 1);
}

TEST_F(QuitControllerTest, DefaultPromptShowsTheFailureAndCanStayOpen) {
  auto model = unsavableDraft();
  SorvoDelegate delegate;
  delegate.setModel(model.get());
  SorvoQuitController quit(delegate);
  quit.requestQuit(SorvoQuitOrigin::menu);
  QMessageBox* box = nullptr;
  ASSERT_TRUE(waitFor([&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      // Visibility is checked too, so a box that exists but is not yet shown does not count.
      if (w->objectName() == "unsavedDraftPrompt" && w->isVisible()) box = qobject_cast<QMessageBox*>(w);
    }
    return box != nullptr;
  }));
  // As plain text, a failure message containing characters such as "<" appears as written.
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
  EXPECT_EQ(box->informativeText(), model->failure());
  QAbstractButton* stay = nullptr;
  for (QAbstractButton* b : box->buttons()) {
    if (b->text() == "Stay Open") stay = b;
  }
  ASSERT_NE(stay, nullptr);
  stay->click();
  EXPECT_FALSE(quit.finished());
  EXPECT_FALSE(model->shuttingDown());
}

// Read-only (the library loaded but could not be written back): nothing
// can be saved, so only a draft that was changed has anything to lose.
TEST_F(QuitControllerTest, ReadOnlyQuitAsksOnlyForAChangedDraft) {
  struct Case {
    const char* name;
    bool changeDraft;
    bool asks;
  };
  const Case cases[] = {
      {"unchanged draft", false, false},
      {"changed draft", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SorvoPipeline p = validatedFilePipeline("kept");
    seed({p});
    // Here saves break before the model is made, which is what turns it read-only.
    breakSaves();
    auto model = makeModel();
    ASSERT_TRUE(model->readOnly());
    model->select(p.id);
    ASSERT_TRUE(model->draft());
    if (c.changeDraft) editDraft(*model, [&](SorvoPipeline& d) { d.name = "changed"; });
    SorvoDelegate delegate;
    delegate.setModel(model.get());
    SorvoQuitController quit(delegate);
    bool asked = false;
    // The callback is dropped unanswered, so a quit that asks stays unfinished; the two
    // expectations below rely on that.
    quit.setUnsavedDraftPrompt([&](std::function<void(bool)>) { asked = true; });
    quit.requestQuit(SorvoQuitOrigin::menu);
    ASSERT_TRUE(waitFor([&] { return asked || quit.finished(); }));
    EXPECT_EQ(asked, c.asks);
    EXPECT_EQ(quit.finished(), !c.asks);
    // The next round seeds the library again and needs saving to work.
    repairSaves();
  }
}

TEST_F(QuitControllerTest, SignalQuitGoesAheadWithoutAsking) {
  // The same draft that makes a menu quit ask; only the origin of the request differs.
  auto model = unsavableDraft();
  SorvoDelegate delegate;
  delegate.setModel(model.get());
  SorvoQuitController quit(delegate);
  bool asked = false;
  quit.setUnsavedDraftPrompt([&](std::function<void(bool)>) { asked = true; });
  int steps = 0;
  quit.setWillTerminate([&] { ++steps; });
  quit.requestQuit(SorvoQuitOrigin::signal);
  ASSERT_TRUE(waitFor([&] { return quit.finished(); }));
  EXPECT_FALSE(asked);
  EXPECT_EQ(steps, 1);
}

TEST_F(QuitControllerTest, SecondRequestEndsAtOnceWhileTheShutdownWaits) {
  ModelHttpServer server;  // silent
  const SorvoPipeline p = validatedHttpPipeline("api", server.url(), scratch("out").string());
  seed({p});
  auto model = makeModel();
  model->start(p.id);
  ASSERT_TRUE(waitFor([&] { return server.requests() == 1; }));
  // The first request waits for the run's cancellation to be recorded; the
  // second must not wait for anything.
  SorvoDelegate delegate;
  delegate.setModel(model.get());
  SorvoQuitController quit(delegate);
  int steps = 0;
  quit.setWillTerminate([&] { ++steps; });
  quit.requestQuit(SorvoQuitOrigin::menu);
  // The silent server keeps the run open, so the first request cannot have finished yet.
  EXPECT_FALSE(quit.finished());
  quit.requestQuit(SorvoQuitOrigin::menu);
  // Checked without waitFor, since the second request has to finish inside the call itself.
  EXPECT_TRUE(quit.finished());
  EXPECT_EQ(steps, 1);
  quit.requestQuit(SorvoQuitOrigin::signal);
  // A request after the end does not run the termination step again.
  EXPECT_EQ(steps, 1);
  // Lets the run wind down while the model and the server it uses still exist.
  ASSERT_TRUE(waitFor([&] { return model->running().empty(); }));
}

}  // namespace

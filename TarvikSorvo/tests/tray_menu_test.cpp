/*
 * Runs the tray menu over a real model and reads it back as the list of its action texts. The menu
 * rebuilds from a queued call, so a test that changes the model calls settle() before it looks
 * again. A rebuild clears the menu and its actions, so items are looked up afresh by text rather
 * than kept.
 */
#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>

#include "support/model_fixture.h"
#include "support/model_http_server.h"
#include "tray_menu.h"

namespace {

class TrayMenuTest : public ModelFixture {
 protected:
  static QStringList texts(const SorvoTrayMenu& tray) {
    QStringList out;
    for (QAction* a : tray.menu()->actions()) out << (a->isSeparator() ? QStringLiteral("—") : a->text());
    return out;
  }
  static QAction* item(const SorvoTrayMenu& tray, const QString& text) {
    for (QAction* a : tray.menu()->actions()) {
      if (a->text() == text) return a;
    }
    return nullptr;
  }
  // The condition never holds, so this waits the full 30 ms, which gives a queued rebuild time to
  // run.
  static void settle() { waitFor([] { return false; }, 30); }
};

TEST_F(TrayMenuTest, EmptyLibraryShowsThePlaceholderOnly) {
  auto model = makeModel();
  SorvoTrayMenu tray(*model);
  EXPECT_EQ(texts(tray), QStringList({"Open Sorvo", "—", "No pipelines yet", "—", "Schedules run while Sorvo is open",
                                      "Quit Sorvo"}));
  EXPECT_FALSE(item(tray, "No pipelines yet")->isEnabled());
  EXPECT_FALSE(item(tray, "Schedules run while Sorvo is open")->isEnabled());
  EXPECT_EQ(item(tray, "Quit Sorvo")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  EXPECT_EQ(tray.icon()->toolTip(), "Tarvik Sorvo");
}

TEST_F(TrayMenuTest, PipelineNamesArePlainTextInLibraryOrder) {
  seed({validatedFilePipeline("Fish & Chips"), validatedFilePipeline("&Second")});
  auto model = makeModel();
  SorvoTrayMenu tray(*model);
  const QStringList shown = texts(tray);
  // Entries 0 and 1 are "Open Sorvo" and the separator, so the pipelines start at index 2.
  ASSERT_EQ(shown.mid(2, 2), QStringList({"Fish && Chips", "&&Second"}));
  for (const QString& text : shown.mid(2, 2)) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_TRUE(QKeySequence::mnemonic(text).isEmpty());  // no letter is taken as a shortcut
  }
  EXPECT_FALSE(shown.contains("No pipelines yet"));
}

TEST_F(TrayMenuTest, RunningPipelineIsMarkedAndTheMenuFollowsChanges) {
  ModelHttpServer server;
  const SorvoPipeline p = validatedHttpPipeline("api", server.url(), scratch("out").string());
  seed({p});
  auto model = makeModel();
  SorvoTrayMenu tray(*model);
  // Taken before the run starts, because each rebuild sets the icon again.
  const qint64 idleIcon = tray.icon()->icon().cacheKey();
  model->start(p.id);
  // The server holds the request until open(), so the run is still in flight when the menu is
  // read.
  settle();
  EXPECT_TRUE(texts(tray).contains("api · Running"));
  EXPECT_NE(tray.icon()->icon().cacheKey(), idleIcon);
  server.open();
  ASSERT_TRUE(waitFor([&] { return model->running().empty(); }));
  // The running set is empty before the queued rebuild has run, so the suffix goes only after
  // another wait.
  settle();
  EXPECT_TRUE(texts(tray).contains("api"));

  model->create();
  settle();
  // Index 2 is the first pipeline slot: the new pipeline is listed ahead of "api".
  EXPECT_EQ(texts(tray).at(2), "Untitled pipeline");
}

TEST_F(TrayMenuTest, PipelineItemOpensThatPipeline) {
  const SorvoPipeline a = validatedFilePipeline("a");
  const SorvoPipeline b = validatedFilePipeline("b");
  seed({a, b});
  auto model = makeModel();
  SorvoTrayMenu tray(*model);
  QSignalSpy open(&tray, &SorvoTrayMenu::openRequested);
  QSignalSpy quit(&tray, &SorvoTrayMenu::quitRequested);
  item(tray, "b")->trigger();
  settle();
  ASSERT_TRUE(model->draft());
  EXPECT_EQ(model->draft()->id, b.id);
  EXPECT_EQ(open.count(), 1);
  item(tray, "Open Sorvo")->trigger();
  item(tray, "Quit Sorvo")->trigger();
  // One request came from the "b" item and one from "Open Sorvo"; quitting adds none.
  EXPECT_EQ(open.count(), 2);
  EXPECT_EQ(quit.count(), 1);
}

}  // namespace

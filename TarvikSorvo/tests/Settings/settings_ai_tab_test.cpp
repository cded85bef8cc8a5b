#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Settings/lm_studio_controls.h"
#include "Settings/settings_ai_tab.h"
#include "Settings/sorvo_settings.h"
#include "support/app_wait.h"
#include "support/lm_studio_stand_in.h"
#include "tarvik/defaults.h"

namespace {

class SettingsAITabTest : public testing::Test {
 protected:
  // The window is shown here because isVisible() is false for a child of a hidden window, which
  // would make the visibility checks meaningless.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    defaults_.setString("sorvoLMEndpoint", server_.endpoint());
    settings_ = std::make_unique<SorvoSettings>(SorvoSettingsTab::ai, nullptr, false, defaults_,
                                                std::filesystem::path(dir_.path().toStdString()) / "data");
    settings_->show();
  }
  template <class T>
  T* child(const char* name) {
    auto* found = settings_->findChild<T*>(name);
    // EXPECT and not ASSERT, since ASSERT returns without a value and this function has to return
    // one. A missing widget is reported by name and comes back as null.
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  void press(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
  bool settled() {
    return appWaitFor([&] { return !settings_->aiTab()->controls()->busy(); }, 20000);
  }

  QTemporaryDir dir_;
  TarvikDefaults defaults_{std::filesystem::path(dir_.path().toStdString()) / "settings.json"};
  LMStudioServer server_;
  LMSToolStandIn tool_;
  // Members are destroyed in reverse order, so the window, declared last, goes before the store,
  // the server and the tool it works with.
  std::unique_ptr<SorvoSettings> settings_;
};

TEST_F(SettingsAITabTest, ChooseListsTheModelsVerbatimAndFillsTheIdentifier) {
  EXPECT_FALSE(child<QToolButton>("chooseModelButton")->isVisible());  // no list yet
  // In the raw string \t is JSON's own escape, so the third identifier holds a real tab. The menu
  // order checked below is the sorted one: "<" comes before "r", and "r" before "t".
  server_.answer(200, R"({"data":[{"id":"r&d/model"},{"id":"<b>bold</b>"},{"id":"tab\there"}]})");
  press("refreshModelsButton");
  ASSERT_TRUE(settled());
  EXPECT_EQ(child<QLabel>("aiMessage")->text(), "Found 3 models.");
  auto* choose = child<QToolButton>("chooseModelButton");
  ASSERT_TRUE(choose->isVisible());
  EXPECT_EQ(choose->text(), "Choose");
  const QList<QAction*> items = choose->menu()->actions();
  ASSERT_EQ(items.size(), 3);
  // Qt shows "&&" as one "&" in a menu and never reads "<b>" as markup.
  EXPECT_EQ(items[0]->text(), "<b>bold</b>");
  EXPECT_EQ(items[1]->text(), "r&&d/model");
  // In a menu text a tab would start Qt's shortcut column, so a space is shown in its place.
  EXPECT_EQ(items[2]->text(), "tab here");

  items[1]->trigger();
  EXPECT_EQ(child<QLineEdit>("localModelField")->text(), "r&d/model");
  EXPECT_EQ(defaults_.getString("sorvoLMModel"), "r&d/model");
  items[2]->trigger();
  EXPECT_EQ(defaults_.getString("sorvoLMModel"), "tab\there");  // the identifier, not its menu text
}

TEST_F(SettingsAITabTest, AVeryLongIdentifierIsShortenedOnlyInTheMenu) {
  const std::string id(10'000, 'm');
  server_.answer(200, R"({"data":[{"id":")" + id + R"("}]})");
  press("refreshModelsButton");
  ASSERT_TRUE(settled());
  QMenu* menu = child<QToolButton>("chooseModelButton")->menu();
  ASSERT_EQ(menu->actions().size(), 1);
  // Qt makes a menu as wide as its longest item, so the text needs a bound. The whole identifier
  // has to be kept apart from that text for the trigger below to store it.
  EXPECT_LT(menu->actions().front()->text().size(), 200);
  menu->actions().front()->trigger();
  EXPECT_EQ(defaults_.getString("sorvoLMModel"), id);
}

TEST_F(SettingsAITabTest, OnlyTheThreeCommandButtonsWaitWhileBusy) {
  // The script waits for go(), which holds the busy state open while the widgets are checked.
  tool_.install(tool_.waitForGo());
  EXPECT_FALSE(child<QProgressBar>("lmStudioProgress")->isVisible());
  press("startServerButton");
  ASSERT_TRUE(settings_->aiTab()->controls()->busy());
  for (const char* name : {"refreshModelsButton", "startServerButton", "loadModelButton"})
    EXPECT_FALSE(child<QPushButton>(name)->isEnabled()) << name;
  for (const char* name :
       {"endpointField", "localModelField", "codexPathField", "codexModelField", "claudePathField", "claudeModelField"})
    EXPECT_TRUE(child<QLineEdit>(name)->isEnabled()) << name;
  EXPECT_TRUE(child<QProgressBar>("lmStudioProgress")->isVisible());
  EXPECT_EQ(child<QLabel>("aiMessage")->text(), "Preparing local AI…");

  tool_.go();
  ASSERT_TRUE(settled());
  for (const char* name : {"refreshModelsButton", "startServerButton", "loadModelButton"})
    EXPECT_TRUE(child<QPushButton>(name)->isEnabled()) << name;
  EXPECT_FALSE(child<QProgressBar>("lmStudioProgress")->isVisible());
  EXPECT_EQ(child<QLabel>("aiMessage")->text(), "Local AI is ready.");
}

TEST_F(SettingsAITabTest, MessagesWithoutAToolOrAnIdentifierShowNoProgress) {
  auto* message = child<QLabel>("aiMessage");
  EXPECT_FALSE(message->isVisible());
  press("loadModelButton");  // the stored default identifier, but no tool
  EXPECT_EQ(message->text(), "Open LM Studio and enable its local server in Developer settings.");
  EXPECT_TRUE(message->isVisible());
  EXPECT_EQ(message->textFormat(), Qt::PlainText);
  EXPECT_TRUE(message->textInteractionFlags() & Qt::TextSelectableByMouse);
  EXPECT_FALSE(child<QProgressBar>("lmStudioProgress")->isVisible());

  // From here on a tool exists, so the refusals below can come only from the identifier.
  tool_.install();
  auto* model = child<QLineEdit>("localModelField");
  model->selectAll();
  QTest::keyClick(model, Qt::Key_Backspace);
  press("loadModelButton");
  EXPECT_EQ(message->text(), "Choose a model identifier first.");
  // The field was emptied above, so it now holds just "-x", which the tool would read as an
  // option.
  QTest::keyClicks(model, "-x");
  press("loadModelButton");
  EXPECT_EQ(message->text(), "Choose a model identifier first.");
  EXPECT_FALSE(tool_.ran());
}

TEST_F(SettingsAITabTest, LoadUsesTheStoredIdentifierUntrimmed) {
  tool_.install();
  server_.answer(200, R"({"data":[]})");
  // The field starts out with the default identifier, and the typed blank lands behind it.
  QTest::keyClicks(child<QLineEdit>("localModelField"), " ");
  press("loadModelButton");
  ASSERT_TRUE(settled());
  EXPECT_EQ(tool_.argv(), (std::vector<std::string>{"load", "google/gemma-4-e4b ", "--context-length", "8192", "-y"}));
}

TEST_F(SettingsAITabTest, CLIFoundFollowsTheSearchAndAnyTypedPath) {
  struct Case {
    const char* what;
    const char* onPath;  // tool written on PATH, or none
    int mode;
    const char* typed;
    const char* codex;
    const char* claude;
  };
  // A typed path counts without a look at the disk: a path to no file and even a single blank give
  // "CLI found". With nothing typed, a file on PATH counts only if it is executable, so mode 0644
  // gives "CLI not found".
  const Case cases[] = {
      {"nothing", nullptr, 0, "", "CLI not found", "CLI not found"},
      {"codex on PATH", "codex", 0755, "", "CLI found", "CLI not found"},
      {"claude on PATH", "claude", 0755, "", "CLI not found", "CLI found"},
      {"not executable", "codex", 0644, "", "CLI not found", "CLI not found"},
      {"typed path, no file", nullptr, 0, "/nowhere/codex", "CLI found", "CLI found"},
      {"typed blank", nullptr, 0, " ", "CLI found", "CLI found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share the files, the fields and the stored values. Each is reset here, or a path
    // typed in one case would decide the next.
    for (const char* name : {"codex", "claude"}) std::filesystem::remove(tool_.bin() / name);
    for (const char* name : {"codexPathField", "claudePathField"}) {
      child<QLineEdit>(name)->clear();
      defaults_.remove(std::string(name) == "codexPathField" ? "sorvoCodexPath" : "sorvoClaudePath");
    }
    if (c.onPath != nullptr) {
      const auto path = tool_.install("exit 0", tool_.bin() / c.onPath);
      ::chmod(path.c_str(), static_cast<mode_t>(c.mode));
    }
    // The search runs again when the tab is shown...
    settings_->setTab(SorvoSettingsTab::general);
    settings_->setTab(SorvoSettingsTab::ai);
    // ...and on every edit of a path.
    for (const char* name : {"codexPathField", "claudePathField"}) QTest::keyClicks(child<QLineEdit>(name), c.typed);
    // With nothing typed no key is sent, so the first four cases show the result of the search
    // made on the tab change.
    EXPECT_EQ(child<QLabel>("codexFoundLabel")->text(), c.codex);
    EXPECT_EQ(child<QLabel>("claudeFoundLabel")->text(), c.claude);
  }
}

TEST_F(SettingsAITabTest, AToolInstalledMeanwhileIsFoundWhenTheWindowIsActivated) {
  EXPECT_EQ(child<QLabel>("codexFoundLabel")->text(), "CLI not found");
  tool_.install("exit 0", tool_.bin() / "codex");
  EXPECT_EQ(child<QLabel>("codexFoundLabel")->text(), "CLI not found");  // nothing looks on its own
  QEvent activation(QEvent::ActivationChange);
  // Qt sends ActivationChange for losing activation as well, so the window is made active first,
  // and a handler that asks isActiveWindow() gets true. sendEvent delivers at once, so the label
  // can be read without a wait.
  QApplication::setActiveWindow(settings_.get());
  QApplication::sendEvent(settings_.get(), &activation);
  EXPECT_EQ(child<QLabel>("codexFoundLabel")->text(), "CLI found");
}

}  // namespace

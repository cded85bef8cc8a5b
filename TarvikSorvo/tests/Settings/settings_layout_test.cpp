/*
 * Checks what the settings window presents before it is used: its texts, the rows of the General
 * tab, tab icons, size and margins, and where the window is placed. Texts are gathered by walking
 * the widget tree, so the window need not be shown for that. Placement is tested twice, first as
 * plain arithmetic on rectangles with exact corners, then with real windows, where the frame is
 * only known once shown and the centre is checked with a tolerance.
 */
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Settings/settings_general_tab.h"
#include "Settings/sorvo_settings.h"
#include "Settings/window_placement.h"
#include "support/app_wait.h"
#include "tarvik/defaults.h"
#include "tarvik_updates/app_updates.h"

namespace {

// What Qt draws for a text it reads mnemonics in: "&&" is one "&", a lone
// "&" is dropped (and underlines the next character).
QString drawn(const QString& raw, bool* mnemonic) {
  // For example "&&&x" gives "&x" and sets the flag: the first two signs make one "&", the third
  // stands alone and is dropped. The flag is only ever set here, so the caller has to start it at
  // false.
  QString out;
  for (qsizetype i = 0; i < raw.size(); ++i) {
    if (raw[i] == QLatin1Char('&')) {
      if (i + 1 < raw.size() && raw[i + 1] == QLatin1Char('&')) {
        out += QLatin1Char('&');
        ++i;
      } else {
        *mnemonic = true;
      }
      continue;
    }
    out += raw[i];
  }
  return out;
}

// Every text the window shows, as drawn, with the widget kind that shows it;
// `mnemonics` collects the raw texts in which Qt would read a mnemonic.
std::multiset<std::string> shownTexts(QWidget& window, std::vector<std::string>& mnemonics) {
  // A multiset, since a text such as "Model" occurs more than once and the tests count it.
  std::multiset<std::string> texts;
  // A text with a mnemonic is still added as drawn; its raw form goes on the separate list as
  // well.
  const auto add = [&](const QString& raw, bool readsMnemonics) {
    if (raw.isEmpty()) return;
    bool mnemonic = false;
    const QString text = readsMnemonics ? drawn(raw, &mnemonic) : raw;
    if (mnemonic) mnemonics.push_back(raw.toStdString());
    texts.insert(text.toStdString());
  };
  for (auto* box : window.findChildren<QGroupBox*>()) add(box->title(), true);
  for (auto* button : window.findChildren<QAbstractButton*>()) add(button->text(), true);
  for (auto* tabs : window.findChildren<QTabWidget*>()) {
    for (int i = 0; i < tabs->count(); ++i) add(tabs->tabText(i), true);
  }
  for (auto* menu : window.findChildren<QMenu*>()) {
    for (QAction* action : menu->actions()) add(action->text(), true);
  }
  for (auto* label : window.findChildren<QLabel*>()) {
    if (label->buddy() != nullptr) {
      add(label->text(), true);  // a buddy label reads mnemonics too
    } else {
      // Qt guesses rich text from an auto-format label's content.
      if (!label->text().isEmpty()) {
        EXPECT_NE(label->textFormat(), Qt::AutoText) << label->text().toStdString();
      }
      add(label->text(), false);
    }
  }
  return texts;
}

class SettingsLayoutTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  std::filesystem::path folder() const { return std::filesystem::path(dir_.path().toStdString()); }
  std::unique_ptr<SorvoSettings> make(AppUpdates* updates) {
    return std::make_unique<SorvoSettings>(SorvoSettingsTab::ai, updates, false, defaults_, folder() / "data");
  }

  QTemporaryDir dir_;
  TarvikDefaults defaults_{std::filesystem::path(dir_.path().toStdString()) / "settings.json"};
};

TEST_F(SettingsLayoutTest, EveryTextShowsExactlyAsWritten) {
  // The service is needed here, because without one the update row is left out and its texts would
  // be missing.
  AppUpdates updates;
  auto settings = make(&updates);
  std::vector<std::string> mnemonics;
  const std::multiset<std::string> shown = shownTexts(*settings, mnemonics);
  // front() is evaluated only when the check fails, so it is not called on an empty list.
  EXPECT_TRUE(mnemonics.empty()) << "read as a mnemonic: " << mnemonics.front();

  // These are the drawn forms. In a group box title, button or menu, "Storage & schedules" needs a
  // doubled sign in its raw text, as a lone one would be dropped.
  const char* const expected[] = {
      // tabs
      "AI", "General",
      // AI tab
      "LM Studio", "Local server", "Model identifier", "Choose", "Refresh models", "Start local server",
      "Load selected model", "Codex CLI", "Claude CLI", "Executable", "Model", "CLI not found", "Cloud accounts",
      "Could not save this setting. The previous value stays in use.",
      // General tab
      "Storage & schedules", "Show library folder", "Startup", "Launch at login", "Share usage statistics",
      "Include approximate city", "Send feedback…", "Report a bug…", "Appearance", "Check for Updates…",
      "Update Settings…"};
  for (const char* text : expected) EXPECT_TRUE(shown.count(text) > 0) << "missing: " << text;
  // Once for Codex and once for Claude, and the same holds for "Model".
  EXPECT_EQ(shown.count("Executable"), 2u);
  EXPECT_EQ(shown.count("Model"), 2u);
  EXPECT_EQ(shown.count("General"), 2u);  // the tab and the appearance section
  for (const auto& text : shown) {
    EXPECT_EQ(text.find('_'), std::string::npos) << text;
  }
}

TEST_F(SettingsLayoutTest, GeneralTabRowsInOrderAndNoUpdateRowWithoutAService) {
  // Reads the tab's layout from top to bottom. Spacers and nested layouts have no widget and are
  // passed over; a widget without an object name appears under its class name.
  const auto sections = [](SorvoSettings& settings) {
    std::vector<std::string> names;
    QLayout* column = settings.generalTab()->layout();
    for (int i = 0; i < column->count(); ++i) {
      if (QWidget* w = column->itemAt(i)->widget()) {
        names.push_back(w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName().toStdString());
      }
    }
    return names;
  };
  AppUpdates updates;
  auto with = make(&updates);
  EXPECT_EQ(sections(*with), (std::vector<std::string>{"generalSection", "LaunchAtLoginSettings", "storageSection",
                                                       "updatesSection", "supportSection"}));
  auto without = make(nullptr);
  EXPECT_EQ(sections(*without),
            (std::vector<std::string>{"generalSection", "LaunchAtLoginSettings", "storageSection", "supportSection"}));
  EXPECT_NE(with->findChild<QWidget*>("appearanceMenu"), nullptr);
}

TEST_F(SettingsLayoutTest, TabsCarryTheirSymbolsAndTheWindowItsSize) {
  auto settings = make(nullptr);
  auto* tabs = settings->findChild<QTabWidget*>("settingsTabs");
  ASSERT_EQ(tabs->count(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(tabs->tabIcon(i).isNull()) << i;
  EXPECT_EQ(settings->size(), QSize(650, 650));
  EXPECT_EQ(settings->layout()->contentsMargins(), QMargins(12, 12, 12, 12));
}

TEST(SettingsPlacement, CentredAndKeptInsideTheAvailableArea) {
  struct Case {
    const char* what;
    QSize frame;
    QRect available;
    QPoint centred;
  };
  // The corner is the area's origin plus half the space left over: on the second screen 1600 +
  // (1920 - 650) / 2 = 2235 and (1080 - 680) / 2 = 200. For a frame larger than the area this
  // falls outside, (600 - 680) / 2 = -40, and the area's own edge is used, here 0.
  const Case cases[] = {
      {"fits", {650, 680}, {0, 0, 1600, 1000}, {475, 160}},
      {"panel on top", {650, 680}, {0, 32, 1600, 968}, {475, 176}},
      {"second screen", {650, 680}, {1600, 0, 1920, 1080}, {2235, 200}},
      {"taller than the screen", {650, 680}, {0, 0, 1024, 600}, {187, 0}},
      {"wider and taller", {650, 680}, {100, 50, 600, 400}, {100, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SorvoWindowPlacement::centred(c.frame, c.available), c.centred);
  }

  struct Kept {
    const char* what;
    QRect frame;
    QRect available;
    QPoint corner;
  };
  // A frame moves only as far as needed: 500 + 680 = 1180 passes the bottom at 1000, so y becomes
  // 1000 - 680 = 320, while 800 + 650 = 1450 fits and x stays. For the frame that is too tall, 600
  // - 680 = -80 would lie above the screen, so the top edge wins over the bottom one.
  const Kept kept[] = {
      {"inside stays", {100, 100, 650, 680}, {0, 0, 1600, 1000}, {100, 100}},
      {"top-left at a centre, off the bottom right", {800, 500, 650, 680}, {0, 0, 1600, 1000}, {800, 320}},
      {"off the left and top", {-50, -20, 650, 680}, {0, 0, 1600, 1000}, {0, 0}},
      {"too tall: the title bar stays on screen", {10, 300, 650, 680}, {0, 0, 1600, 600}, {10, 0}},
  };
  for (const auto& c : kept) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SorvoWindowPlacement::keptInside(c.frame, c.available), c.corner);
  }
}

TEST_F(SettingsLayoutTest, TheFirstShowingIsCentredOnTheMainWindowsScreen) {
  QWidget main;
  main.resize(300, 200);
  main.move(0, 0);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  // The window has main as its parent and is owned by this pointer too. Declared after main, it is
  // deleted first and leaves its parent; in the other order it would be deleted twice.
  auto settings = std::make_unique<SorvoSettings>(SorvoSettingsTab::ai, nullptr, false, defaults_, folder(), &main);
  settings->present(&main);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(settings.get()));
  const QRect available = main.screen()->availableGeometry();
  // Position and frame can still change after the window is exposed, hence the wait. A frame
  // taller than the area can never be contained in it, so that ends the wait too.
  ASSERT_TRUE(appWaitFor([&] { return available.contains(settings->frameGeometry()) ||
                                      settings->frameGeometry().height() > available.height(); }));
  EXPECT_GE(settings->frameGeometry().top(), available.top());
  EXPECT_GE(settings->frameGeometry().left(), available.left());
  EXPECT_LE(settings->frameGeometry().right(), available.right());
  // Horizontally centred (this screen is wide enough).
  EXPECT_NEAR(settings->frameGeometry().center().x(), available.center().x(), 8);

  // Moved by the user, it stays where it was put when shown again.
  settings->hide();
  // move() places the corner of the frame and not of the contents, so it can be compared with
  // frameGeometry() below.
  settings->move(available.left() + 5, available.top() + 5);
  settings->present(&main);
  EXPECT_EQ(settings->frameGeometry().topLeft(), QPoint(available.left() + 5, available.top() + 5));
}

}  // namespace

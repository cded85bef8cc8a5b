#include "tarvik_ui/appearance.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "support/appearance_portal_bus.h"
#include "support/appearance_setting_memory.h"
#include "tarvik/defaults.h"
#include "tarvik_ui/appearance_picker.h"

namespace {

using AppTheme::Appearance;

// Without a bus the tests are skipped, not failed. The bus is declared first, so it is destroyed
// after both connections.
class AppearanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!bus_.running()) GTEST_SKIP() << "dbus-daemon could not be started";
    client_ = bus_.connect(QStringLiteral("appearance-client"));
    service_ = bus_.connect(QStringLiteral("appearance-portal"));
    ASSERT_TRUE(client_.isConnected());
    ASSERT_TRUE(service_.isConnected());
  }

  void TearDown() override {
    // The effective appearance and the application palette belong to the whole process, so a test
    // that ends in dark would otherwise affect the ones after it.
    AppTheme::setEffectiveAppearance(Appearance::light);
    QApplication::setPalette(AppTheme::palette(Appearance::light));
  }

  // Starts `appearance` and waits for the portal's first answer.
  static void startAndWait(TarvikAppearance& appearance) {
    // The spy has to exist before start(), so that an early answer is not missed. A failed ASSERT
    // in this helper ends the helper only; the calling test carries on.
    QSignalSpy read(&appearance, &TarvikAppearance::systemRead);
    appearance.start();
    ASSERT_TRUE(read.wait(5000));
  }

  PrivateSessionBus bus_;
  // QDBusConnection has no default constructor, so both start as unconnected placeholders until
  // SetUp() replaces them.
  QDBusConnection client_{QStringLiteral("unset")};
  QDBusConnection service_{QStringLiteral("unset")};
};

// By this table 1 means dark, while 0, 2, a number out of range, a value of the wrong type and no
// value all give light. The result is checked in four places: the system value, the effective
// value, the theme's shared state and the application palette.
TEST_F(AppearanceTest, FollowsThePortalAnswer) {
  struct Case {
    const char* name;
    std::optional<QVariant> answer;
    bool portal;
    Appearance expected;
  };
  const Case cases[] = {
      {"no preference", QVariant(0u), true, Appearance::light},
      {"prefer dark", QVariant(1u), true, Appearance::dark},
      {"prefer light", QVariant(2u), true, Appearance::light},
      {"no value", std::nullopt, true, Appearance::light},
      {"odd type", QVariant(QStringLiteral("dark")), true, Appearance::light},
      {"out of range", QVariant(7u), true, Appearance::light},
      {"no portal", std::nullopt, false, Appearance::light},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<StandInPortal> portal;
    // A portal that has no value to give and no portal at all are separate cases. Both must still
    // lead to systemRead, or the wait in startAndWait() would time out.
    if (c.portal) portal.emplace(service_, c.answer);
    MemoryAppearanceSetting setting;
    TarvikAppearance appearance(setting, client_);
    startAndWait(appearance);
    EXPECT_EQ(appearance.system(), c.expected);
    EXPECT_EQ(appearance.effective(), c.expected);
    EXPECT_EQ(AppTheme::effectiveAppearance(), c.expected);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), AppTheme::canvas().resolved(c.expected));
  }
}

TEST_F(AppearanceTest, FollowsAnnouncedChangesOfTheColourScheme) {
  StandInPortal portal(service_, QVariant(2u));
  MemoryAppearanceSetting setting;
  TarvikAppearance appearance(setting, client_);
  startAndWait(appearance);
  ASSERT_EQ(appearance.effective(), Appearance::light);

  QSignalSpy changed(&appearance, &TarvikAppearance::effectiveChanged);
  // The subscription reaches the bus on its own schedule, so the first
  // announcement is repeated until it is heard; the value never flips back.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        portal.announce(QVariant(1u));
        return changed.count() > 0;
      },
      5000));
  EXPECT_EQ(appearance.effective(), Appearance::dark);
  // However many times dark was announced above, the change is reported once, because repeating
  // the current value is not a change.
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), AppTheme::canvas().dark);

  // Announcements arrive in order: another namespace's key is ignored, so
  // only the last one below changes anything.
  portal.announce(QVariant(0u), QStringLiteral("org.freedesktop.other"));
  portal.announce(QVariant(1u));
  portal.announce(QVariant(0u));
  ASSERT_TRUE(QTest::qWaitFor([&] { return appearance.effective() == Appearance::light; }, 5000));
  // Leaves time for a late signal. Had the other namespace been obeyed, the appearance would have
  // gone to light, dark and light again, and the count would be 4 instead of 2.
  QTest::qWait(50);
  EXPECT_EQ(changed.count(), 2);
}

// Each forced choice is paired with the opposite portal value, so the result shows which side won.
// Words in another letter case count as no choice: Dark with a portal value of 2 ends up light.
TEST_F(AppearanceTest, AStoredChoiceOverridesThePortal) {
  struct Case {
    std::optional<QString> stored;
    unsigned portal;
    Appearance expected;
  };
  const Case cases[] = {
      {QStringLiteral("dark"), 2u, Appearance::dark},   {QStringLiteral("light"), 1u, Appearance::light},
      {QStringLiteral("system"), 1u, Appearance::dark}, {QStringLiteral("Dark"), 2u, Appearance::light},
      {QStringLiteral("Light"), 1u, Appearance::dark},  {std::nullopt, 1u, Appearance::dark},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.value_or(QStringLiteral("(nothing stored)")).toStdString());
    StandInPortal portal(service_, QVariant(c.portal));
    MemoryAppearanceSetting setting(c.stored);
    TarvikAppearance appearance(setting, client_);
    startAndWait(appearance);
    EXPECT_EQ(appearance.effective(), c.expected);
  }
}

TEST_F(AppearanceTest, ChangingTheStoredChoiceTakesEffectAtOnce) {
  StandInPortal portal(service_, QVariant(1u));
  MemoryAppearanceSetting setting;
  TarvikAppearance appearance(setting, client_);
  startAndWait(appearance);
  ASSERT_EQ(appearance.effective(), Appearance::dark);
  // No event loop runs between this write and the checks below, so the change has to happen within
  // the write itself.
  setting.write(QStringLiteral("light"));
  EXPECT_EQ(appearance.effective(), Appearance::light);
  EXPECT_EQ(AppTheme::canvas().current(), AppTheme::canvas().light);
  // A portal change while forced changes nothing visible.
  QSignalSpy changed(&appearance, &TarvikAppearance::effectiveChanged);
  // Ends on dark again, so that going back to system below has a known portal value to return to.
  portal.announce(QVariant(2u));
  portal.announce(QVariant(1u));
  QTest::qWait(100);
  EXPECT_EQ(changed.count(), 0);
  // Dropping the forced choice brings the portal's value back at once, without another
  // announcement.
  setting.write(QStringLiteral("system"));
  EXPECT_EQ(appearance.effective(), Appearance::dark);
}

TEST_F(AppearanceTest, WidgetsUnderAStyleSheetFollowTheSwitch) {
  StandInPortal portal(service_, QVariant(2u));
  MemoryAppearanceSetting setting;
  TarvikAppearance appearance(setting, client_);
  startAndWait(appearance);
  // A style sheet on an outer widget and one on a leaf: both hold on to
  // the palette they were polished in unless polished again.
  QWidget outer;
  outer.setStyleSheet(QStringLiteral("QSplitter::handle { background: palette(mid); }"));
  auto* inner = new QWidget(&outer);
  auto* leaf = new QPushButton(QStringLiteral("All"), &outer);
  leaf->setStyleSheet(QStringLiteral("text-align: left;"));
  outer.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&outer));
  // Starts from light, so the loop covers the switch in both directions; coming back to light
  // would fail if a widget had kept the dark palette.
  for (const char* choice : {"dark", "light"}) {
    SCOPED_TRACE(choice);
    setting.write(QString::fromLatin1(choice));
    // Delivers events already posted to the widgets, such as repolishing, before their palettes
    // are read.
    QCoreApplication::sendPostedEvents();
    const QPalette expected = AppTheme::palette(appearance.effective());
    EXPECT_EQ(inner->palette().color(QPalette::Window), expected.color(QPalette::Window));
    EXPECT_EQ(inner->palette().color(QPalette::WindowText), expected.color(QPalette::WindowText));
    EXPECT_EQ(leaf->palette().color(QPalette::Button), expected.color(QPalette::Button));
  }
}

// Row 0 is System, 1 is Light and 2 is Dark. Text that is not recognised shows as System but stays
// stored untouched until something is picked.
TEST(AppearancePickerTest, ShowsTheStoredChoiceAndStoresOnlyWhatIsPicked) {
  struct Case {
    const char* name;
    std::optional<QString> stored;
    int shown;
    // The marker is -2 because -1 is a real input: a combo box reports it when nothing is
    // selected, and the last case expects the stored value to stay.
    int picked;  // -2: pick nothing
    std::optional<QString> storedAfter;
  };
  const Case cases[] = {
      {"nothing stored", std::nullopt, 0, -2, std::nullopt},
      {"other case shows System", QStringLiteral("Dark"), 0, -2, QStringLiteral("Dark")},
      {"unknown text, then Light", QStringLiteral("sepia"), 0, 1, QStringLiteral("light")},
      {"dark shown, System picked", QStringLiteral("dark"), 2, 0, QStringLiteral("system")},
      {"Dark picked", std::nullopt, 0, 2, QStringLiteral("dark")},
      {"no selection", QStringLiteral("light"), 1, -1, QStringLiteral("light")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryAppearanceSetting setting(c.stored);
    AppearancePicker picker(setting);
    EXPECT_EQ(picker.menu()->currentIndex(), c.shown);
    // Building the picker must not write, or just opening the settings would replace stored text
    // that it does not know.
    EXPECT_EQ(setting.writes(), 0);
    if (c.picked != -2) picker.changed(c.picked);
    EXPECT_EQ(setting.read(), c.storedAfter);
  }
}

TEST(AppearancePickerTest, ChoosingFromThePopUpStoresTheLowerCaseValue) {
  MemoryAppearanceSetting setting;
  AppearancePicker picker(setting);
  // Shown first because a hidden widget cannot take the keyboard focus needed for the key press
  // below.
  picker.show();
  QComboBox* menu = picker.menu();
  QStringList titles;
  for (int i = 0; i < menu->count(); ++i) titles << menu->itemText(i);
  // The order matters as well as the words, since changed() receives the row number.
  EXPECT_EQ(titles, (QStringList{"System", "Light", "Dark"}));
  menu->setFocus();
  QTest::keyClick(menu, Qt::Key_Down);  // a key moves the selection and fires the action
  EXPECT_EQ(setting.read(), QStringLiteral("light"));
  setting.write(QStringLiteral("dark"));  // written elsewhere: the row follows
  EXPECT_EQ(menu->currentIndex(), 2);
}

TEST(AppearancePickerTest, AnnouncesItsNameAndHelp) {
  MemoryAppearanceSetting setting;
  AppearancePicker picker(setting);
  QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(picker.menu());
  ASSERT_NE(menu, nullptr);
  // Linux screen readers take a pop-up's name from the label that names it.
  EXPECT_EQ(picker.menu()->accessibleName(), QStringLiteral("Appearance"));
  QStringList labels;
  // Each relation pairs an accessible object with its role, and the first part is the label whose
  // name is read.
  for (const auto& relation : menu->relations(QAccessible::Label)) labels << relation.first->text(QAccessible::Name);
  EXPECT_EQ(labels, QStringList{QStringLiteral("Appearance")});
  EXPECT_EQ(menu->text(QAccessible::Description), QStringLiteral("Change the appearance of this app only"));
  EXPECT_EQ(picker.menu()->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
}

}  // namespace

namespace {

// The same picker behaviour on top of a real settings file, kept in a temporary folder that is
// deleted at the end of the test.
TEST(DefaultsAppearanceSettingTest, ReadsOnlyTextAndAnnouncesEveryWrite) {
  QTemporaryDir folder;
  TarvikDefaults defaults(folder.path().toStdString() + "/settings.json");
  DefaultsAppearanceSetting setting(defaults);
  QSignalSpy changed(&setting, &AppearanceSetting::changed);
  EXPECT_EQ(setting.read(), std::nullopt);
  defaults.setBool(kAppearanceKey, true);  // another type reads as nothing stored
  EXPECT_EQ(setting.read(), std::nullopt);
  AppearancePicker picker(setting);
  EXPECT_EQ(picker.menu()->currentIndex(), 0);
  picker.changed(2);
  EXPECT_EQ(defaults.getString(kAppearanceKey), "dark");
  defaults.setString(kAppearanceKey, "light");  // written by someone else
  // The picker follows a write made directly to the defaults, and following it must not store
  // anything itself, or the count below would be higher.
  EXPECT_EQ(picker.menu()->currentIndex(), 1);
  defaults.setString("sorvoLMModel", "x");  // another key: no announcement
  // One for the bool, one for the picked dark and one for the direct light; the write to the other
  // key adds none.
  EXPECT_EQ(changed.count(), 3);
  // A second object opened on the same file reads the value back, so the write has reached the
  // disk and not just memory.
  EXPECT_EQ(TarvikDefaults(defaults.file()).getString(kAppearanceKey), "light");
}

}  // namespace

/*
 * Checks the setup view for a shared speech model: its texts, buttons, callbacks and colours. A
 * helper builds the view with fixed colours and two callbacks that count, and widgets are then
 * found by object name, which makes those names part of what is tested. One test walks a table of
 * installed, busy and error states and clicks the buttons; the other compares two products'
 * symbols and switches the application between light and dark.
 */
#include "tarvik_ui/parakeet_onboarding.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "tarvik_ui/app_theme.h"

namespace {

// The first colour of each pair is for the light appearance, the second for the dark one.
const AppTheme::ThemeColor kCanvas{QColor(250, 249, 245), QColor(31, 29, 28)};
const AppTheme::ThemeColor kAccent{QColor(0x36, 0x58, 0x9C), QColor(0x9D, 0xBB, 0xFF)};
// Equal to kAccent in light but not in dark, so only the dark check of the download button can
// tell a mix-up of the two colours.
const AppTheme::ThemeColor kControl{QColor(0x36, 0x58, 0x9C), QColor(0x44, 0x68, 0xB2)};

// The callbacks hold a reference to this, so it must outlive the view. The tests declare it first
// for that reason.
struct Counts {
  int install = 0;
  int continued = 0;
};

std::unique_ptr<ParakeetOnboarding> make(const QString& product, bool installed, bool busy, const QString& message,
                                         std::optional<QString> error, Counts& counts) {
  auto view = std::make_unique<ParakeetOnboarding>(
      product, installed, busy, message, std::move(error), kCanvas, kAccent, kControl,
      [&counts] { ++counts.install; }, [&counts] { ++counts.continued; });
  view->resize(800, 600);
  return view;
}

// Gives an empty string for a missing, a hidden and an empty label alike, so the table can say
// "not shown" with an empty text. isHidden looks at the label's own flag, so it does not depend on
// the window being shown.
QString labelText(QWidget& view, const char* name) {
  auto* label = view.findChild<QLabel*>(QString::fromLatin1(name));
  return label && !label->isHidden() ? label->text() : QString();
}

// Installed decides subtitle, description and primary button; busy adds the progress row and
// disables the buttons; an error changes the download button's text but leaves Continue as it is.
TEST(ParakeetOnboardingTest, TextsAndButtonsFollowTheState) {
  struct Case {
    const char* name;
    bool installed;
    bool busy;
    const char* message;
    std::optional<QString> error;
    const char* subtitle;
    const char* progress;   // empty: no progress row
    const char* primary;    // object name
    const char* primaryText;
    bool laterButton;
    bool caption;
  };
  const Case cases[] = {
      {"not installed, idle", false, false, "", std::nullopt, "Set up private transcription.", "", "downloadButton",
       "Download Parakeet", true, true},
      {"not installed, after an error", false, false, "", QStringLiteral("The download stopped <b>halfway</b>."),
       "Set up private transcription.", "", "downloadButton", "Try download again", true, true},
      {"not installed, busy without a message", false, true, "", std::nullopt, "Set up private transcription.",
       "Preparing Parakeet…", "downloadButton", "Download Parakeet", true, true},
      {"not installed, busy with a message", false, true, "Downloading 40 %", std::nullopt,
       "Set up private transcription.", "Downloading 40 %", "downloadButton", "Download Parakeet", true, true},
      {"installed", true, false, "", std::nullopt, "Parakeet is already on this computer.", "", "continueButton",
       "Continue", false, false},
      {"installed with an error", true, false, "", QStringLiteral("Old failure"), "Parakeet is already on this computer.",
       "", "continueButton", "Continue", false, false},
      {"installed and busy", true, true, "", std::nullopt, "Parakeet is already on this computer.",
       "Preparing Parakeet…", "continueButton", "Continue", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Counts counts;
    auto view = make(QStringLiteral("Parla"), c.installed, c.busy, QString::fromUtf8(c.message), c.error, counts);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));

    EXPECT_EQ(labelText(*view, "onboardingTitle"), QStringLiteral("Welcome to Tarvik Parla"));
    EXPECT_EQ(labelText(*view, "onboardingSubtitle"), QString::fromUtf8(c.subtitle));
    EXPECT_EQ(labelText(*view, "onboardingDescription"),
              c.installed ? QStringLiteral("Murmur and Parla share the same speech model. You can use it here without "
                                           "downloading another copy.")
                          : QStringLiteral("Download Parakeet once to turn speech into text on your computer. Murmur "
                                           "and Parla will both use it. Audio stays on this computer."));
    EXPECT_EQ(labelText(*view, "onboardingProgressMessage"), QString::fromUtf8(c.progress));
    // The spinner must not exist at all when idle, so this tests for the object and not for its
    // visibility.
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("onboardingSpinner")) != nullptr, c.busy);
    EXPECT_EQ(labelText(*view, "onboardingError"), c.error.value_or(QString()));
    if (c.error) {
      auto* error = view->findChild<QLabel*>(QStringLiteral("onboardingError"));
      EXPECT_EQ(error->textFormat(), Qt::PlainText);
      EXPECT_TRUE(error->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
      EXPECT_EQ(error->palette().color(QPalette::WindowText), AppTheme::warning().current());
    }
    EXPECT_EQ(!labelText(*view, "onboardingInternetCaption").isEmpty(), c.caption);

    const auto buttons = view->findChildren<QPushButton*>();
    // Counting all buttons also catches an extra one that the lookups by name would miss.
    ASSERT_EQ(buttons.size(), c.laterButton ? 2 : 1);
    auto* primary = view->findChild<QPushButton*>(QString::fromLatin1(c.primary));
    ASSERT_TRUE(primary);
    EXPECT_EQ(primary->text(), QString::fromUtf8(c.primaryText));
    EXPECT_TRUE(primary->isDefault());
    for (QPushButton* button : buttons) EXPECT_EQ(button->isEnabled(), !c.busy) << button->objectName().toStdString();

    // Each button runs its action (a disabled one runs nothing).
    QTest::mouseClick(primary, Qt::LeftButton);
    if (auto* later = view->findChild<QPushButton*>(QStringLiteral("setUpLaterButton")))
      QTest::mouseClick(later, Qt::LeftButton);
    // Clicks on disabled buttons run nothing, so busy rows expect zero for both counters.
    const int ran = c.busy ? 0 : 1;
    EXPECT_EQ(counts.install, c.installed ? 0 : ran);
    // Continuing has two ways in: the primary button when installed, the later button when not. An
    // idle row without the model therefore ends with install 1 and continued 1, an idle installed
    // row with 0 and 1.
    EXPECT_EQ(counts.continued, c.installed || c.laterButton ? ran : 0);
  }
}

// Expects the light appearance at the start, then goes to dark and back on a view that is already
// open.
TEST(ParakeetOnboardingTest, TheCallProductShowsTheWaveformAndColoursFollowTheAppearance) {
  Counts counts;
  auto call = make(QStringLiteral("Murmur"), false, false, {}, std::nullopt, counts);
  auto other = make(QStringLiteral("Parla"), false, false, {}, std::nullopt, counts);
  auto* callSymbol = call->findChild<QLabel*>(QStringLiteral("onboardingSymbol"));
  auto* otherSymbol = other->findChild<QLabel*>(QStringLiteral("onboardingSymbol"));
  EXPECT_EQ(callSymbol->property("symbol").toString(), QStringLiteral("waveform"));
  EXPECT_EQ(otherSymbol->property("symbol").toString(), QStringLiteral("mic.fill"));
  // Comparing the pixels as well makes sure that the drawn symbol differs, not just the property
  // naming it.
  EXPECT_NE(callSymbol->pixmap().toImage(), otherSymbol->pixmap().toImage());

  call->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(call.get()));
  // A point close to the corner shows the bare background, clear of text and buttons.
  EXPECT_EQ(call->grab().toImage().pixelColor(2, 2), kCanvas.light);
  auto* download = call->findChild<QPushButton*>(QStringLiteral("downloadButton"));
  EXPECT_EQ(download->palette().color(QPalette::Button), kControl.light);

  // Both steps are needed: the first sets the theme's own idea of the appearance, the second gives
  // the application the matching palette.
  AppTheme::setEffectiveAppearance(AppTheme::Appearance::dark);
  QApplication::setPalette(AppTheme::palette(AppTheme::Appearance::dark));
  EXPECT_EQ(call->grab().toImage().pixelColor(2, 2), kCanvas.dark);
  // Qt hands a new application palette to widgets through posted events.
  EXPECT_TRUE(QTest::qWaitFor([&] { return download->palette().color(QPalette::Button) == kControl.dark; }));
  // Going back to light checks the reverse change and also restores application-wide state that
  // later tests in the same process would inherit.
  AppTheme::setEffectiveAppearance(AppTheme::Appearance::light);
  QApplication::setPalette(AppTheme::palette(AppTheme::Appearance::light));
  EXPECT_TRUE(QTest::qWaitFor([&] { return download->palette().color(QPalette::Button) == kControl.light; }));
}

}  // namespace

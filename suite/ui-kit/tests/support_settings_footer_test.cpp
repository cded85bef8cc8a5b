/*
 * Checks the support footer's switches and privacy popover against a live TarvikSignals object.
 * Tests build a settings state and an info table, pass the object from make() to a footer, find
 * the controls by object name and compare what they show and store. The table-driven tests drop
 * the old signals object at the start of a round; the footer, local to the loop body, is already
 * gone by then.
 */
#include "tarvik_ui/support_settings_footer.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "support/signals_fixture.h"
#include "tarvik/telemetry_preferences.h"

namespace {

class SupportSettingsFooterTest : public SignalsFixture {};

TEST_F(SupportSettingsFooterTest, SwitchesAreEnabledByConfigurationAndUsage) {
  // The configured flag and the stored values are the input, the last four flags the expected
  // boxes. With usage stored off and city on, usage is unchecked but can be clicked, while city
  // keeps its mark and is disabled; without configuration both are disabled and still show the
  // stored values.
  struct Case {
    const char* name;
    bool configured;
    std::optional<bool> usage, city;  // stored values; none: nothing stored
    bool usageChecked, cityChecked, usageEnabled, cityEnabled;
  };
  const Case cases[] = {
      {"fresh install", true, std::nullopt, std::nullopt, true, true, true, true},
      {"usage off keeps the city mark", true, false, true, false, true, true, false},
      {"city off", true, true, false, true, false, true, true},
      {"not configured", false, true, true, true, true, false, false},
      {"not configured, usage off", false, false, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    signals_.reset();
    defaults_->remove(TelemetryPreferences::usageKey);
    defaults_->remove(TelemetryPreferences::cityKey);
    // An empty optional leaves the key removed, which the fresh install row needs: both switches
    // must then come up on.
    if (c.usage) defaults_->setBool(TelemetryPreferences::usageKey, *c.usage);
    if (c.city) defaults_->setBool(TelemetryPreferences::cityKey, *c.city);
    SupportSettingsFooter footer(make(info(c.configured)));
    auto* usage = footer.findChild<QCheckBox*>(QStringLiteral("shareUsageToggle"));
    auto* city = footer.findChild<QCheckBox*>(QStringLiteral("includeCityToggle"));
    EXPECT_EQ(usage->isChecked(), c.usageChecked);
    EXPECT_EQ(city->isChecked(), c.cityChecked);
    EXPECT_EQ(usage->isEnabled(), c.usageEnabled);
    EXPECT_EQ(city->isEnabled(), c.cityEnabled);
    // Feedback and the privacy details stay reachable in every row, also without configuration or
    // with usage off.
    EXPECT_TRUE(footer.findChild<QPushButton*>(QStringLiteral("sendFeedbackButton"))->isEnabled());
    EXPECT_TRUE(footer.findChild<QToolButton*>(QStringLiteral("privacyInfoButton"))->isEnabled());
  }
}

TEST_F(SupportSettingsFooterTest, TurningUsageOffDisablesTheCitySwitchAndStoresAtOnce) {
  SupportSettingsFooter footer(make(info()));
  footer.show();
  auto* usage = footer.findChild<QCheckBox*>(QStringLiteral("shareUsageToggle"));
  auto* city = footer.findChild<QCheckBox*>(QStringLiteral("includeCityToggle"));
  usage->click();
  EXPECT_FALSE(usage->isChecked());
  EXPECT_FALSE(city->isEnabled());
  // The city box is disabled, not cleared, so its choice is back when usage is turned on again
  // below.
  EXPECT_TRUE(city->isChecked());
  EXPECT_EQ(defaults_->getBool(TelemetryPreferences::usageKey), false);
  usage->click();
  EXPECT_TRUE(city->isEnabled());
  city->click();
  EXPECT_EQ(defaults_->getBool(TelemetryPreferences::cityKey), false);
  // A new process reads the same file.
  TarvikDefaults reread(defaults_->file());
  EXPECT_EQ(reread.getBool(TelemetryPreferences::usageKey), true);
  EXPECT_EQ(reread.getBool(TelemetryPreferences::cityKey), false);
}

TEST_F(SupportSettingsFooterTest, ThePrivacyLinkIsShownOnlyForAnHttpsAddress) {
  struct Case {
    const char* address;
    bool shown;
  };
  const Case cases[] = {
      {"https://tarvik.example/privacy.html", true}, {"", false},
      {"http://tarvik.example/privacy.html", false}, {"javascript:alert(1)", false},
      {"https:///privacy.html", false},              {"HTTPS://tarvik.example/privacy.html", false},
      {"https://user@tarvik.example/privacy.html", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    signals_.reset();
    InfoDictionary table = info();
    // The empty row leaves the key out of the table, so it tests an absent address and not an
    // empty one.
    if (*c.address) table["TarvikPrivacyURL"] = c.address;
    SupportSettingsFooter footer(make(table));
    footer.show();
    footer.findChild<QToolButton*>(QStringLiteral("privacyInfoButton"))->click();
    ASSERT_NE(footer.privacyDetails(), nullptr);
    // The popover opens with or without a usable address; the address decides just whether the
    // link label exists.
    EXPECT_TRUE(footer.privacyDetails()->isVisible());
    EXPECT_EQ(footer.privacyDetails()->findChild<QLabel*>(QStringLiteral("privacyPolicyLink")) != nullptr, c.shown);
    footer.privacyDetails()->close();
  }
}

// Each wrapped paragraph gets the height it needs for the width it was
// given, whatever the screen; only a screen too short for the whole text
// makes the popover scroll.
TEST_F(SupportSettingsFooterTest, ThePrivacyPopoverGivesEachParagraphItsWholeHeight) {
  struct Case {
    const char* name;
    std::optional<int> screen;
    bool scrolls;
  };
  const Case cases[] = {
      {"no screen", std::nullopt, false},
      {"tall screen", 1000, false},
      {"short screen", 220, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    signals_.reset();
    InfoDictionary table = info();
    table["TarvikPrivacyURL"] = "https://tarvik.example/privacy.html";
    SupportSettingsFooter footer(make(table));
    // Capturing c by reference holds because it names an element of cases, which outlives the
    // footer that keeps the callback.
    footer.setAvailableScreenHeight([&c] { return c.screen; });
    footer.show();
    footer.showPrivacyDetails();
    QFrame* popover = footer.privacyDetails();
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->width(), SupportSettingsFooter::kPrivacyDetailsWidth);
    // With no known screen there is no limit to compare with.
    if (c.screen) {
      EXPECT_LE(popover->height(), *c.screen);
    }
    auto* scroll = popover->findChild<QScrollArea*>(QStringLiteral("privacyDetailsScroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), c.scrolls);
    const QList<QLabel*> labels = popover->findChildren<QLabel*>();
    // Stops here on a wrong count, since the loop below would pass without checking a thing if no
    // label were found. A change to the popover's labels has to change this number.
    ASSERT_EQ(labels.size(), 5);
    for (QLabel* label : labels) {
      SCOPED_TRACE(label->text().toStdString());
      // heightForWidth() gives the height the wrapped text needs at the present width; a smaller
      // label would cut off lines.
      EXPECT_GE(label->height(), label->heightForWidth(label->width()));
      // Wholly inside the scrolled content: nothing cut at its edges.
      const QRect inContent(label->mapTo(scroll->widget(), QPoint(0, 0)), label->size());
      EXPECT_TRUE(scroll->widget()->rect().contains(inContent));
    }
    if (!c.scrolls) {
      // A hidden scroll bar alone could go with cut content, so the viewport must also be at least
      // as tall as the content.
      EXPECT_GE(scroll->viewport()->height(), scroll->widget()->height());
    }
    popover->close();
  }
}

}  // namespace

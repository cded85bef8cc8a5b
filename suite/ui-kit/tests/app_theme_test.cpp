/*
 * Checks how the theme picks a product from an application id, which colours it gives in light and
 * dark, and how the words for an appearance are read. The effective appearance is state shared by
 * the whole process, so the test that changes it ends on light.
 */
#include "tarvik_ui/app_theme.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using AppTheme::Appearance;
using AppTheme::Product;

// Anything but the exact id falls back to tarvik: an added suffix, another letter case, a longer
// last part, the bare name, an empty id and no id at all.
TEST(AppThemeTest, ResolvesOnlyTheExactApplicationIdToThisProduct) {
  const std::string exact = std::string(AppTheme::kMakerPrefix) + ".sorvo";
  struct Case {
    std::optional<std::string> id;
    Product expected;
  };
  const Case cases[] = {
      {exact, Product::sorvo},
      {exact + ".review", Product::tarvik},
      {std::string(AppTheme::kMakerPrefix) + ".Sorvo", Product::tarvik},
      {std::string(AppTheme::kMakerPrefix) + ".sorvox", Product::tarvik},
      {"sorvo", Product::tarvik},
      {std::string(), Product::tarvik},
      {std::nullopt, Product::tarvik},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id.value_or("(no id)"));
    // The view points into the string held by the table, which outlives the call.
    const auto id = c.id ? std::optional<std::string_view>(*c.id) : std::nullopt;
    EXPECT_EQ(AppTheme::resolve(id), c.expected);
  }
  // The fallback product is also the first in the list.
  EXPECT_EQ(AppTheme::allCases[0], Product::tarvik);
}

// An unknown or empty name gives no value here, unlike resolve(), which falls back. The loop
// checks that each listed product survives the trip to its raw value and back.
TEST(AppThemeTest, RawValuesAreCaseSensitive) {
  EXPECT_EQ(AppTheme::productFromRawValue("sorvo"), Product::sorvo);
  EXPECT_EQ(AppTheme::productFromRawValue("Sorvo"), std::nullopt);
  EXPECT_EQ(AppTheme::productFromRawValue(""), std::nullopt);
  for (Product p : AppTheme::allCases) EXPECT_EQ(AppTheme::productFromRawValue(AppTheme::rawValue(p)), p);
}

// Compares through rgb(), which reduces each channel to 8 bits and leaves alpha out, so colours
// given as fractions and as hexadecimal bytes can be checked alike. The accent and the control
// accent share their light value and differ in dark.
TEST(AppThemeTest, ProductColoursResolveForEachAppearance) {
  struct Case {
    const char* name;
    AppTheme::ThemeColor color;
    QColor light;
    QColor dark;
  };
  const Case cases[] = {
      {"accent", AppTheme::accentColor(Product::sorvo), QColor(0x36, 0x58, 0x9C), QColor(0x9D, 0xBB, 0xFF)},
      {"control accent", AppTheme::controlAccentColor(Product::sorvo), QColor(0x36, 0x58, 0x9C),
       QColor(0x44, 0x68, 0xB2)},
      {"warning", AppTheme::warning(), QColor::fromRgbF(0.58f, 0.28f, 0.04f), QColor::fromRgbF(1.0f, 0.65f, 0.3f)},
      {"canvas", AppTheme::canvas(), QColor::fromRgbF(0.985f, 0.978f, 0.96f),
       QColor::fromRgbF(0.12f, 0.115f, 0.11f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.color.resolved(Appearance::light).rgb(), c.light.rgb());
    EXPECT_EQ(c.color.resolved(Appearance::dark).rgb(), c.dark.rgb());
  }
  // The flag picks the dark value when true and the light one when false, matching the accent row
  // of the table.
  EXPECT_EQ(AppTheme::accentColor(Product::sorvo, true).rgb(), QColor(0x9D, 0xBB, 0xFF).rgb());
  EXPECT_EQ(AppTheme::accentColor(Product::sorvo, false).rgb(), QColor(0x36, 0x58, 0x9C).rgb());
  EXPECT_NE(AppTheme::accentColor(Product::tarvik).light.rgb(), AppTheme::accentColor(Product::sorvo).light.rgb());
}

TEST(AppThemeTest, CurrentFollowsTheEffectiveAppearance) {
  // The reference is taken before the appearance is set, which shows that current() looks the
  // appearance up at each call and that a held theme colour does not go stale.
  const auto& canvas = AppTheme::canvas();
  AppTheme::setEffectiveAppearance(Appearance::dark);
  EXPECT_EQ(canvas.current(), canvas.dark);
  EXPECT_EQ(AppTheme::palette(Appearance::dark).color(QPalette::Window), canvas.dark);
  AppTheme::setEffectiveAppearance(Appearance::light);
  EXPECT_EQ(canvas.current(), canvas.light);
  const QPalette light = AppTheme::palette(Appearance::light);
  EXPECT_EQ(light.color(QPalette::Window), canvas.light);
  EXPECT_EQ(light.color(QPalette::Highlight), AppTheme::controlAccent().light);
  EXPECT_EQ(light.color(QPalette::Link), AppTheme::accent().light);
}

// No value means that no appearance is forced. That covers system as well as unknown text, and the
// last case, with its trailing space, shows that the input is not trimmed.
TEST(AppThemeTest, SchemeMapsOnlyTheTwoLowerCaseWords) {
  struct Case {
    const char* value;
    std::optional<Appearance> expected;
  };
  const Case cases[] = {{"light", Appearance::light}, {"dark", Appearance::dark}, {"system", std::nullopt},
                        {"Dark", std::nullopt},       {"", std::nullopt},           {"dark ", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(AppTheme::scheme(c.value), c.expected);
  }
}

}  // namespace

namespace {

TEST(AppThemeTest, ThisBuildIsThisProduct) {
  // The build's default application id must be the one the theme knows.
  EXPECT_EQ(AppTheme::product(), AppTheme::Product::sorvo);
  // Calling accent() without a product must follow the build's product too, not just product()
  // itself.
  EXPECT_EQ(AppTheme::accent().light, AppTheme::accentColor(AppTheme::Product::sorvo).light);
}

}  // namespace

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QTemporaryDir>

#include "tarvik_ui/symbols.h"

namespace {

// Counts pixels with ink, and checks every inked pixel carries `color`.
int inkedPixels(const QPixmap& pm, const QColor& color, bool* tinted) {
  const QImage image = pm.toImage().convertToFormat(QImage::Format_ARGB32);
  int inked = 0;
  *tinted = true;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.alpha() == 0) continue;
      ++inked;
      // Faint edge pixels lose precision in the premultiplied form.
      if (c.alpha() > 96 && (std::abs(c.red() - color.red()) > 3 || std::abs(c.green() - color.green()) > 3 ||
          std::abs(c.blue() - color.blue()) > 3))
        *tinted = false;
    }
  }
  return inked;
}

TEST(TarvikSymbols, EveryNameGivesANonBlankTintedShapeOfOurOwn) {
  const QColor tint(0x36, 0x58, 0x9C);
  ASSERT_EQ(TarvikSymbols::names().size(), 56);
  for (const QString& name : TarvikSymbols::names()) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_TRUE(TarvikSymbols::isKnown(name));
    EXPECT_EQ(TarvikSymbols::source(name), TarvikSymbols::Source::resource);
    EXPECT_FALSE(TarvikSymbols::themeIconName(name).isEmpty());
    const QPixmap pm = TarvikSymbols::pixmap(name, 18, tint);
    ASSERT_EQ(pm.size(), QSize(18, 18));
    bool tinted = false;
    EXPECT_GT(inkedPixels(pm, tint, &tinted), 10);
    EXPECT_TRUE(tinted);
  }
}

TEST(TarvikSymbols, UnknownNameGetsThePlaceholder) {
  EXPECT_FALSE(TarvikSymbols::isKnown("no.such.symbol"));
  EXPECT_EQ(TarvikSymbols::source("no.such.symbol"), TarvikSymbols::Source::fallback);
  EXPECT_EQ(TarvikSymbols::themeIconName("no.such.symbol"), QString());
  bool tinted = false;
  EXPECT_GT(inkedPixels(TarvikSymbols::pixmap("no.such.symbol", 16, Qt::red), Qt::red, &tinted), 10);
  EXPECT_TRUE(tinted);
  bool blank = false;
  EXPECT_GT(inkedPixels(TarvikSymbols::pixmap("", 16, Qt::red), Qt::red, &blank), 10);
}

TEST(TarvikSymbols, IconDrawsEverySizeAndTakesTheDisabledTextColourWhenDisabled) {
  const QIcon icon = TarvikSymbols::icon("plus", Qt::black);
  ASSERT_FALSE(icon.isNull());
  for (int side : {12, 16, 26, 64}) {
    SCOPED_TRACE(side);
    const QPixmap normal = icon.pixmap(QSize(side, side));
    EXPECT_EQ(normal.size(), QSize(side, side));
    bool tinted = false;
    EXPECT_GT(inkedPixels(normal, Qt::black, &tinted), 0);
  }
  // Disabled, the symbol is drawn solid in the disabled text colour (the
  // application's unless one is given), never as a fade of its own colour
  // that a disabled button face would swallow.
  const QColor appDisabled = QGuiApplication::palette().color(QPalette::Disabled, QPalette::ButtonText);
  const struct {
    QIcon icon;
    QColor ink;
  } cases[] = {{icon, appDisabled}, {TarvikSymbols::icon("plus", Qt::white, Qt::darkGray), QColor(Qt::darkGray)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ink.name().toStdString());
    const QImage disabled = c.icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage();
    int solid = 0;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const QColor px = disabled.pixelColor(x, y);
        solid += px.alpha() == 255 && px.rgb() == c.ink.rgb();
      }
    }
    EXPECT_GT(solid, 20);
  }
}

TEST(TarvikSymbols, ThemeLookupOnAnEmptySearchPathNeverLeavesABlank) {
  // Our own shapes do not depend on the icon theme; with the theme gone,
  // every name still draws.
  TarvikSymbols::prepareIconTheme();
  const QStringList savedPaths = QIcon::themeSearchPaths();
  QTemporaryDir empty;
  QIcon::setThemeSearchPaths({empty.path()});
  for (const QString& name : TarvikSymbols::names()) {
    SCOPED_TRACE(name.toStdString());
    bool tinted = false;
    EXPECT_GT(inkedPixels(TarvikSymbols::pixmap(name, 21, Qt::darkGreen), Qt::darkGreen, &tinted), 10);
  }
  QIcon::setThemeSearchPaths(savedPaths);
}

TEST(TarvikSymbols, ThemeNamesResolveInTheInstalledTheme) {
  // The second source: where the desktop has the freedesktop theme, the
  // table's names are found in it (skipped on a machine without Adwaita).
  TarvikSymbols::prepareIconTheme();
  if (!QIcon::hasThemeIcon("list-add-symbolic")) GTEST_SKIP() << "no icon theme installed";
  int found = 0;
  for (const QString& name : TarvikSymbols::names()) found += QIcon::hasThemeIcon(TarvikSymbols::themeIconName(name));
  EXPECT_GE(found, 45);
}

}  // namespace

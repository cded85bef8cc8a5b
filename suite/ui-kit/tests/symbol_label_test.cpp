#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPalette>

#include "tarvik_ui/symbols.h"

namespace {

// The darkest or lightest opaque pixel's lightness, whichever the symbol is.
int inkLightness(const QLabel& label) {
  const QImage image = label.pixmap().toImage();
  int darkest = 255, lightest = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.alpha() < 200) continue;
      darkest = std::min(darkest, c.lightness());
      lightest = std::max(lightest, c.lightness());
    }
  }
  return darkest < 128 ? darkest : lightest;
}

// A label's symbol is drawn in its tint and drawn again when the
// appearance (the application palette) changes, keeping its name.
TEST(SymbolLabelTest, SymbolFollowsTheAppearanceAndKeepsItsName) {
  const QPalette original = QApplication::palette();
  QPalette light = original, dark = original;
  light.setColor(QPalette::WindowText, QColor(20, 20, 20));
  dark.setColor(QPalette::WindowText, QColor(240, 240, 240));
  QApplication::setPalette(light);

  QLabel* label = TarvikSymbols::label(QStringLiteral("clock"), 24, TarvikSymbols::LabelTint::primary);
  EXPECT_EQ(label->size(), QSize(24, 24));
  EXPECT_EQ(label->property("symbol").toString(), QStringLiteral("clock"));
  EXPECT_LT(inkLightness(*label), 100);

  QApplication::setPalette(dark);
  QApplication::processEvents();
  EXPECT_GT(inkLightness(*label), 150) << "the symbol kept the light appearance's ink";

  TarvikSymbols::setLabel(label, QStringLiteral("trash"), 24, TarvikSymbols::LabelTint::primary);
  EXPECT_EQ(label->property("symbol").toString(), QStringLiteral("trash"));
  delete label;
  QApplication::setPalette(original);
}

}  // namespace

#include "tarvik_ui/divider.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>

#include "tarvik_ui/app_theme.h"

namespace {

// The hairline stays faint in both appearances: far closer to the window
// colour behind it than the text is (a QFrame line is drawn white in dark).
TEST(DividerTest, HairlineIsFaintInBothAppearances) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(246, 246, 246));
    palette.setColor(QPalette::WindowText, dark ? QColor(235, 235, 235) : QColor(20, 20, 20));
    QWidget parent;
    parent.setPalette(palette);
    parent.setAutoFillBackground(true);
    parent.resize(40, 10);
    auto* line = new TarvikDivider(Qt::Horizontal, &parent);
    line->setGeometry(0, 4, 40, 1);
    const QImage shot = parent.grab().toImage();
    const QColor drawn = shot.pixelColor(20, 4);
    const QColor window = palette.color(QPalette::Window);
    const QColor text = palette.color(QPalette::WindowText);
    const int toWindow = std::abs(drawn.lightness() - window.lightness());
    const int toText = std::abs(drawn.lightness() - text.lightness());
    EXPECT_GT(toWindow, 0) << "the line is not drawn";
    EXPECT_LT(toWindow * 3, toText) << "the line is as loud as the text";
    EXPECT_EQ(line->height(), 1);
  }
}

}  // namespace

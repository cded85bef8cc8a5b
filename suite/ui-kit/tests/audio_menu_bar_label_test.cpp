/*
 * Checks the menu bar label at pixel level and through its widget texts. A table runs each
 * product, activity and mute combination through the static image and draw functions and then
 * through a constructed label, so that icon, pixmap and widget must agree on size. The second test
 * covers what must not alter the drawing: the application's appearance, the icon mode and the
 * device pixel ratio.
 */
#include "tarvik_ui/audio_menu_bar_label.h"

#include <gtest/gtest.h>

#include "tarvik_ui/app_theme.h"
#include "tarvik_ui/plain_text.h"

namespace {

using Product = AudioMenuBarLabel::Product;

const QColor kGray(0x8E, 0x8E, 0x93);
const QColor kRed(0xFF, 0x3B, 0x30);
const QColor kBlue(0x00, 0x7A, 0xFF);

// The colours of the symbol's fully covered pixels, which must all be the
// tint, and how many there are.
int tintedPixels(const QImage& image, const QColor& tint, bool* onlyTint) {
  int count = 0;
  *onlyTint = true;
  // Rows 1 to 16 and columns 1 to 17 hold the symbol alone. The red dot, probed at x = 25 below,
  // lies outside them, so it can't spoil the grey tint check in the 29 pixel wide image.
  for (int y = 1; y < 17; ++y) {
    for (int x = 1; x < 18; ++x) {
      const QColor pixel = image.pixelColor(x, y);
      // Antialiased edge pixels are only partly covered, and their stored colour can be rounded,
      // so they are left out of the comparison.
      if (pixel.alpha() != 255) continue;
      ++count;
      if (pixel.rgb() != tint.rgb()) *onlyTint = false;
    }
  }
  return count;
}

TEST(AudioMenuBarLabelTest, ImageTextsAndColoursFollowProductActivityAndMute) {
  struct Case {
    Product product;
    bool active;
    bool muted;
    int width;
    QColor tint;
    bool dot;
    const char* accessible;
  };
  // Mute wins over activity: muted rows are red, 19 wide and without a dot whether active or not.
  // Only an active, unmuted murmur gets the dot and the extra 10 pixels.
  const Case cases[] = {
      {Product::murmur, true, false, 29, kGray, true, "Tarvik Murmur, active"},
      {Product::murmur, false, false, 19, kGray, false, "Tarvik Murmur, idle"},
      {Product::murmur, true, true, 19, kRed, false, "Tarvik Murmur, microphone muted"},
      {Product::murmur, false, true, 19, kRed, false, "Tarvik Murmur, microphone muted"},
      {Product::parla, true, false, 19, kBlue, false, "Tarvik Parla, active"},
      {Product::parla, false, false, 19, kGray, false, "Tarvik Parla, idle"},
      {Product::parla, true, true, 19, kRed, false, "Tarvik Parla, microphone muted"},
      {Product::parla, false, true, 19, kRed, false, "Tarvik Parla, microphone muted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.accessible);
    // Both muted rows of a product share one accessible text, so this second trace tells them
    // apart in a failure.
    SCOPED_TRACE(c.active ? "active" : "inactive");
    const QIcon icon = AudioMenuBarLabel::image(c.product, c.active, c.muted);
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(icon.availableSizes().contains(QSize(c.width, 18)));

    const QImage image = AudioMenuBarLabel::draw(c.product, c.active, c.muted).toImage();
    ASSERT_EQ(image.size(), QSize(c.width, 18));
    bool onlyTint = false;
    EXPECT_GT(tintedPixels(image, c.tint, &onlyTint), 20);
    EXPECT_TRUE(onlyTint);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "the symbol sits one pixel in from the top left";
    if (c.dot) {
      EXPECT_EQ(image.pixelColor(25, 9).rgb(), kRed.rgb());
      EXPECT_EQ(image.pixelColor(25, 9).alpha(), 255);
      EXPECT_EQ(image.pixelColor(20, 9).alpha(), 0) << "the dot stands apart from the symbol";
    }

    AudioMenuBarLabel label(c.product, c.active, c.muted);
    EXPECT_EQ(label.accessibleName(), QString::fromUtf8(c.accessible));
    EXPECT_EQ(label.toolTip(), TarvikPlainText::toolTip(AudioMenuBarLabel::helpText(c.product)));
    EXPECT_EQ(AudioMenuBarLabel::helpText(c.product),
              c.product == Product::murmur ? QStringLiteral("Tarvik Murmur") : QStringLiteral("Tarvik Parla"));
    EXPECT_EQ(label.pixmap().size(), QSize(c.width, 18));
  }
}

TEST(AudioMenuBarLabelTest, ColoursStayAsDrawnInEveryAppearanceAndIconMode) {
  const QImage light = AudioMenuBarLabel::draw(Product::parla, true, false).toImage();
  AppTheme::setEffectiveAppearance(AppTheme::Appearance::dark);
  const QImage dark = AudioMenuBarLabel::draw(Product::parla, true, false).toImage();
  // The appearance is shared by the whole process, so it goes back to light before anything else
  // is drawn.
  AppTheme::setEffectiveAppearance(AppTheme::Appearance::light);
  EXPECT_EQ(light, dark);

  const QIcon icon = AudioMenuBarLabel::image(Product::parla, true, false);
  const QImage normal = icon.pixmap(QSize(19, 18), QIcon::Normal).toImage();
  // QIcon may let the style tint a pixmap for modes it was given none for, which would change the
  // blue of a selected item.
  for (const QIcon::Mode mode : {QIcon::Active, QIcon::Selected}) {
    EXPECT_EQ(icon.pixmap(QSize(19, 18), mode).toImage(), normal);
  }
  const QPixmap sharp = AudioMenuBarLabel::draw(Product::parla, true, false, 2.0);
  // QPixmap::size() counts device pixels: 19 x 18 at ratio 2.0 gives 38 x 36.
  EXPECT_EQ(sharp.size(), QSize(38, 36));
  EXPECT_EQ(sharp.devicePixelRatio(), 2.0);
}

}  // namespace

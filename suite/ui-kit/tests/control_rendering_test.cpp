// What the kit's controls look like, read from their rendered pixels in both
// appearances: the faults here are ones no property shows (a chosen segment
// a shade off the others, a symbol that fades into its disabled button, a
// chevron too faint to find).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <memory>

#include "tarvik_ui/app_theme.h"
#include "tarvik_ui/buttons.h"
#include "tarvik_ui/disclosure_group.h"
#include "tarvik_ui/segmented_control.h"
#include "tarvik_ui/text_style.h"

namespace {

using AppTheme::Appearance;

double distance(const QColor& a, const QColor& b) {
  const double r = a.red() - b.red(), g = a.green() - b.green(), bl = a.blue() - b.blue();
  return std::sqrt(r * r + g * g + bl * bl);
}

// How far the pixels of `area` stray from `from` at most.
double strongestInk(const QImage& image, const QRect& area, const QColor& from) {
  double most = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) most = std::max(most, distance(image.pixelColor(x, y), from));
  }
  return most;
}

// Pixels of `area` within `tolerance` of `ink`.
int pixelsNear(const QImage& image, const QRect& area, const QColor& ink, double tolerance) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) n += distance(image.pixelColor(x, y), ink) <= tolerance;
  }
  return n;
}

QImage rendered(QWidget& widget) {
  widget.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
  return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Each case runs in one appearance: the theme's colours and the
// application palette, as the appearance switch sets them.
class ControlRendering : public ::testing::TestWithParam<Appearance> {
 protected:
  void SetUp() override { use(GetParam()); }
  void TearDown() override { use(Appearance::light); }
  static void use(Appearance appearance) {
    AppTheme::setEffectiveAppearance(appearance);
    QApplication::setPalette(AppTheme::palette(appearance));
  }
  QPalette palette() const { return AppTheme::palette(GetParam()); }
};

TEST_P(ControlRendering, ChosenSegmentIsFilledWithTheControlAccentAndItsTextReads) {
  TarvikSegmentedControl control("Workspace");
  for (const char* text : {"Flow", "Data", "History"}) control.addSegment(text);
  control.setSegmentWidth(72);
  control.setFixedWidth(216);
  for (int chosen : {0, 2}) {
    control.setCurrentIndex(chosen);
    const QImage image = rendered(control);
    const int other = chosen == 0 ? 1 : 0;
    // Beside the text, where only the segment's face shows.
    const auto face = [&](int index) {
      const QRect r = control.segment(index)->geometry();
      return image.pixelColor(r.left() + 5, r.center().y());
    };
    const QColor accent = AppTheme::controlAccent().resolved(GetParam());
    EXPECT_LE(distance(face(chosen), accent), 12.0) << "segment " << chosen << " " << face(chosen).name().toStdString();
    EXPECT_GE(distance(face(chosen), face(other)), 80.0)
        << face(chosen).name().toStdString() << " against " << face(other).name().toStdString();
    // Its label is drawn in the highlighted text colour on the accent.
    const QRect inside = control.segment(chosen)->geometry().adjusted(6, 4, -6, -4);
    EXPECT_GE(pixelsNear(image, inside, palette().color(QPalette::HighlightedText), 60.0), 10);
    EXPECT_GE(pixelsNear(image, control.segment(other)->geometry().adjusted(6, 4, -6, -4),
                         palette().color(QPalette::ButtonText), 60.0),
              10);
  }
}

struct SymbolCase {
  const char* name;
  bool prominent;
  bool enabled;
};

TEST_P(ControlRendering, ButtonSymbolsDrawInTheButtonsTextColourAlsoWhenDisabled) {
  const SymbolCase cases[] = {
      {"bordered enabled", false, true},
      {"bordered disabled", false, false},
      {"prominent enabled", true, true},
      {"prominent disabled", true, false},
  };
  for (const SymbolCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<QPushButton> button(c.prominent ? TarvikButtons::prominent(QString())
                                                    : TarvikButtons::bordered(QString()));
    TarvikButtons::setSymbol(button.get(), "play.fill");
    button->setFixedSize(44, 30);
    button->setEnabled(c.enabled);
    const QImage image = rendered(*button);
    const QColor ink = c.enabled ? button->palette().color(QPalette::Active, QPalette::ButtonText)
                                 : palette().color(QPalette::Disabled, QPalette::ButtonText);
    const QSize icon = button->iconSize();
    const QRect area(QPoint((44 - icon.width()) / 2, (30 - icon.height()) / 2), icon);
    // A filled triangle: a solid core in the ink, not a faded ghost of it.
    EXPECT_GE(pixelsNear(image, area, ink, 40.0), icon.width() * icon.height() / 8)
        << "ink " << ink.name().toStdString() << " centre " << image.pixelColor(22, 15).name().toStdString();
  }
}

TEST_P(ControlRendering, ButtonSymbolFollowsAnAppearanceSwitch) {
  // Shown in the other appearance, then switched to this one.
  use(GetParam() == Appearance::light ? Appearance::dark : Appearance::light);
  std::unique_ptr<QPushButton> button(TarvikButtons::bordered(QString()));
  TarvikButtons::setSymbol(button.get(), "play.fill");
  button->setFixedSize(44, 30);
  (void)rendered(*button);
  use(GetParam());
  QCoreApplication::sendPostedEvents();
  const QImage image = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  const QSize icon = button->iconSize();
  const QRect area(QPoint((44 - icon.width()) / 2, (30 - icon.height()) / 2), icon);
  EXPECT_GE(pixelsNear(image, area, palette().color(QPalette::ButtonText), 40.0), icon.width() * icon.height() / 8)
      << button->palette().color(QPalette::ButtonText).name().toStdString() << " centre "
      << image.pixelColor(22, 15).name().toStdString();
}

TEST_P(ControlRendering, ToneSymbolFollowsAnAppearanceSwitch) {
  use(GetParam() == Appearance::light ? Appearance::dark : Appearance::light);
  std::unique_ptr<QToolButton> button(new QToolButton);
  TarvikButtons::setSymbol(button.get(), "xmark", TarvikTextStyle::Tone::secondary);
  (void)rendered(*button);
  use(GetParam());
  QCoreApplication::sendPostedEvents();
  // The icon's solid ink is the tone of this appearance's text.
  const QImage image = button->icon().pixmap(QSize(24, 24)).toImage().convertToFormat(QImage::Format_ARGB32);
  QColor ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y).alpha() > ink.alpha() || !ink.isValid()) ink = image.pixelColor(x, y);
    }
  }
  const QColor tone = TarvikTextStyle::foreground(TarvikTextStyle::Tone::secondary);
  EXPECT_LE(distance(ink, tone), 6.0) << ink.name().toStdString() << " against " << tone.name().toStdString();
}

TEST_P(ControlRendering, DisclosureChevronIsAsStrongAsTheHeaderText) {
  for (bool withContent : {false, true}) {
    for (bool expanded : {false, true}) {
      SCOPED_TRACE(std::string(withContent ? "content, " : "empty, ") + (expanded ? "expanded" : "collapsed"));
      TarvikDisclosureGroup group("Advanced");
      if (withContent) group.setContent(new QWidget);
      group.setExpanded(expanded);
      group.resize(240, group.sizeHint().height());
      const QImage image = rendered(group);
      const QRect header = group.header()->geometry();
      const QColor ground = image.pixelColor(header.right() - 2, header.center().y());
      const QColor text = palette().color(QPalette::ButtonText);
      // The chevron is the icon at the header's start, before the title.
      const QRect chevron(header.left(), header.top(), group.header()->iconSize().height() + 8, header.height());
      EXPECT_GE(strongestInk(image, chevron, ground), 0.8 * distance(text, ground));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Appearances, ControlRendering, ::testing::Values(Appearance::light, Appearance::dark),
                         [](const ::testing::TestParamInfo<Appearance>& param) {
                           return param.param == Appearance::dark ? "dark" : "light";
                         });

}  // namespace

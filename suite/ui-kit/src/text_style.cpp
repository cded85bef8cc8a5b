/*
 * Gives widgets a font by text style and a text colour by tone, both derived from the
 * application's current font and palette. Fonts are set once by apply(), while a tone is kept:
 * setTone() stores it as a property on the widget and installs an event filter that sets the
 * colours again when the palette changes.
 */
#include "tarvik_ui/text_style.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include "tarvik_ui/plain_text.h"

namespace TarvikTextStyle {
namespace {

// Sizes for an application font of 13 points; font() scales them to the real one.
qreal referencePoints(Style style) {
  switch (style) {
    case Style::title: return 22;
    case Style::title2: return 17;
    case Style::title3: return 15;
    case Style::headline: return 13;
    case Style::body: return 13;
    case Style::callout: return 12;
    case Style::caption: return 10;
  }
  return 13;
}

qreal opacity(Tone tone) {
  switch (tone) {
    case Tone::primary: return 0.85;
    case Tone::secondary: return 0.50;
    case Tone::tertiary: return 0.26;
  }
  return 0.85;
}

// Holds the tone as an int, and its presence also tells setTone() that the widget already has a
// ToneKeeper.
constexpr char kToneProperty[] = "tarvikTone";

void applyTone(QWidget* widget) {
  // Starts from the application's colour and not the widget's own, so repeated calls do not stack
  // one opacity on another. Disabled text gets half the alpha: primary goes from 0.85 to about
  // 0.43.
  const QColor color = foreground(static_cast<Tone>(widget->property(kToneProperty).toInt()));
  QColor disabled = color;
  disabled.setAlphaF(disabled.alphaF() * 0.5f);
  QPalette palette = widget->palette();
  // Equal already: also ends the palette change this call starts.
  if (palette.color(QPalette::Active, QPalette::WindowText) == color &&
      palette.color(QPalette::Disabled, QPalette::WindowText) == disabled)
    return;
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::WindowText, color);
    palette.setColor(group, QPalette::Text, color);
    palette.setColor(group, QPalette::ButtonText, color);
  }
  palette.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
  palette.setColor(QPalette::Disabled, QPalette::Text, disabled);
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
  widget->setPalette(palette);
}

// A palette set once would keep the text colour of the appearance the widget
// was made in; the application palette is replaced on an appearance change,
// so the tone is set again on every palette change.
class ToneKeeper : public QObject {
 public:
  // The widget is the parent, so the filter is deleted with it and widget_ does not outlive its
  // target.
  explicit ToneKeeper(QWidget* widget) : QObject(widget), widget_(widget) { widget->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ &&
        (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange))
      applyTone(widget_);
    // The event is passed on, so the widget still handles the palette change itself.
    return false;
  }

 private:
  QWidget* widget_;
};

}  // namespace

QFont font(Style style) {
  QFont f = QApplication::font();
  // A font sized in pixels reports a point size of -1, and 13 stands in for it. With a 10 point
  // application font, title becomes 22 * 10 / 13, about 16.9 points.
  const qreal base = f.pointSizeF() > 0 ? f.pointSizeF() : 13.0;
  f.setPointSizeF(referencePoints(style) * base / 13.0);
  if (style == Style::headline) f.setWeight(QFont::Bold);
  return f;
}

QFont font(Style style, QFont::Weight weight) {
  QFont f = font(style);
  // Replaces the bold that headline would otherwise bring.
  f.setWeight(weight);
  return f;
}

QColor foreground(Tone tone) {
  QColor c = QApplication::palette().color(QPalette::Active, QPalette::WindowText);
  c.setAlphaF(static_cast<float>(opacity(tone)));
  return c;
}

void apply(QWidget* widget, Style style, QFont::Weight weight) {
  if (widget) widget->setFont(font(style, weight));
}

void apply(QWidget* widget, Style style) {
  if (widget) widget->setFont(font(style));
}

void setTone(QWidget* widget, Tone tone) {
  if (!widget) return;
  // Must be read before the property is set, or every widget would seem to have a keeper already.
  // A second call then changes the tone without adding another filter.
  const bool kept = widget->property(kToneProperty).isValid();
  widget->setProperty(kToneProperty, static_cast<int>(tone));
  if (!kept) new ToneKeeper(widget);
  applyTone(widget);
}

QLabel* label(const QString& text, Style style, Tone tone, QFont::Weight weight) {
  QLabel* made = TarvikPlainText::label(text);
  apply(made, style, weight);
  setTone(made, tone);
  return made;
}

// Read at the time of the call; a caller that stores the colour must ask again after an appearance
// change.
QColor controlBackground() { return QApplication::palette().color(QPalette::Active, QPalette::Base); }

}  // namespace TarvikTextStyle

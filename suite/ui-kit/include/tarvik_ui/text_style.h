#pragma once

#include <QColor>
#include <QFont>

class QLabel;
class QWidget;

// The suite's text styles and foreground tones. Sizes are the points of the
// 13-point reference design, scaled by the application font's size / 13, so
// a user's larger desktop font enlarges every style alike.
namespace TarvikTextStyle {

// title 22, title2 17, title3 15, headline 13 bold, body 13, callout 12,
// caption 10.
enum class Style { title, title2, title3, headline, body, callout, caption };

// Primary, secondary and tertiary text: the palette's text colour at about
// 85, 50 and 26 % opacity.
enum class Tone { primary, secondary, tertiary };

// The application font resized for `style` (and made bold for headline).
QFont font(Style style);
// The same with an explicit weight (e.g. semibold titles).
QFont font(Style style, QFont::Weight weight);

// The application palette's window text colour at the tone's opacity.
QColor foreground(Tone tone);

// Sets `widget`'s font to the style, and keeps its text colours on the tone
// of the current application palette, also after the appearance changes.
void apply(QWidget* widget, Style style, QFont::Weight weight);
void apply(QWidget* widget, Style style);
void setTone(QWidget* widget, Tone tone);

// A new plain-text label showing `text` in the style and tone.
QLabel* label(const QString& text, Style style, Tone tone, QFont::Weight weight = QFont::Normal);

// The control background colour: the application palette's Base.
QColor controlBackground();

}  // namespace TarvikTextStyle

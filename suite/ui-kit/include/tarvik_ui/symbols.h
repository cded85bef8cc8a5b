#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QLabel;

// The suite's symbols: each name ("plus", "info.circle", "tablecells", ...)
// is drawn from a monochrome SVG of our own in the kit's resources, else from
// the freedesktop icon theme name the table gives, else from a drawn
// placeholder, so no button is ever blank. Whatever the source, only its
// shape counts: it is used as a mask and filled with the caller's colour.
// Main thread only (pixmaps); results are cached per name, size and colour.
namespace TarvikSymbols {

enum class Source { resource, theme, fallback };

// Every name of the table, in its fixed order.
const QStringList& names();
bool isKnown(const QString& name);

// The freedesktop icon name the table gives for `name` ("list-add-symbolic"),
// empty for an unknown name.
QString themeIconName(const QString& name);

// Where the symbol's shape comes from now: our own SVG, the icon theme, or
// the placeholder (an unknown name, or a theme that lacks the icon).
Source source(const QString& name);

// The symbol filled with `color`, `size` device-independent pixels square,
// drawn for `devicePixelRatio`. Never null and never fully transparent.
QPixmap pixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio = 1.0);

// An icon that draws the symbol at whatever size Qt asks for, filled with
// `color`; the disabled mode is filled with `disabledColor`, else with the
// application palette's disabled button text at the time it is drawn. Make
// it again when `color` should follow an appearance change.
QIcon icon(const QString& name, const QColor& color, const QColor& disabledColor = {});

// How a label's symbol is tinted: the theme's accent, or a text tone.
enum class LabelTint { accent, primary, secondary, tertiary };

// Shows symbol `name` in `label`, `size` pixels square (the label's font
// height when 0), tinted as `tint`, and draws it again whenever the
// appearance changes. The label's "symbol" property names it. Calling it
// again changes the symbol; the label's own size is the caller's.
void setLabel(QLabel* label, const QString& name, int size, LabelTint tint);
// A new label exactly `size` pixels square showing the symbol as above.
QLabel* label(const QString& name, int size, LabelTint tint);

// Lets the icon theme be found where the platform sets no theme (offscreen,
// bare window managers): adds the XDG data folders' "icons" to the search
// path and names Adwaita as the fallback theme. The user's own theme stays
// first. Called by the functions above; calling it again does nothing.
void prepareIconTheme();

}  // namespace TarvikSymbols

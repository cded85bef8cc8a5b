/*
 * Sets a widget's tooltip, accessible name and accessible description, skipping null widgets; only
 * the tooltip is escaped, since Qt guesses rich text there.
 */
#include "tarvik_ui/accessibility.h"

#include <QWidget>

#include "tarvik_ui/plain_text.h"

namespace TarvikAccessibility {

void setHelp(QWidget* widget, const QString& text) {
  if (widget) widget->setToolTip(TarvikPlainText::toolTip(text));
}

void setLabel(QWidget* widget, const QString& text) {
  if (widget) widget->setAccessibleName(text);
}

void setHint(QWidget* widget, const QString& text) {
  if (widget) widget->setAccessibleDescription(text);
}

}  // namespace TarvikAccessibility

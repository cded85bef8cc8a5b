#pragma once

#include <QString>

class QWidget;

// The three texts a control carries besides its own: help (the tooltip),
// the accessibility label (accessible name) and the hint (accessible
// description). Texts are shown literally; help goes through
// TarvikPlainText::toolTip.
namespace TarvikAccessibility {

void setHelp(QWidget* widget, const QString& text);
void setLabel(QWidget* widget, const QString& text);
void setHint(QWidget* widget, const QString& text);

}  // namespace TarvikAccessibility

#pragma once

#include <QString>

class QWidget;

// The info button (SorvoInfoButton) of the inspector's header and the rule
// fields, with `title` and `text`, its pop-over closed. The text can change
// afterwards: a rule's summary follows the rule.
QWidget* sorvoInfoButton(const QString& title, const QString& text, QWidget* parent);
void sorvoSetInfoText(QWidget* button, const QString& text);

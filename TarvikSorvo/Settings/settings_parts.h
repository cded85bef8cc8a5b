#pragma once

#include <QString>

class QLabel;
class QWidget;

// Small pieces the settings tabs share.
namespace SorvoSettingsParts {

// A form row's label, shown as plain text.
QLabel* formLabel(const QString& text, QWidget* parent);

// A symbol followed by a plain-text label; `text` receives the label (named
// `objectName`) so its words can change later.
QWidget* symbolLabel(const QString& symbol, const QString& objectName, QLabel** text, QWidget* parent);

// The caption look: smaller text in the secondary colour, on `widget` and
// everything inside it.
void caption(QWidget* widget);

// The information button of a section: `title` and `text` in its popover.
QWidget* infoButton(const QString& title, const QString& text, const QString& objectName, QWidget* parent);

}  // namespace SorvoSettingsParts

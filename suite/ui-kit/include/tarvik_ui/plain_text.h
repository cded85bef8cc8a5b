#pragma once

#include <QString>

class QLabel;
class QWidget;

// Every text that is not ours (names, paths, cell values, replies, errors)
// and every literal that holds "&" reaches a widget through one of these,
// chosen by the widget kind, so Qt never reads markup or a mnemonic in it.
namespace TarvikPlainText {

// Group box titles, tab texts, push buttons, tool buttons, check boxes and
// radio buttons: Qt reads a lone "&" as a mnemonic marker ("Storage &
// schedules" would show as "Storage _schedules"), so every "&" is doubled.
QString mnemonicFree(const QString& text);

// Menu and action texts: "&" doubled as above, and tabs become spaces,
// since a tab in an action text starts the shortcut column.
QString menuText(const QString& text);

// Tooltips: Qt guesses rich text from the content, so the text is escaped
// and handed over as rich text that shows exactly these characters, line
// breaks kept. An empty text stays empty (no tooltip).
QString toolTip(const QString& text);

// Labels: plain-text format, then the text.
void setLabelText(QLabel* label, const QString& text);

// A new plain-text label holding `text`.
QLabel* label(const QString& text, QWidget* parent = nullptr);

}  // namespace TarvikPlainText

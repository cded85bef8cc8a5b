/*
 * Builds small widgets for settings pages: plain-text labels, a symbol with a label beside it, the
 * caption look and an information button. Each builder passes the given parent to the widget it
 * makes, which ties the widget's lifetime to that parent when there is one. Nothing is stored
 * between calls.
 */
#include "Settings/settings_parts.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

#include "Guide/sorvo_info_button.h"
#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/symbols.h"
#include "tarvik_ui/text_style.h"
#include "tarvik_ui/window_chrome.h"

namespace SorvoSettingsParts {

QLabel* formLabel(const QString& text, QWidget* parent) { return TarvikPlainText::label(text, parent); }

QWidget* symbolLabel(const QString& symbol, const QString& objectName, QLabel** text, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  auto* icon = new QLabel(row);
  // The icon is as tall as a text line, so it follows the font in use when the row is built.
  const int size = row->fontMetrics().height();
  icon->setPixmap(TarvikSymbols::pixmap(symbol, size, TarvikTextStyle::foreground(TarvikTextStyle::Tone::secondary),
                                        row->devicePixelRatioF()));
  layout->addWidget(icon);
  QLabel* label = TarvikPlainText::label(QString(), row);
  label->setObjectName(objectName);
  layout->addWidget(label);
  layout->addStretch(1);
  *text = label;
  return row;
}

void caption(QWidget* widget) {
  QFont font = widget->font();
  font.setPointSizeF(font.pointSizeF() * 0.85);
  widget->setFont(font);
  widget->setForegroundRole(QPalette::PlaceholderText);
  // Child widgets don't inherit a foreground role as they do a font, so each descendant is given
  // it separately.
  for (QWidget* child : widget->findChildren<QWidget*>()) child->setForegroundRole(QPalette::PlaceholderText);
}

QWidget* infoButton(const QString& title, const QString& text, const QString& objectName, QWidget* parent) {
  auto* button = new SorvoInfoButton(title, text, parent);
  button->setObjectName(objectName);
  tarvikControlFocus(button);
  return button;
}

}  // namespace SorvoSettingsParts

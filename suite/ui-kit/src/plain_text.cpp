#include "tarvik_ui/plain_text.h"

#include <QLabel>
#include <QTextDocument>

namespace TarvikPlainText {

QString mnemonicFree(const QString& text) {
  QString out = text;
  out.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return out;
}

QString menuText(const QString& text) {
  QString out = mnemonicFree(text);
  out.replace(QLatin1Char('\t'), QLatin1Char(' '));
  return out;
}

QString toolTip(const QString& text) {
  if (text.isEmpty()) return text;
  // convertFromPlainText escapes and wraps in <p>, so Qt always takes the
  // result as rich text and shows the escaped characters as they were.
  return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

void setLabelText(QLabel* label, const QString& text) {
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
}

QLabel* label(const QString& text, QWidget* parent) {
  auto* made = new QLabel(parent);
  setLabelText(made, text);
  return made;
}

}  // namespace TarvikPlainText

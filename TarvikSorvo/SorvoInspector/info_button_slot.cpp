/*
 * Hands the info button out as a plain QWidget and refills its label through a checked cast, so
 * callers need not know its class.
 */
#include "SorvoInspector/info_button_slot.h"

#include <QLabel>

#include "Guide/sorvo_info_button.h"
#include "tarvik_ui/plain_text.h"

QWidget* sorvoInfoButton(const QString& title, const QString& text, QWidget* parent) {
  auto* button = new SorvoInfoButton(title, text, parent);
  button->setObjectName(QStringLiteral("infoButton"));
  return button;
}

void sorvoSetInfoText(QWidget* button, const QString& text) {
  auto* info = qobject_cast<SorvoInfoButton*>(button);
  // A null pointer or another kind of widget is ignored, and so is unchanged text.
  if (!info || info->textLabel()->text() == text) return;
  TarvikPlainText::setLabelText(info->textLabel(), text);
}

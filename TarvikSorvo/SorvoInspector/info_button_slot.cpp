#include "SorvoInspector/info_button_slot.h"

#include <QToolButton>

#include "tarvik_ui/accessibility.h"
#include "tarvik_ui/symbols.h"
#include "tarvik_ui/text_style.h"

QWidget* sorvoInfoButton(const QString& title, const QString& text, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QStringLiteral("infoButton"));
  button->setAutoRaise(true);
  button->setIcon(TarvikSymbols::icon(QStringLiteral("info.circle"),
                                      TarvikTextStyle::foreground(TarvikTextStyle::Tone::secondary)));
  TarvikAccessibility::setLabel(button, title);
  sorvoSetInfoText(button, text);
  return button;
}

void sorvoSetInfoText(QWidget* button, const QString& text) { TarvikAccessibility::setHelp(button, text); }

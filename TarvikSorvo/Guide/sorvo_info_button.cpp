#include "Guide/sorvo_info_button.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "tarvik_ui/accessibility.h"
#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/popover.h"
#include "tarvik_ui/symbols.h"
#include "tarvik_ui/text_style.h"

SorvoInfoButton::SorvoInfoButton(const QString& title, const QString& text, QWidget* parent)
    : QToolButton(parent),
      popover_(new TarvikPopover(this, 300)),
      title_(TarvikPlainText::label(title)),
      text_(TarvikPlainText::label(text)) {
  setAutoRaise(true);
  setCursor(Qt::PointingHandCursor);
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  TarvikAccessibility::setHelp(this, title);
  TarvikAccessibility::setLabel(this, QStringLiteral("About ") + title);

  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("infoPopoverContent"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(10);
  TarvikTextStyle::apply(title_, TarvikTextStyle::Style::headline);
  title_->setWordWrap(true);
  title_->setObjectName(QStringLiteral("infoTitle"));
  TarvikTextStyle::apply(text_, TarvikTextStyle::Style::callout);
  TarvikTextStyle::setTone(text_, TarvikTextStyle::Tone::secondary);
  text_->setWordWrap(true);
  text_->setObjectName(QStringLiteral("infoText"));
  // The whole explanation can be selected and copied.
  for (QLabel* label : {title_, text_}) {
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // A label given more height than its lines keeps them at its top, so
    // the title and the text stay 10 apart.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(label);
  }
  // Whatever height the pop-over rounds up to goes below the text, never
  // between the title and the text.
  column->addStretch(1);
  popover_->setObjectName(QStringLiteral("infoPopover"));
  popover_->setContent(content);
  connect(this, &QToolButton::clicked, popover_, &TarvikPopover::toggle);
  render();
}

bool SorvoInfoButton::isShowing() const { return popover_->isOpen(); }

void SorvoInfoButton::changeEvent(QEvent* event) {
  QToolButton::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) render();
}

void SorvoInfoButton::render() {
  setIcon(TarvikSymbols::icon(QStringLiteral("info.circle"),
                              TarvikTextStyle::foreground(TarvikTextStyle::Tone::secondary)));
  const int side = std::max(14, fontMetrics().height());
  setIconSize(QSize(side, side));
}

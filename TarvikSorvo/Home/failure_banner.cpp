/*
 * Shows the model's failure text as a tinted strip and keeps no copy of the state itself. The
 * dismiss button only empties the text in the model; the strip changes when failureChanged brings
 * control back to render. The tint is read at each paint, whereas the symbol is a stored pixmap
 * that has to be redrawn when the palette changes.
 */
#include "failure_banner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "sorvo_model.h"
#include "tarvik_ui/accessibility.h"
#include "tarvik_ui/app_theme.h"
#include "tarvik_ui/buttons.h"
#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/symbols.h"
#include "tarvik_ui/text_style.h"

SorvoFailureBanner::SorvoFailureBanner(SorvoModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("failureBanner"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 14, 14, 14);
  row->setSpacing(10);
  row->setAlignment(Qt::AlignTop);
  // Created without a parent; adding it to a layout installed on this widget makes the banner its
  // owner.
  symbol_ = new QLabel;
  symbol_->setObjectName(QStringLiteral("failureSymbol"));
  row->addWidget(symbol_, 0, Qt::AlignTop);
  text_ = TarvikPlainText::label(QString());
  text_->setObjectName(QStringLiteral("failureText"));
  TarvikTextStyle::apply(text_, TarvikTextStyle::Style::callout);
  text_->setWordWrap(true);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // A long unbroken word (a path) is clipped instead of widening the window.
  text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(text_, 1, Qt::AlignTop);
  dismiss_ = TarvikButtons::plain(QString());
  dismiss_->setObjectName(QStringLiteral("dismissFailureButton"));
  TarvikButtons::setSymbol(dismiss_, QStringLiteral("xmark"));
  TarvikAccessibility::setHelp(dismiss_, QStringLiteral("Dismiss message"));
  TarvikAccessibility::setLabel(dismiss_, QStringLiteral("Dismiss message"));
  connect(dismiss_, &QPushButton::clicked, this, [this] { model_.setFailure(QString()); });
  row->addWidget(dismiss_, 0, Qt::AlignTop);
  // Has to follow the creation and styling of the label, whose font sets the symbol's size.
  drawSymbol();
  connect(&model_, &SorvoModel::failureChanged, this, &SorvoFailureBanner::render);
  // The signal reports only later changes, so the current failure is fetched once here.
  render();
}

void SorvoFailureBanner::render() {
  const QString failure = model_.failure();
  text_->setText(failure);
  // Hiding explicitly also keeps an empty banner hidden when its parent is shown.
  setVisible(!failure.isEmpty());
}

void SorvoFailureBanner::drawSymbol() {
  const int size = QFontMetrics(text_->font()).height();
  symbol_->setFixedSize(size, size);
  symbol_->setPixmap(TarvikSymbols::pixmap(QStringLiteral("exclamationmark.triangle.fill"), size,
                                           AppTheme::warning().current(), devicePixelRatioF()));
}

void SorvoFailureBanner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QColor tint = AppTheme::warning().current();
  tint.setAlphaF(0.1f);
  painter.fillRect(rect(), tint);
}

void SorvoFailureBanner::changeEvent(QEvent* event) {
  // The warning colour is baked into the pixmap, so a new palette needs a new one.
  if (event->type() == QEvent::PaletteChange) drawSymbol();
  QWidget::changeEvent(event);
}

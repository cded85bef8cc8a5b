/*
 * Shows a titled header button that opens and closes one content widget below it. A click flips
 * the expanded flag through setExpanded, and render then redraws the header icon and shows or
 * hides the content from that flag. The header also carries its state and title as dynamic
 * properties, where the accessibility interface reads them, so render has to run before the
 * accessibility event is sent.
 */
#include "tarvik_ui/disclosure_group.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/symbols.h"

namespace {

constexpr char kHeaderName[] = "disclosureHeader";

// The header is a button whose accessible state tells expanded or
// collapsed, as a tree's disclosure triangle does.
class DisclosureHeaderAccessible : public QAccessibleWidget {
 public:
  explicit DisclosureHeaderAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Button) {}
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    const bool expanded = widget()->property("tarvikExpanded").toBool();
    s.expanded = expanded;
    s.collapsed = !expanded;
    return s;
  }
  // An explicit accessible name wins; otherwise the title property is read rather than the
  // button's text, which setTitle has passed through mnemonicFree.
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      const QString name = widget()->accessibleName();
      return name.isEmpty() ? widget()->property("tarvikTitle").toString() : name;
    }
    return QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& action) override {
    if (action == pressAction()) static_cast<QToolButton*>(widget())->click();
  }
};

// Qt offers objects of every kind to an installed factory, so the object name and the property
// together pick out these headers; nullptr leaves the object to other factories.
QAccessibleInterface* disclosureFactory(const QString&, QObject* object) {
  if (object && object->isWidgetType() && object->objectName() == QLatin1String(kHeaderName) &&
      object->property("tarvikExpanded").isValid()) {
    return new DisclosureHeaderAccessible(static_cast<QWidget*>(object));
  }
  return nullptr;
}

}  // namespace

TarvikDisclosureGroup::TarvikDisclosureGroup(const QString& title, QWidget* parent)
    : QWidget(parent), header_(new QToolButton(this)) {
  // The factory is global to the process, so the static initializer installs it once, with the
  // first group made.
  static const bool installed = [] {
    QAccessible::installFactory(disclosureFactory);
    return true;
  }();
  (void)installed;
  header_->setObjectName(QLatin1String(kHeaderName));
  header_->setAutoRaise(true);
  header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Set at once, because the factory accepts a header only when this property exists.
  header_->setProperty("tarvikExpanded", false);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(header_);
  connect(header_, &QToolButton::clicked, this, [this] { setExpanded(!expanded_); });
  setTitle(title);
  // The chevron is the header's icon: a group that is never opened and
  // gets no content or symbol must still show it.
  render();
}

void TarvikDisclosureGroup::setTitle(const QString& title) {
  header_->setProperty("tarvikTitle", title);
  header_->setText(TarvikPlainText::mnemonicFree(title));
}

void TarvikDisclosureGroup::setSymbol(const QString& symbol) {
  symbol_ = symbol;
  render();
}

void TarvikDisclosureGroup::setContent(QWidget* content) {
  // The group owns its content: a replaced widget is deleted later, through the event loop. Null
  // leaves the group without content.
  if (content_) content_->deleteLater();
  content_ = content;
  if (content) {
    content->setParent(this);
    layout()->addWidget(content);
  }
  render();
}

void TarvikDisclosureGroup::setExpanded(bool expanded) {
  if (expanded == expanded_) return;
  expanded_ = expanded;
  render();
  QAccessible::State changed;
  // In a state change event the set bits name the states that changed, not their new values. Both
  // flip together, and the new values come from state().
  changed.expanded = true;
  changed.collapsed = true;
  QAccessibleStateChangeEvent event(header_, changed);
  QAccessible::updateAccessibility(&event);
  emit expandedChanged(expanded_);
}

void TarvikDisclosureGroup::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) render();
}

void TarvikDisclosureGroup::render() {
  header_->setProperty("tarvikExpanded", expanded_);
  // The chevron is the group's only control cue: it takes the header's
  // own text colour (a secondary tone of a thin stroke all but vanished).
  const QColor ink = palette().color(QPalette::Active, QPalette::ButtonText);
  // The chevron points down when open and right when closed.
  const int side = header_->fontMetrics().height();
  // With a font height of 18 the icon is 18 by 18 without a symbol and 40 by 18 with one (two
  // squares and the gap); a device pixel ratio of 2 doubles the pixmap to 80 by 36.
  const int gap = symbol_.isEmpty() ? 0 : 4;
  QPixmap pm(QSize(side * (symbol_.isEmpty() ? 1 : 2) + gap, side) * devicePixelRatioF());
  pm.setDevicePixelRatio(devicePixelRatioF());
  pm.fill(Qt::transparent);
  {
    QPainter p(&pm);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap chevron = TarvikSymbols::pixmap(QStringLiteral("chevron.down"), side, ink, devicePixelRatioF());
    p.save();
    // With the origin at the centre of the square the chevron turns in place; restore() then puts
    // the origin back for the symbol.
    p.translate(side / 2.0, side / 2.0);
    if (!expanded_) p.rotate(-90);
    p.drawPixmap(QRectF(-side / 2.0, -side / 2.0, side, side), chevron, QRectF(chevron.rect()));
    p.restore();
    if (!symbol_.isEmpty()) {
      const QColor symbolInk = palette().color(QPalette::ButtonText);
      p.drawPixmap(QRect(side + gap, 0, side, side),
                   TarvikSymbols::pixmap(symbol_, side, symbolInk, devicePixelRatioF()));
    }
  }
  header_->setIcon(QIcon(pm));
  header_->setIconSize(pm.size() / devicePixelRatioF());
  if (content_) content_->setVisible(expanded_);
}

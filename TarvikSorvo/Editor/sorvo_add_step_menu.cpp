/*
 * Draws a round plus button and fills its popup menu with one entry per operation, each of which
 * passes its operation to the callback given at construction. The menu's icons are made in a fixed
 * colour, so the whole menu is built again when the palette changes; the button itself reads its
 * colours on each paint.
 */
#include "Editor/sorvo_add_step_menu.h"

#include <QEvent>
#include <QMenu>
#include <QPainter>

#include "Editor/sorvo_labels.h"
#include "tarvik_ui/accessibility.h"
#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/symbols.h"
#include "tarvik_ui/text_style.h"

SorvoAddStepMenu::SorvoAddStepMenu(std::function<void(SorvoOperation)> add, QWidget* parent)
    : QToolButton(parent), add_(std::move(add)) {
  setFixedSize(26, 26);
  setPopupMode(QToolButton::InstantPopup);
  setCursor(Qt::PointingHandCursor);
  TarvikAccessibility::setHelp(this, QStringLiteral("Add a step"));
  TarvikAccessibility::setLabel(this, QStringLiteral("Add a step"));
  // buildMenu fills menu(), so the menu has to be set first. setMenu does not take ownership; the
  // parent given here does.
  setMenu(new QMenu(this));
  buildMenu();
}

void SorvoAddStepMenu::buildMenu() {
  QMenu* m = menu();
  // Clearing deletes the old actions together with their connections, so a rebuild leaves no
  // duplicate entries.
  m->clear();
  const QColor ink = TarvikTextStyle::foreground(TarvikTextStyle::Tone::primary);
  for (SorvoOperation op : SorvoRuleNames::allOperations) {
    QAction* action = m->addAction(TarvikSymbols::icon(SorvoLabels::symbol(op), ink),
                                   TarvikPlainText::menuText(SorvoLabels::title(op)));
    action->setObjectName(QStringLiteral("addStep_") + QString::fromUtf8(SorvoRuleNames::raw(op)));
    // The operation is captured by value because the loop variable is gone by the time an entry is
    // chosen.
    connect(action, &QAction::triggered, this, [this, op] {
      if (add_) add_(op);
    });
  }
}

void SorvoAddStepMenu::changeEvent(QEvent* event) {
  QToolButton::changeEvent(event);
  // The menu's symbols follow the appearance.
  if (event->type() == QEvent::PaletteChange && menu() && !menu()->isVisible()) buildMenu();
}

void SorvoAddStepMenu::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) p.setOpacity(0.45);
  // Half a point of inset keeps the 1-point outline, centred on the path, inside the widget: a
  // 25-point circle whose stroke ends at 0 and 26.
  const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setBrush(TarvikTextStyle::controlBackground());
  // Taken from the active group, so the ring looks the same in an inactive window; a disabled
  // button is dimmed by the opacity above.
  QColor ring = palette().color(QPalette::Active, QPalette::WindowText);
  ring.setAlphaF(underMouse() && isEnabled() ? 0.45f : 0.25f);
  p.setPen(QPen(ring, 1));
  p.drawEllipse(circle);
  if (hasFocus()) {
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    p.setBrush(Qt::NoBrush);
    // The focus ring is 2 points wide and so inset by 1, which puts its outer edge at the widget's
    // edge too.
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
  const int side = 11;  // the plus of a 12-point semibold glyph
  const QColor ink = TarvikTextStyle::foreground(TarvikTextStyle::Tone::primary);
  const QPixmap plus = TarvikSymbols::pixmap(QStringLiteral("plus"), side, ink, devicePixelRatioF());
  // The target is in logical points, (26 - 11) / 2 = 7.5 from each side, and the source is the
  // pixmap's full pixel size, so a high-density pixmap still fills 11 points.
  p.drawPixmap(QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side), plus, QRectF(plus.rect()));
}

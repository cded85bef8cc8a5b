/*
 * Shows a pipeline as a scrollable chain of cards and reports the user's edits through the
 * callbacks in actions_. Pipeline, selection, busy and size changes end in render(), which
 * rebuilds nodes_ and layout_ and then places the cards and plus menus as children of content_.
 * The content widget paints the arrows from the same layout_ and offset_, so arrows and cards line
 * up because one pass sets both. A selection is stored here before it is reported; insert, move
 * and remove are only reported, and show once setPipeline brings the result.
 */
#include "Editor/sorvo_flow_canvas.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

#include "Editor/sorvo_add_step_menu.h"
#include "Editor/sorvo_flow_card.h"
#include "tarvik_ui/app_theme.h"
#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/symbols.h"
#include "tarvik_ui/text_style.h"

// The scrolled surface: canvas colour, dots and arrows painted here, cards
// and plus menus as children. It also opens the cards' context menus, since
// a disabled card (while busy) gets no context-menu event of its own and
// Qt hands that event to this parent instead.
class SorvoFlowCanvasContent : public QWidget {
 public:
  explicit SorvoFlowCanvasContent(SorvoFlowCanvas* canvas) : QWidget(canvas), canvas_(canvas) {
    // Qt no longer clears the background for this widget, so paintEvent must fill the whole
    // exposed rectangle before it draws anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter p(this);
    p.fillRect(event->rect(), AppTheme::canvas().current());
    p.setRenderHint(QPainter::Antialiasing);
    const QColor primary = palette().color(QPalette::Active, QPalette::WindowText);
    auto at = [&](qreal alpha) {
      QColor c = primary;
      c.setAlphaF(static_cast<float>(alpha));
      return c;
    };

    // Dots every 24 points from 12, only where they can be seen.
    if (width() > 12 && height() > 12) {
      p.setPen(Qt::NoPen);
      p.setBrush(at(0.09));
      const QRect r = event->rect();
      // Start one dot before the exposed area, so a dot that straddles its edge is drawn whole.
      // For r.left() = 100 this gives 88 / 24 - 1 = 2, so the first dot is at x = 60.
      const int i0 = std::max(0, (r.left() - 12) / 24 - 1);
      const int j0 = std::max(0, (r.top() - 12) / 24 - 1);
      for (int j = j0;; ++j) {
        const double y = 12 + 24.0 * j;
        // The loops have no end condition of their own; these breaks stop them at the widget's
        // edge or just past the exposed area.
        if (y >= height() || y > r.bottom() + 2) break;
        for (int i = i0;; ++i) {
          const double x = 12 + 24.0 * i;
          if (x >= width() || x > r.right() + 2) break;
          p.drawEllipse(QRectF(x, y, 1.5, 1.5));
        }
      }
    }

    // From here on, painting is in layout coordinates. The dots above use content coordinates, so
    // they must be drawn before this shift.
    p.translate(canvas_->offset_);
    QPen line(at(0.22), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    line.setMiterLimit(10);
    const QColor headInk = TarvikTextStyle::foreground(TarvikTextStyle::Tone::secondary);
    for (const auto& link : canvas_->layout_.connections) {
      p.setPen(line);
      p.setBrush(Qt::NoBrush);
      p.drawPath(link.path());
      const QString head =
          link.pointsRight ? QStringLiteral("arrowtriangle.right.fill") : QStringLiteral("arrowtriangle.left.fill");
      const QPixmap pm = TarvikSymbols::pixmap(head, 8, headInk, devicePixelRatioF());
      // The head is an 8 x 8 box, 1 short of the link's end and centred on its height. For an end
      // at (100, 50) it spans x 91 to 99 when pointing right, 101 to 109 when pointing left.
      const QPointF corner = link.pointsRight ? QPointF(link.end.x() - 9, link.end.y() - 4)
                                              : QPointF(link.end.x() + 1, link.end.y() - 4);
      p.drawPixmap(QRectF(corner, QSizeF(8, 8)), pm, QRectF(pm.rect()));
    }
  }

  void contextMenuEvent(QContextMenuEvent* event) override {
    // childAt gives the deepest widget under the pointer, so climb to the direct child of this
    // surface, which is what a card is. Over bare canvas hit is null and the cast below gives null
    // too.
    QWidget* hit = childAt(event->pos());
    while (hit && hit->parentWidget() != this) hit = hit->parentWidget();
    auto* card = qobject_cast<SorvoFlowCard*>(hit);
    if (!card) {
      event->ignore();
      return;
    }
    QMenu* menu = canvas_->contextMenu(card->node().id, this);
    if (!menu) return;
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
  }

 private:
  SorvoFlowCanvas* canvas_;
};

SorvoFlowCanvas::SorvoFlowCanvas(SorvoFlowCanvasActions actions, QWidget* parent)
    : QScrollArea(parent),
      actions_(std::move(actions)),
      content_(new SorvoFlowCanvasContent(this)),
      pipe_(std::string(), SorvoSource{}, std::string()) {
  setObjectName(QStringLiteral("flowCanvas"));
  setFrameShape(QFrame::NoFrame);
  // renderOnce sizes the content itself; a resizable widget would be resized by the scroll area as
  // well.
  setWidgetResizable(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  content_->setObjectName(QStringLiteral("flowCanvasContent"));
  setWidget(content_);
  viewport()->setAutoFillBackground(true);
  // Renders the empty pipeline, so the origin and destination cards exist before the first
  // setPipeline.
  render();
}

void SorvoFlowCanvas::setPipeline(const SorvoPipeline& pipe) {
  // There is no equality check here, unlike in the two setters below: each call costs a full
  // render.
  pipe_ = pipe;
  render();
}

void SorvoFlowCanvas::setSelection(const std::optional<SorvoStage>& selection) {
  // Also ends the round trip when the select callback hands back the selection that writeSelection
  // has just stored.
  if (selection_ == selection) return;
  selection_ = selection;
  render();
}

void SorvoFlowCanvas::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  render();
}

void SorvoFlowCanvas::writeSelection(const std::optional<SorvoStage>& selection) {
  selection_ = selection;
  render();
  if (actions_.select) actions_.select(selection);
}

void SorvoFlowCanvas::cardClicked(const SorvoStage& id) {
  if (busy_) return;
  // A click on the selected card clears the selection. The checkable button has already flipped
  // its own checked state by now; the render in writeSelection sets it again from selection_.
  writeSelection(selection_ == id ? std::nullopt : std::optional<SorvoStage>(id));
}

QSizeF SorvoFlowCanvas::layoutViewport() const {
  const QSize full = maximumViewportSize();
  // Only the height gives way to a bar: a height of 600 with a visible horizontal bar 14 high
  // leaves 586 for the layout.
  const int bar = horizontalScrollBar()->isVisible() ? horizontalScrollBar()->sizeHint().height() : 0;
  return QSizeF(full.width(), std::max(0, full.height() - bar));
}

void SorvoFlowCanvas::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  render();
}

void SorvoFlowCanvas::changeEvent(QEvent* event) {
  QScrollArea::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) {
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Window, AppTheme::canvas().current());
    // The colour goes on the viewport, not on the canvas itself, so setting it does not bring a
    // new palette change back to this handler.
    viewport()->setPalette(p);
    content_->update();
  }
}

QMenu* SorvoFlowCanvas::contextMenu(const SorvoStage& id, QWidget* parent) {
  const auto found = std::find_if(nodes_.begin(), nodes_.end(), [&](const SorvoFlowNode& n) { return n.id == id; });
  if (found == nodes_.end()) return nullptr;
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("flowCardMenu"));
  const QColor ink = TarvikTextStyle::foreground(TarvikTextStyle::Tone::primary);
  QAction* edit = menu->addAction(TarvikSymbols::icon(QStringLiteral("slider.horizontal.3"), ink), QStringLiteral("Edit"));
  edit->setObjectName(QStringLiteral("editAction"));
  // Writes the selection directly instead of going through cardClicked, so Edit never deselects a
  // selected card and also works while busy.
  connect(edit, &QAction::triggered, this, [this, id] { writeSelection(id); });

  if (id.isRule()) {
    const auto& rules = pipe_.rules;
    const auto at = std::find_if(rules.begin(), rules.end(), [&](const SorvoRule& r) { return r.id == id.ruleID(); });
    if (at != rules.end()) {
      // The position in the chain decides which moves are offered: of three rules, the first can
      // only move later and the last only earlier. A single rule can do neither.
      const auto k = static_cast<std::size_t>(at - rules.begin());
      const SorvoUUID ruleID = id.ruleID();
      QAction* earlier =
          menu->addAction(TarvikSymbols::icon(QStringLiteral("arrow.left"), ink), QStringLiteral("Move earlier"));
      earlier->setObjectName(QStringLiteral("moveEarlierAction"));
      earlier->setEnabled(k > 0);
      // Captures the rule's ID and not its index, so the entry still means the same rule if the
      // pipeline changes while the menu is open.
      connect(earlier, &QAction::triggered, this, [this, ruleID] {
        if (actions_.move) actions_.move(ruleID, -1);
      });
      QAction* later =
          menu->addAction(TarvikSymbols::icon(QStringLiteral("arrow.right"), ink), QStringLiteral("Move later"));
      later->setObjectName(QStringLiteral("moveLaterAction"));
      later->setEnabled(k + 1 < rules.size());
      connect(later, &QAction::triggered, this, [this, ruleID] {
        if (actions_.move) actions_.move(ruleID, +1);
      });
      menu->addSeparator();
      QAction* remove = menu->addAction(TarvikSymbols::icon(QStringLiteral("trash"), AppTheme::warning().current()),
                                        QStringLiteral("Remove step"));
      remove->setObjectName(QStringLiteral("removeStepAction"));
      connect(remove, &QAction::triggered, this, [this, id] {
        if (actions_.remove) actions_.remove(id);
      });
    }
  } else if (id.kind() == SorvoStage::Kind::profile) {
    // The profile has no place in the rule order, so it gets no move entries. Origin and
    // destination match neither branch and keep only Edit.
    QAction* remove = menu->addAction(TarvikSymbols::icon(QStringLiteral("trash"), AppTheme::warning().current()),
                                      QStringLiteral("Remove overview"));
    remove->setObjectName(QStringLiteral("removeOverviewAction"));
    connect(remove, &QAction::triggered, this, [this] {
      if (actions_.remove) actions_.remove(SorvoStage::profile());
    });
  }
  return menu;
}

bool SorvoFlowCanvas::viewportEvent(QEvent* event) {
  // The vertical bar's coming and going resizes the viewport: the columns
  // stay (they come from the full width); only the content follows.
  if (event->type() == QEvent::Resize) render();
  return QScrollArea::viewportEvent(event);
}

void SorvoFlowCanvas::render() {
  // Resizing the content can show a scroll bar, which resizes the viewport
  // and asks for another render from inside this one; it runs after.
  if (rendering_) {
    renderAgain_ = true;
    return;
  }
  rendering_ = true;
  do {
    // Clear the flag before the pass: clearing it afterwards would lose a request made during it.
    // Several requests within one pass cost one further pass, and the loop ends after a pass that
    // caused none.
    renderAgain_ = false;
    renderOnce();
  } while (renderAgain_);
  rendering_ = false;
}

void SorvoFlowCanvas::renderOnce() {
  nodes_ = sorvoFlowNodes(pipe_);
  // Frames are matched to nodes by index below, so both must be rebuilt together.
  layout_ = SorvoCanvasLayout(static_cast<int>(nodes_.size()), layoutViewport());

  // The content is at least as wide as what is visible, with the layout
  // centred in it, so the canvas colour and dots fill the whole view.
  // When the layout fits the full width, the content takes the visible
  // width (a vertical bar narrows it by the bar) and the grid stays centred
  // in what is seen; the side margins of 32 are wider than any bar.
  const int visibleWidth = viewport()->width();
  // With a full width of 800 and a bar of 14, a layout 700 wide gets a content width of 786 and an
  // offset of 43. A layout 790 wide still counts as fitting and gets an offset of -2, taken from
  // its side margin.
  const int shownWidth = layout_.size.width() <= maximumViewportSize().width()
                             ? visibleWidth
                             : static_cast<int>(std::ceil(layout_.size.width()));
  offset_ = QPointF(std::floor((shownWidth - layout_.size.width()) / 2), 0);
  const int contentHeight = static_cast<int>(std::ceil(layout_.size.height()));
  content_->resize(shownWidth, std::max(contentHeight, viewport()->height()));

  QPalette viewportPalette = viewport()->palette();
  // Set the palette only when the colour differs, so that an ordinary render causes no palette
  // change.
  if (viewportPalette.color(QPalette::Window) != AppTheme::canvas().current()) {
    viewportPalette.setColor(QPalette::Window, AppTheme::canvas().current());
    viewport()->setPalette(viewportPalette);
  }

  // Cards, keyed by stage so a moved card keeps its widget (and focus).
  QHash<SorvoStage, SorvoFlowCard*> kept;
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    const SorvoFlowNode& node = nodes_[i];
    // take removes the card from the old map, so what is left in cards_ after the loop belongs to
    // stages that are gone. This relies on each stage occurring once in nodes_.
    SorvoFlowCard* card = cards_.take(node.id);
    if (!card) {
      card = new SorvoFlowCard(content_);
      connect(card, &SorvoFlowCard::clicked, this, [this, card] { cardClicked(card->node().id); });
    }
    card->setNode(node, static_cast<int>(i) + 1, selection_ && *selection_ == node.id);
    card->setEnabled(!busy_);
    const QRectF& frame = layout_.frames[i];
    card->move((frame.topLeft() + offset_).toPoint());
    card->show();
    kept.insert(node.id, card);
  }
  // Deletion is deferred because a render can run from inside a card's own clicked signal. It must
  // come before cards_ is overwritten, which would lose the stale pointers.
  for (SorvoFlowCard* stale : std::as_const(cards_)) stale->deleteLater();
  cards_ = kept;

  // A plus menu on every connection that leaves the origin or a rule.
  const int ruleCount = static_cast<int>(pipe_.rules.size());
  const bool full = ruleCount >= kMaxRules;
  // Two rules allow at most three plus menus: after the origin and after each rule. An arrow
  // leaving the profile card gets none.
  const std::size_t wanted = std::min(layout_.connections.size(), static_cast<std::size_t>(ruleCount) + 1);
  while (menus_.size() > wanted) {
    menus_.back()->deleteLater();
    menus_.pop_back();
  }
  while (menus_.size() < wanted) {
    // Menus are added and removed only at the back, so the captured index stays equal to the
    // menu's position. Menu 0 inserts before the first rule, menu 1 right after it.
    const int i = static_cast<int>(menus_.size());
    auto* menu = new SorvoAddStepMenu(
        [this, i](SorvoOperation op) {
          if (actions_.insert) actions_.insert(op, std::min(static_cast<int>(pipe_.rules.size()), i));
        },
        content_);
    menu->setObjectName(QStringLiteral("addStepMenu%1").arg(i));
    menus_.push_back(menu);
  }
  for (std::size_t i = 0; i < menus_.size(); ++i) {
    const QPointF at = layout_.connections[i].insertion + offset_ - QPointF(13, 13);
    menus_[i]->move(at.toPoint());
    menus_[i]->setDisabledState(busy_ || full);
    menus_[i]->show();
    // A newly created card is stacked above older siblings, so the plus menus are brought to the
    // front on each pass.
    menus_[i]->raise();
  }
  // Keyboard order follows the chain: card, its plus, the next card.
  QWidget* previous = nullptr;
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    QWidget* card = cards_.value(nodes_[i].id);
    // Each call links a widget to the one before it, so the calls must run in chain order. One
    // rule without a profile gives card, plus, card, plus, card.
    if (previous) QWidget::setTabOrder(previous, card);
    previous = card;
    if (i < menus_.size()) {
      QWidget::setTabOrder(previous, menus_[i]);
      previous = menus_[i];
    }
  }
  // The arrows may have changed although the content kept its size, so the repaint is requested
  // explicitly.
  content_->update();
}

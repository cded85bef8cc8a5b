/*
 * Holds the sidebar list in three parts: a model with ready-to-draw rows, a delegate that paints
 * them, and a view that turns clicks, keys and the context menu into signals carrying a pipeline's
 * id. New content enters through setRows, which updates in place when it can so that the view
 * keeps its highlight. Two markings stay separate: the model's selected id is the open draft,
 * while the view's current index is the keyboard highlight. The view changes no pipeline itself;
 * it only emits requests.
 */
#include "pipeline_list.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include "tarvik_ui/app_theme.h"
#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/symbols.h"
#include "tarvik_ui/text_style.h"

namespace {

using TarvikTextStyle::Style;
using TarvikTextStyle::Tone;

constexpr int kPadding = 10;
constexpr int kGap = 6;

// Counts UTF-16 units and adds the ellipsis on top: with a limit of 300, a 301-unit text becomes
// 300 units plus the ellipsis, or 299 plus it when the 300th is the first half of a pair.
// `characters` must be at least 1 for a text that needs cutting.
QString cut(const QString& text, int characters) {
  if (text.size() <= characters) return text;
  // Never split a surrogate pair.
  int end = characters;
  if (text.at(end - 1).isHighSurrogate()) --end;
  return text.left(end) + QChar(0x2026);
}

// Paints a row entirely from the model's roles. sizeHint and paint take their fonts from the same
// two helpers, so the reserved height fits the drawn lines.
class RowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  static QFont nameFont() { return TarvikTextStyle::font(Style::body, QFont::Medium); }
  static QFont subtitleFont() { return TarvikTextStyle::font(Style::caption); }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    const int height = kPadding + QFontMetrics(nameFont()).height() + 4 + QFontMetrics(subtitleFont()).height() + kPadding;
    return {option.rect.width(), height};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    // The model's own role, not the view's selection state, which is switched off in the
    // constructor.
    if (index.data(SorvoPipelineListModel::SelectedRole).toBool()) {
      QColor fill = AppTheme::accent().current();
      fill.setAlphaF(0.13f);
      painter->setPen(Qt::NoPen);
      painter->setBrush(fill);
      painter->drawRoundedRect(shape, 9, 9);
    }
    // The keyboard highlight: the row the arrow keys and Return act on.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    if (view && view->hasFocus() && view->currentIndex() == index) {
      QPen ring(AppTheme::controlAccent().current(), 2);
      painter->setPen(ring);
      painter->setBrush(Qt::NoBrush);
      // A 2-wide pen reaches 1 to each side of its path, so insetting by 1 puts the ring's outer
      // edge on the edge of the fill; the radius shrinks from 9 to 8 to match.
      painter->drawRoundedRect(shape.adjusted(1, 1, -1, -1), 8, 8);
    }
    const bool enabled = option.state & QStyle::State_Enabled;
    QColor primary = TarvikTextStyle::foreground(Tone::primary);
    QColor secondary = TarvikTextStyle::foreground(Tone::secondary);
    if (!enabled) {
      // Multiplies the existing alpha, so a tone that is already translucent fades in proportion:
      // 0.8 becomes 0.4.
      primary.setAlphaF(primary.alphaF() * 0.5f);
      secondary.setAlphaF(secondary.alphaF() * 0.5f);
    }
    const QRect inner = option.rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const QFontMetrics nameMetrics(nameFont());
    const QFontMetrics subtitleMetrics(subtitleFont());
    const int symbolSize = nameMetrics.height();
    // Rendered for the device's pixel ratio to stay sharp on dense screens, and in `primary` so
    // that it fades with the name when disabled.
    const QPixmap symbol = TarvikSymbols::pixmap(index.data(SorvoPipelineListModel::SymbolRole).toString(), symbolSize,
                                                 primary, painter->device()->devicePixelRatioF());
    painter->drawPixmap(QRect(inner.left(), inner.center().y() - symbolSize / 2, symbolSize, symbolSize), symbol);
    const int textLeft = inner.left() + symbolSize + 8;
    // A very narrow row would make this negative, so it stops at 0.
    const int textWidth = std::max(0, inner.right() - textLeft);
    painter->setFont(nameFont());
    painter->setPen(primary);
    const QString name = index.data(Qt::DisplayRole).toString();
    painter->drawText(QRect(textLeft, inner.top(), textWidth, nameMetrics.height()),
                      Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
                      nameMetrics.elidedText(name, Qt::ElideRight, textWidth, Qt::TextSingleLine));
    painter->setFont(subtitleFont());
    painter->setPen(secondary);
    painter->drawText(QRect(textLeft, inner.top() + nameMetrics.height() + 4, textWidth, subtitleMetrics.height()),
                      Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
                      subtitleMetrics.elidedText(index.data(SorvoPipelineListModel::SubtitleRole).toString(),
                                                 Qt::ElideRight, textWidth, Qt::TextSingleLine));
    painter->restore();
  }
};

}  // namespace

SorvoPipelineListModel::SorvoPipelineListModel(QObject* parent) : QAbstractListModel(parent) {}

// While a run is in progress its notice takes the place of the schedule title.
SorvoPipelineListModel::Row SorvoPipelineListModel::row(const SorvoPipeline& pipeline, bool running) {
  Row r;
  r.id = pipeline.id;
  r.name = cut(QString::fromStdString(pipeline.name), kNameCharacters);
  r.subtitle = running ? QStringLiteral("Running\u2026") : QString::fromStdString(pipeline.schedule.title());
  const std::string_view symbol = SorvoModelNames::symbol(pipeline.source.kind);
  // Passes the length explicitly, as a string_view need not end in a null character.
  r.symbol = QString::fromLatin1(symbol.data(), static_cast<qsizetype>(symbol.size()));
  r.running = running;
  return r;
}

// The same ids in the same order are updated in place, which keeps the view's current index; an
// added, removed or moved row causes a reset, which clears it. Going from A, B to B, A therefore
// resets, while a renamed A only repaints its row.
void SorvoPipelineListModel::setRows(std::vector<Row> rows, std::optional<SorvoUUID> selected) {
  bool sameIds = rows.size() == rows_.size();
  // Different sizes skip the loop, so rows_[i] is never read past its end.
  for (std::size_t i = 0; sameIds && i < rows.size(); ++i) sameIds = rows[i].id == rows_[i].id;
  if (!sameIds) {
    beginResetModel();
    rows_ = std::move(rows);
    selected_ = selected;
    endResetModel();
    return;
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& old = rows_[i];
    const Row& now = rows[i];
    // Compares with the old selected_, which is why that is assigned only after the loop. When the
    // open draft moves from A to B, just those two rows count as changed.
    const bool wasSelected = selected_ && *selected_ == old.id;
    const bool isSelected = selected && *selected == now.id;
    const bool changed = old.name != now.name || old.subtitle != now.subtitle || old.symbol != now.symbol ||
                         old.running != now.running || wasSelected != isSelected;
    // `old` refers to this same element, so the comparison above has to be finished first.
    rows_[i] = now;
    if (changed) {
      const QModelIndex at = index(static_cast<int>(i));
      emit dataChanged(at, at);
    }
  }
  selected_ = selected;
}

int SorvoPipelineListModel::indexOf(const SorvoUUID& id) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

// An invalid index has row -1, so callers can pass its row() unchecked and get nullopt.
std::optional<SorvoUUID> SorvoPipelineListModel::idAt(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return std::nullopt;
  return rows_[static_cast<std::size_t>(row)].id;
}

int SorvoPipelineListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant SorvoPipelineListModel::data(const QModelIndex& index, int role) const {
  // An invalid or out-of-range index yields an empty value instead of reaching rows_.
  if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
  const Row& r = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return r.name;
    case Qt::ToolTipRole:
      return TarvikPlainText::toolTip(r.name);
    case IdRole:
      return QString::fromStdString(r.id.text());
    case SubtitleRole:
      return r.subtitle;
    case SymbolRole:
      return r.symbol;
    case SelectedRole:
      return selected_ && *selected_ == r.id;
    case RunningRole:
      return r.running;
    default:
      return {};
  }
}

SorvoPipelineList::SorvoPipelineList(QWidget* parent) : QListView(parent), model_(new SorvoPipelineListModel(this)) {
  setObjectName(QStringLiteral("pipelineList"));
  setModel(model_);
  setItemDelegate(new RowDelegate(this));
  // Leaves the view with only a current index, which serves as the highlight.
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::NoFrame);
  setSpacing(kGap / 2);
  setUniformItemSizes(true);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setMouseTracking(false);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  // Clicking opens the row; the model rebuilds the rows while the click's
  // own signal is still running, so the request waits for the next event.
  connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    // The id is taken now, not the row number, because the rows may have been replaced by the time
    // the queued call runs.
    if (const auto id = model_->idAt(index.row())) {
      QMetaObject::invokeMethod(this, [this, id = *id] { emit openRequested(id); }, Qt::QueuedConnection);
    }
  });
  // The highlight ring follows focus.
  connect(model_, &QAbstractItemModel::modelReset, viewport(), qOverload<>(&QWidget::update));
}

std::optional<SorvoUUID> SorvoPipelineList::highlighted() const { return model_->idAt(currentIndex().row()); }

// An unknown id leaves the present highlight alone.
void SorvoPipelineList::highlight(const SorvoUUID& id) {
  const int row = model_->indexOf(id);
  if (row >= 0) setCurrentIndex(model_->index(row));
}

QMenu* SorvoPipelineList::menuFor(int row) {
  const auto id = model_->idAt(row);
  if (!id) return nullptr;
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("pipelineRowMenu"));
  QAction* remove = menu->addAction(TarvikPlainText::menuText(QStringLiteral("Remove pipeline\u2026")));
  remove->setObjectName(QStringLiteral("removePipelineAction"));
  // idAt has already proved the row in range. The state is fixed when the menu is built; a run
  // that starts later doesn't change it.
  remove->setEnabled(!model_->rows()[static_cast<std::size_t>(row)].running);
  // Captures the id, so the request still names the right pipeline if rows move while the menu is
  // open.
  connect(remove, &QAction::triggered, this, [this, id = *id] { emit removeRequested(id); });
  return menu;
}

void SorvoPipelineList::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      // With no highlighted row the key goes on to QListView, as do the arrow keys, which move the
      // highlight there.
      if (const auto id = highlighted()) {
        emit openRequested(*id);
        event->accept();
        return;
      }
      break;
    default:
      break;
  }
  QListView::keyPressEvent(event);
}

void SorvoPipelineList::contextMenuEvent(QContextMenuEvent* event) {
  if (event->reason() != QContextMenuEvent::Keyboard) {
    const QModelIndex under = indexAt(event->pos());
    // A right click on empty space opens no menu and keeps the highlight.
    if (!under.isValid()) return;
    setCurrentIndex(under);
  }
  const QModelIndex current = currentIndex();
  if (!current.isValid()) return;
  QMenu* menu = menuFor(current.row());
  if (!menu) return;
  // popup returns at once, so the menu has to delete itself; otherwise each one would stay a child
  // of the list.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The menu key opens it at the highlighted row, wherever the pointer is.
  const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? visualRect(current).bottomLeft() : event->pos();
  menu->popup(viewport()->mapToGlobal(at));
}

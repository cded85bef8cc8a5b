/*
 * Paints preview cells in a fixed layout and turns a selection into clipboard text. The view and
 * its header each lay down their part of one rounded base shape; cells and header sections are
 * then drawn over it, clipped to that same shape through roundedShape, so the corners stay round
 * while the content scrolls. Cell contents come from the table model by role: a short text for
 * drawing, the whole text for copying. The grid does not resize itself when the model changes, so
 * fitHeight has to run after a new table is set.
 */
#include "preview_grid.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <map>

#include "Data/preview_table_model.h"
#include "Data/preview_text.h"
#include "tarvik_ui/app_theme.h"
#include "tarvik_ui/text_style.h"

namespace {

constexpr int kPadding = 10;
constexpr qreal kRadius = 10;

// Starts from the caption font at the given weight and replaces its families, which are tried in
// order; the style hint guides the fallback when neither is installed.
QFont monospaced(QFont::Weight weight) {
  QFont font = TarvikTextStyle::font(TarvikTextStyle::Style::caption, weight);
  font.setStyleHint(QFont::Monospace);
  font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")});
  return font;
}

// The primary text colour at a given opacity.
QColor primaryAt(qreal opacity) {
  QColor color = QApplication::palette().color(QPalette::WindowText);
  color.setAlphaF(static_cast<float>(opacity));
  return color;
}

// Up to `lines` lines of `text` wrapped into `width`, the last one elided.
void drawLines(QPainter* painter, const QRect& rect, const QString& text, const QFont& font, int lines) {
  // The layout only finds where the lines break; the text itself goes through drawText, which uses
  // the painter's current font. The caller must therefore set on the painter the same font it
  // passes here, or breaks and drawn widths disagree.
  const QFontMetrics metrics(font);
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  int y = rect.top();
  int drawn = 0;
  while (drawn < lines) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    // The width has to be set before textLength is read, since it decides how many characters the
    // line takes.
    line.setLineWidth(rect.width());
    const bool last = drawn + 1 == lines;
    const int start = line.textStart();
    // With two lines allowed and text that needs three, the first pass draws its own slice; on the
    // second, `more` is true and everything from that line's start is elided as one string. Text
    // that ends within the second line takes the other branch and gets no ellipsis.
    const bool more = start + line.textLength() < text.size();
    if (last && more) {
      // The rest of the text on one elided line.
      const QString rest = text.mid(start).replace(QLatin1Char('\n'), QLatin1Char(' '));
      painter->drawText(QRect(rect.left(), y, rect.width(), metrics.height()), Qt::AlignLeading | Qt::TextSingleLine,
                        metrics.elidedText(rest, Qt::ElideRight, rect.width()));
    } else {
      painter->drawText(QRect(rect.left(), y, rect.width(), metrics.height()), Qt::AlignLeading | Qt::TextSingleLine,
                        text.mid(start, line.textLength()).trimmed());
    }
    y += metrics.lineSpacing();
    ++drawn;
  }
  layout.endLayout();
}

// The view's rounded shape in `widget`'s coordinates.
QPainterPath roundedShape(const QWidget* view, const QWidget* widget) {
  QPainterPath path;
  // The cell viewport sits below the 36-high header, so there the origin is (0, -36): the top
  // corners fall in the header and only the bottom ones cut into cells. mapFrom needs `widget` to
  // be a descendant of `view`.
  const QPoint origin = widget->mapFrom(view, QPoint(0, 0));
  path.addRoundedRect(QRectF(view->rect().translated(origin)), kRadius, kRadius);
  return path;
}

// Draws a cell in layers: row tint, selection tint, then text. The base class paint is not called,
// so the style adds no focus frame or selection fill of its own.
class CellDelegate : public QStyledItemDelegate {
 public:
  explicit CellDelegate(QTableView* view) : QStyledItemDelegate(view), view_(view) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    // Intersecting keeps the clip the painter already has and adds the rounded corners. Save and
    // restore confine it to this cell, because the view uses the painter for other cells too.
    painter->setClipPath(roundedShape(view_, view_->viewport()), Qt::IntersectClip);
    if (index.row() % 2 == 0) painter->fillRect(option.rect, primaryAt(0.025));
    if (option.state & QStyle::State_Selected) {
      QColor highlight = option.palette.color(QPalette::Highlight);
      highlight.setAlphaF(0.25f);
      painter->fillRect(option.rect, highlight);
    }
    painter->setPen(option.palette.color(QPalette::Text));
    const QFont font = monospaced(QFont::Normal);
    painter->setFont(font);
    // A 150 × 44 cell leaves 130 × 28 for the text: 10 off each side, 8 off the top and the
    // bottom.
    const QRect text = option.rect.adjusted(kPadding, kPadding - 2, -kPadding, -kPadding + 2);
    drawLines(painter, text, index.data(Qt::DisplayRole).toString(), font, 2);
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {SorvoPreviewText::kCellWidth, SorvoPreviewText::kCellHeight};
  }

 private:
  QTableView* view_;
};

// Gives its sections the same fixed width as the cells, so each name stays above its column.
class HeaderRow : public QHeaderView {
 public:
  explicit HeaderRow(QTableView* view) : QHeaderView(Qt::Horizontal, view), view_(view) {
    setSectionResizeMode(QHeaderView::Fixed);
    setDefaultSectionSize(SorvoPreviewText::kCellWidth);
    setMinimumSectionSize(SorvoPreviewText::kCellWidth);
    setFixedHeight(SorvoPreviewText::kHeaderHeight);
    setHighlightSections(false);
    setSectionsClickable(false);
    viewport()->setAutoFillBackground(false);
  }

 protected:
  // Only the sections: the style's empty header area beside the last
  // column would cover the grid's rounded background.
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(viewport());
    {
      // The header row's share of the grid's rounded background.
      painter.save();
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      painter.setBrush(view_->palette().color(QPalette::Base));
      painter.drawPath(roundedShape(view_, viewport()));
      painter.restore();
    }
    // The position already includes the horizontal scroll offset, so sections scrolled out of
    // sight fail the intersection test and are skipped.
    for (int section = 0; section < count(); ++section) {
      const QRect rect(sectionViewportPosition(section), 0, sectionSize(section), height());
      if (rect.intersects(event->rect())) paintSection(&painter, rect, section);
    }
  }

  void paintSection(QPainter* painter, const QRect& rect, int section) const override {
    painter->save();
    painter->setClipPath(roundedShape(view_, viewport()), Qt::IntersectClip);
    // The tint is mostly transparent, so it relies on paintEvent having drawn the base colour
    // first.
    QColor tint = AppTheme::accent().current();
    tint.setAlphaF(0.08f);
    painter->fillRect(rect, tint);
    const QFont font = monospaced(QFont::DemiBold);
    painter->setFont(font);
    painter->setPen(palette().color(QPalette::Text));
    const QString name = model()->headerData(section, Qt::Horizontal).toString();
    const QRect text = rect.adjusted(kPadding, 0, -kPadding, 0);
    const QFontMetrics metrics(font);
    painter->drawText(text, Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
                      metrics.elidedText(name, Qt::ElideRight, text.width()));
    painter->restore();
  }

 private:
  QTableView* view_;
};

}  // namespace

// The model and the delegate are created as children of the grid, which deletes them with itself.
SorvoPreviewGrid::SorvoPreviewGrid(QWidget* parent) : QTableView(parent), model_(new SorvoPreviewTableModel(this)) {
  setObjectName(QStringLiteral("previewGrid"));
  setModel(model_);
  setHorizontalHeader(new HeaderRow(this));
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(SorvoPreviewText::kCellHeight);
  verticalHeader()->setMinimumSectionSize(SorvoPreviewText::kCellHeight);
  setItemDelegate(new CellDelegate(this));
  setShowGrid(false);
  // CellDelegate wraps on its own, so this setting does not affect the drawn text.
  setWordWrap(false);
  setFrameShape(QFrame::NoFrame);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCornerButtonEnabled(false);
  // The rounded background is painted by the view itself.
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  setAttribute(Qt::WA_TranslucentBackground);
  // No table is set yet, so this gives the minimum height of 100.
  fitHeight();
}

void SorvoPreviewGrid::fitHeight() {
  const SorvoTable* table = model_->table();
  setFixedHeight(SorvoPreviewText::gridHeight(table ? table->rows.size() : 0));
}

QString SorvoPreviewGrid::selectedText() const {
  // The selection's index list has no promised order, so the nested maps sort it by row and then
  // by column. Unselected cells leave no gap: choosing columns 0 and 2 of a row gives two values
  // with a single tab between them.
  const QModelIndexList indexes = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
  if (indexes.isEmpty()) return QString();
  std::map<int, std::map<int, QString>> cells;
  for (const QModelIndex& index : indexes) {
    cells[index.row()][index.column()] = index.data(SorvoPreviewTableModel::CopyRole).toString();
  }
  QStringList lines;
  for (const auto& [row, columns] : cells) {
    QStringList values;
    for (const auto& [column, value] : columns) values << value;
    lines << values.join(QLatin1Char('\t'));
  }
  return lines.join(QLatin1Char('\n'));
}

// Copy is not passed on, because the base view would put the current cell's display text on the
// clipboard. With nothing selected the clipboard keeps its content, yet the key is still consumed.
void SorvoPreviewGrid::keyPressEvent(QKeyEvent* event) {
  if (event == QKeySequence::Copy) {
    const QString text = selectedText();
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

// The inner block ends the first painter before the base class opens its own on the same viewport,
// as a widget can have only one active painter. The background has to come first, or it would
// cover the cells.
void SorvoPreviewGrid::paintEvent(QPaintEvent* event) {
  {
    // The standard background in the rounded shape, behind the cells.
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawPath(roundedShape(this, viewport()));
  }
  QTableView::paintEvent(event);
}

/*
 * Builds the preview pane once in the constructor and afterwards only refills its widgets from
 * three inputs: the shared preview, its validity and the Result / Source switch. Each setter
 * returns early when nothing changed and otherwise reruns just the render steps that depend on its
 * input; a new preview reruns all of them. The statistics rows are costlier, so they wait until
 * their group is open, and statisticsFor_ remembers which preview they belong to. Previews are
 * compared by pointer, so changed data has to arrive as a new object.
 */
#include "sorvo_preview_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "Data/preview_grid.h"
#include "Data/preview_table_model.h"
#include "Data/preview_text.h"
#include "Guide/sorvo_info_button.h"
#include "tarvik_ui/app_theme.h"
#include "tarvik_ui/disclosure_group.h"
#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/segmented_control.h"
#include "tarvik_ui/symbols.h"
#include "tarvik_ui/text_style.h"

namespace {

using TarvikTextStyle::Style;
using TarvikTextStyle::Tone;

// A label in the tone its container already carries: hundreds of
// statistics rows would otherwise each keep a palette of their own.
QLabel* inheritedLabel(const QString& text, Style style, QFont::Weight weight = QFont::Normal) {
  QLabel* label = TarvikPlainText::label(text);
  // No tone is passed, so the label sets no text colour and takes the one its container hands
  // down.
  TarvikTextStyle::apply(label, style, weight);
  return label;
}

}  // namespace

// The widgets are created and connected first and filled by the render() at the end, which touches
// nearly all of them and so has to come last.
SorvoPreviewView::SorvoPreviewView(std::shared_ptr<const SorvoPreview> preview, bool valid, QWidget* parent)
    : QWidget(parent), preview_(std::move(preview)), valid_(valid) {
  setObjectName(QStringLiteral("previewView"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // Everything sits in this inner widget, so one setVisible call hides the whole content while the
  // view itself stays in its host's layout.
  body_ = new QWidget;
  outer->addWidget(body_);
  column_ = new QVBoxLayout(body_);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(14);

  auto* header = new QHBoxLayout;
  header->setSpacing(6);
  stateSymbol_ = new QLabel;
  stateSymbol_->setObjectName(QStringLiteral("previewStateSymbol"));
  // Coloured by state in renderHeader, so it carries no tone of its own.
  stateText_ = TarvikPlainText::label(QString());
  TarvikTextStyle::apply(stateText_, Style::headline);
  stateText_->setObjectName(QStringLiteral("previewState"));
  header->addWidget(stateSymbol_);
  header->addWidget(stateText_);
  header->addStretch(1);
  picker_ = new TarvikSegmentedControl(QStringLiteral("Data"));
  picker_->setObjectName(QStringLiteral("previewTablePicker"));
  picker_->addSegment(QStringLiteral("Result"));
  picker_->addSegment(QStringLiteral("Source"));
  picker_->setSegmentWidth(80);
  // Matches the initial showInput_ of false; index 0 is the result and 1 the source, here and in
  // renderTable.
  picker_->setCurrentIndex(0);
  picker_->setToolTip(TarvikPlainText::toolTip(QStringLiteral("Preview source or result")));
  connect(picker_, &TarvikSegmentedControl::chosen, this, [this](int index) { setShowInput(index == 1); });
  header->addWidget(picker_);
  column_->addLayout(header);

  auto* caption = new QHBoxLayout;
  caption->setSpacing(6);
  caption_ = TarvikTextStyle::label(QString(), Style::caption, Tone::secondary);
  caption_->setObjectName(QStringLiteral("previewCaption"));
  shownNote_ = TarvikTextStyle::label(QString(), Style::caption, Tone::secondary);
  shownNote_->setObjectName(QStringLiteral("previewShownNote"));
  caption->addWidget(caption_);
  caption->addWidget(shownNote_);
  auto* coverage = new SorvoInfoButton(
      QStringLiteral("Preview coverage"),
      QStringLiteral("The table displays up to 50 rows. Validation checks the full bounded source, including every "
                     "output row. A changed definition needs another preview before running."));
  coverage->setObjectName(QStringLiteral("previewCoverageInfo"));
  caption->addWidget(coverage);
  caption->addStretch(1);
  column_->addLayout(caption);

  grid_ = new SorvoPreviewGrid;
  column_->addWidget(grid_);

  // The title stays empty here because it depends on the preview's duplicate rows;
  // renderStatistics sets it.
  statistics_ = new TarvikDisclosureGroup(QString());
  statistics_->setObjectName(QStringLiteral("previewStatistics"));
  statistics_->header()->setFont(TarvikTextStyle::font(Style::callout));
  // The title sits at the leading edge, not centred across the pane.
  statistics_->header()->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  // Opening builds the rows unless they were already built for this preview, so closing and
  // reopening costs nothing. Holding statisticsFor_ as a shared pointer also keeps that preview
  // alive: its address can't be reused by a newer one, which would make stale rows look current.
  connect(statistics_, &TarvikDisclosureGroup::expandedChanged, this, [this](bool expanded) {
    if (expanded && statisticsFor_ != preview_) {
      statisticsFor_ = preview_;
      statistics_->setContent(buildStatistics());
    }
  });
  column_->addWidget(statistics_);
  // The parts keep their heights; spare room stays below them.
  column_->addStretch(1);
  render();
}

QString SorvoPreviewView::shortText(const QString& text) { return SorvoPreviewText::shortNumber(text, QLocale()); }

void SorvoPreviewView::setPreview(std::shared_ptr<const SorvoPreview> preview) {
  // Identity, not content, decides. A preview altered in place would not be redrawn, while an
  // equal one in a new object is.
  if (preview == preview_) return;
  preview_ = std::move(preview);
  render();
}

void SorvoPreviewView::setValid(bool valid) {
  if (valid == valid_) return;
  valid_ = valid;
  // Validity shows in the header alone, so the table and the statistics are left as they are.
  renderHeader();
}

void SorvoPreviewView::setShowInput(bool input) {
  if (input == showInput_) return;
  showInput_ = input;
  // The statistics describe the result whichever table is shown, so the switch redraws the table
  // part only.
  renderTable();
}

void SorvoPreviewView::render() {
  // Without a preview there is nothing to show; the editor shows its own
  // empty state then.
  body_->setVisible(preview_ != nullptr);
  // These steps also run without a preview, so each has to cope with a null preview_.
  renderHeader();
  renderTable();
  renderStatistics();
}

void SorvoPreviewView::renderHeader() {
  const QColor color = valid_ ? TarvikTextStyle::foreground(Tone::primary) : AppTheme::warning().current();
  const QString symbol = valid_ ? QStringLiteral("checkmark.seal") : QStringLiteral("clock.arrow.circlepath");
  // The symbol is as tall as the text's line, so it follows the headline font.
  const int size = QFontMetrics(stateText_->font()).height();
  stateSymbol_->setPixmap(TarvikSymbols::pixmap(symbol, size, color, devicePixelRatioF()));
  // A pixmap doesn't tell which symbol it was drawn from; the property keeps the name readable on
  // the label.
  stateSymbol_->setProperty("symbol", symbol);
  stateText_->setText(valid_ ? QStringLiteral("Preview") : QStringLiteral("Out of date"));
  // The colour goes into the label's own palette, not the view's, so setting it does not send the
  // view another PaletteChange and call this method again.
  QPalette palette = stateText_->palette();
  palette.setColor(QPalette::WindowText, color);
  stateText_->setPalette(palette);
}

void SorvoPreviewView::renderTable() {
  // Moves the picker as well, for when setShowInput was called from code and not by a click.
  picker_->setCurrentIndex(showInput_ ? 1 : 0);
  // The model must have the new table before fitHeight measures the grid and before table() is
  // read below.
  grid_->tableModel()->setTable(preview_, showInput_);
  grid_->fitHeight();
  const SorvoTable* table = grid_->tableModel()->table();
  // The sizes come from the whole table, not from the at most 50 rows on display: a table of 120
  // rows passes 120 to both texts. Without a table both sizes are 0.
  const std::size_t rows = table ? table->rows.size() : 0;
  const std::size_t columns = table ? table->columns.size() : 0;
  caption_->setText(SorvoPreviewText::caption(rows, columns, QLocale()));
  const QString note = SorvoPreviewText::shownNote(rows);
  shownNote_->setText(note);
  // Hiding the empty note also drops the layout spacing around it, so the info button moves up to
  // the caption.
  shownNote_->setVisible(!note.isEmpty());
}

void SorvoPreviewView::renderStatistics() {
  // A preview may come without a profile; the group is then hidden and statisticsFor_ keeps its
  // value, so returning to the earlier preview needs no rebuild.
  const bool present = preview_ && preview_->profile.has_value();
  statistics_->setVisible(present);
  if (!present) return;
  statistics_->setTitle(SorvoPreviewText::overviewTitle(preview_->profile->duplicateRows));
  statistics_->show();
  // An open group gets its new rows at once. A closed one keeps the old content, and the
  // expandedChanged handler replaces it on the next opening.
  if (statistics_->isExpanded() && statisticsFor_ != preview_) {
    statisticsFor_ = preview_;
    statistics_->setContent(buildStatistics());
  }
}

QWidget* SorvoPreviewView::buildStatistics() const {
  // Needs a preview with a profile, as both are dereferenced unchecked. The returned widget has no
  // parent; the callers hand it to setContent.
  const SorvoProfile& profile = *preview_->profile;
  const QLocale locale;
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("previewStatisticsRows"));
  // Set once on the container, this is the tone the inheritedLabel texts below pick up.
  TarvikTextStyle::setTone(content, Tone::primary);
  auto* rows = new QVBoxLayout(content);
  rows->setContentsMargins(0, 12, 0, 0);
  rows->setSpacing(10);

  auto* heading = new QHBoxLayout;
  heading->setSpacing(6);
  heading->addWidget(TarvikTextStyle::label(QStringLiteral("Result statistics"), Style::caption, Tone::secondary));
  auto* coverage = new SorvoInfoButton(QStringLiteral("Statistics coverage"), QString::fromStdString(profile.coverage));
  coverage->setObjectName(QStringLiteral("statisticsCoverageInfo"));
  heading->addWidget(coverage);
  heading->addStretch(1);
  rows->addLayout(heading);

  for (const SorvoColumnProfile& column : profile.columns) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("statisticsRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(8);

    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    QLabel* name = inheritedLabel(QString::fromStdString(column.name), Style::caption, QFont::Medium);
    name->setObjectName(QStringLiteral("statisticsName"));
    QStringList types;
    for (const auto& type : column.types) types << QString::fromStdString(type);
    QLabel* kinds = TarvikTextStyle::label(types.join(QStringLiteral(", ")), Style::caption, Tone::secondary);
    kinds->setObjectName(QStringLiteral("statisticsTypes"));
    // Each row has a layout of its own, so nothing but this fixed width makes the counts start at
    // the same place in all rows.
    for (QLabel* label : {name, kinds}) label->setFixedWidth(150);
    names->addWidget(name);
    names->addWidget(kinds);
    line->addLayout(names);

    QLabel* counts = inheritedLabel(SorvoPreviewText::countsLine(column), Style::caption);
    counts->setObjectName(QStringLiteral("statisticsCounts"));
    counts->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    // The stretch of 1 gives the counts the spare width and pushes the mean and range to the
    // trailing edge.
    line->addWidget(counts, 1, Qt::AlignTop);

    // A column without a mean, such as one with no numbers in it, gets just its names and counts.
    if (column.mean) {
      auto* numbers = new QVBoxLayout;
      numbers->setSpacing(4);
      QLabel* mean = inheritedLabel(SorvoPreviewText::meanLine(column, locale), Style::caption);
      mean->setObjectName(QStringLiteral("statisticsMean"));
      QLabel* range = TarvikTextStyle::label(SorvoPreviewText::rangeLine(column, locale), Style::caption, Tone::secondary);
      range->setObjectName(QStringLiteral("statisticsRange"));
      for (QLabel* label : {mean, range}) label->setAlignment(Qt::AlignTrailing | Qt::AlignTop);
      numbers->addWidget(mean);
      numbers->addWidget(range);
      line->addLayout(numbers);
    }
    rows->addWidget(row);
  }
  return content;
}

void SorvoPreviewView::changeEvent(QEvent* event) {
  // The header's symbol and colour are drawn for one appearance.
  if (event->type() == QEvent::PaletteChange) renderHeader();
  QWidget::changeEvent(event);
}

/*
 * Shows past runs as a scrolling column of cards, or a placeholder when there are none. Both pages
 * live in one stack, and render() picks the page and rebuilds every card from history_. setHistory
 * reaches it only when the runs differ, so unrelated updates keep the scroll position and any
 * selected error text. A card's folder button goes through showResult, which checks the path at
 * the moment of the click and then hands it to the opener.
 */
#include "sorvo_history_view.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

#include "Data/history_text.h"
#include "tarvik_ui/accessibility.h"
#include "tarvik_ui/app_theme.h"
#include "tarvik_ui/buttons.h"
#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/symbols.h"
#include "tarvik_ui/text_style.h"

namespace {

using TarvikTextStyle::Style;
using TarvikTextStyle::Tone;

// A rounded card on the control background.
class RunCard : public QWidget {
 public:
  RunCard() { setAttribute(Qt::WA_StyledBackground, false); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(TarvikTextStyle::controlBackground());
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
  }
};

// Compares position by position, so the same runs in another order count as different. A run field
// newly shown on the cards must be added here, or a change in it alone would not redraw them.
bool sameRuns(const std::vector<SorvoRun>& a, const std::vector<SorvoRun>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const SorvoRun& x = a[i];
    const SorvoRun& y = b[i];
    if (x.id != y.id || x.started != y.started || x.status != y.status || x.inputRows != y.inputRows ||
        x.outputRows != y.outputRows || x.outputBytes != y.outputBytes || x.outputPath != y.outputPath ||
        x.error != y.error)
      return false;
  }
  return true;
}

}  // namespace

SorvoHistoryView::SorvoHistoryView(std::vector<SorvoRun> history, QWidget* parent)
    : QWidget(parent), history_(std::move(history)), opener_([](const QUrl& url) {
        // By default folders open through the desktop's own handler.
        return QDesktopServices::openUrl(url);
      }) {
  setObjectName(QStringLiteral("historyView"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget;
  layout->addWidget(stack_);

  empty_ = new QWidget;
  empty_->setObjectName(QStringLiteral("historyEmpty"));
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setSpacing(14);
  // Equal stretches above and below keep the symbol and title centred vertically.
  emptyColumn->addStretch(1);
  auto* symbol = TarvikSymbols::label(QStringLiteral("clock.arrow.circlepath"), 32, TarvikSymbols::LabelTint::secondary);
  emptyColumn->addWidget(symbol, 0, Qt::AlignHCenter);
  QLabel* title = TarvikTextStyle::label(QStringLiteral("No runs yet"), Style::headline, Tone::primary);
  title->setObjectName(QStringLiteral("historyEmptyTitle"));
  emptyColumn->addWidget(title, 0, Qt::AlignHCenter);
  emptyColumn->addStretch(1);
  stack_->addWidget(empty_);

  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("historyScroll"));
  // The list follows the viewport's width, and with no horizontal bar anything wider would be out
  // of reach, so the cards have to fit the width.
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  stack_->addWidget(scroll_);
  render();
}

void SorvoHistoryView::setHistory(std::vector<SorvoRun> history) {
  if (sameRuns(history, history_)) return;
  history_ = std::move(history);
  render();
}

bool SorvoHistoryView::showResult(const std::string& path, const SorvoFolderOpener& opener) {
  std::error_code error;
  const std::filesystem::path folder(path);
  // The error_code overload does not throw, so a path that cannot be examined simply counts as no
  // folder. Empty and relative paths are refused as well.
  if (path.empty() || !folder.is_absolute() || !std::filesystem::is_directory(folder, error)) return false;
  // Without an opener the call only checks the path. True means that the folder exists, not that
  // it was opened, because the opener's result is not used.
  if (opener) opener(QUrl::fromLocalFile(QString::fromStdString(path)));
  return true;
}

void SorvoHistoryView::render() {
  if (history_.empty()) {
    stack_->setCurrentWidget(empty_);
    if (list_) {
      // takeWidget hands the list back to the caller, so it has to be deleted here; its cards and
      // buttons go with it.
      delete scroll_->takeWidget();
      list_ = nullptr;
    }
    return;
  }
  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("historyList"));
  list->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(22, 22, 22, 22);
  column->setSpacing(10);
  // Cards keep the order of history_. They are created without a parent, and the layout gives them
  // to the list.
  for (const SorvoRun& run : history_) column->addWidget(card(run));
  column->addStretch(1);
  // On the first pass there is no old list, and deleting the null result does nothing. The new
  // list is filled before setWidget, because a layout added later would not be shown.
  delete scroll_->takeWidget();
  scroll_->setWidget(list);
  list_ = list;
  stack_->setCurrentWidget(scroll_);
}

QWidget* SorvoHistoryView::card(const SorvoRun& run) {
  const auto status = SorvoHistoryText::status(run.status);
  auto* card = new RunCard;
  card->setObjectName(QStringLiteral("runCard"));
  card->setProperty("runID", QString::fromStdString(run.id.text()));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(16, 16, 16, 16);
  row->setSpacing(12);
  row->setAlignment(Qt::AlignTop);

  // The symbol is as tall as a line of body text, so it scales with the font.
  const int symbolSize = QFontMetrics(TarvikTextStyle::font(Style::body)).height();
  auto* symbol = TarvikSymbols::label(QString::fromLatin1(status.symbol), symbolSize,
                                      status.accent ? TarvikSymbols::LabelTint::accent : TarvikSymbols::LabelTint::secondary);
  symbol->setObjectName(QStringLiteral("runStatusSymbol"));
  row->addWidget(symbol, 0, Qt::AlignTop);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(6);
  QLabel* word = TarvikTextStyle::label(QString::fromLatin1(status.word), Style::callout, Tone::primary, QFont::Medium);
  word->setObjectName(QStringLiteral("runStatus"));
  texts->addWidget(word);
  QLabel* started = TarvikTextStyle::label(SorvoHistoryText::started(run.started, QLocale()), Style::caption, Tone::secondary);
  started->setObjectName(QStringLiteral("runStarted"));
  texts->addWidget(started);
  // The row counts and the error are independent optional lines; a run with neither shows just its
  // status and start time.
  if (const auto rows = SorvoHistoryText::rowsLine(run)) {
    QLabel* line = TarvikTextStyle::label(*rows, Style::caption, Tone::secondary);
    line->setObjectName(QStringLiteral("runRows"));
    texts->addWidget(line);
  }
  if (run.error) {
    QString text = QString::fromStdString(*run.error);
    // The limit counts UTF-16 units, and the ellipsis comes on top of it.
    if (text.size() > kErrorCharacters) text = text.left(kErrorCharacters) + QChar(0x2026);
    QLabel* error = TarvikTextStyle::label(text, Style::caption, Tone::secondary);
    error->setObjectName(QStringLiteral("runError"));
    error->setWordWrap(true);
    error->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A long word (a path) is clipped rather than widening the card.
    error->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(error);
  }
  // The stretch gives the texts all spare width, which pushes the folder button to the right edge.
  row->addLayout(texts, 1);

  // The button depends only on a recorded path; whether the folder still exists is decided on the
  // click.
  if (run.outputPath) {
    QPushButton* folder = TarvikButtons::bordered(QString());
    folder->setObjectName(QStringLiteral("showResultButton"));
    TarvikButtons::setSymbol(folder, QStringLiteral("folder"));
    TarvikAccessibility::setHelp(folder, QStringLiteral("Show result"));
    TarvikAccessibility::setLabel(folder, QStringLiteral("Show result"));
    // The path is copied because `run` refers into history_, which setHistory may replace while
    // the handler exists.
    const std::string path = *run.outputPath;
    // Capturing `this` means opener_ is read on each click, so the handler uses whichever opener
    // is set by then. The connection ends when either the button or the view is destroyed.
    connect(folder, &QPushButton::clicked, this, [this, path] { showResult(path, opener_); });
    row->addWidget(folder, 0, Qt::AlignTop);
  }
  return card;
}

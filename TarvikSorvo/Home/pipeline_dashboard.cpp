/*
 * Builds the dashboard's widgets once and afterwards only shows, hides, enables or refills them as
 * the model's signals arrive. Library and run changes go through rebuildCards, which computes
 * cards_ and ends in render; search and read-only changes go straight to render, which picks from
 * the cards already there. Clicks travel the other way, as calls on the model, and no click
 * handler touches the widgets itself. A card's removal request is only passed on as a signal.
 */
#include "pipeline_dashboard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "Home/card_grid.h"
#include "Home/dashboard_text.h"
#include "Home/home_filter.h"
#include "Home/source_tile.h"
#include "sorvo_model.h"
#include "tarvik_ui/accessibility.h"
#include "tarvik_ui/buttons.h"
#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/symbols.h"
#include "tarvik_ui/text_style.h"

namespace {

using TarvikTextStyle::Style;
using TarvikTextStyle::Tone;

// Hands the layout back through `column` so that the caller can fill it. The widget has no parent
// yet; it gets one when the caller adds it to the dashboard's own layout.
QWidget* emptyState(QVBoxLayout*& column) {
  auto* state = new QWidget;
  column = new QVBoxLayout(state);
  column->setContentsMargins(0, 90, 0, 90);
  column->setSpacing(24);
  column->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  return state;
}

QLabel* stateTitle(const QString& text) {
  QLabel* title = TarvikPlainText::label(text);
  TarvikTextStyle::apply(title, Style::title3, QFont::Medium);
  TarvikTextStyle::setTone(title, Tone::primary);
  return title;
}

}  // namespace

SorvoDashboard::SorvoDashboard(SorvoModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("dashboard"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(32, 32, 32, 32);
  column->setSpacing(26);

  auto* header = new QHBoxLayout;
  QLabel* title = TarvikPlainText::label(QStringLiteral("Pipelines"));
  title->setObjectName(QStringLiteral("dashboardTitle"));
  QFont titleFont = TarvikTextStyle::font(Style::body, QFont::DemiBold);
  // Scales with the body font rather than fixing a size: a 13 pt body gives 28 pt, a 15 pt body
  // about 32.3 pt.
  titleFont.setPointSizeF(titleFont.pointSizeF() * 28.0 / 13.0);
  title->setFont(titleFont);
  header->addWidget(title);
  header->addStretch(1);
  create_ = TarvikButtons::prominent(QStringLiteral("New pipeline"), nullptr, TarvikButtons::Size::large);
  create_->setObjectName(QStringLiteral("dashboardNewButton"));
  TarvikButtons::setSymbol(create_, QStringLiteral("plus"));
  TarvikAccessibility::setHelp(create_, QStringLiteral("New pipeline"));
  connect(create_, &QPushButton::clicked, this, [this] { model_.create(); });
  header->addWidget(create_);
  column->addLayout(header);

  grid_ = new SorvoCardGrid;
  connect(grid_, &SorvoCardGrid::openRequested, this, [this](SorvoUUID id) { model_.select(id); });
  connect(grid_, &SorvoCardGrid::removeRequested, this, &SorvoDashboard::removeRequested);
  column->addWidget(grid_);

  QVBoxLayout* noMatch = nullptr;
  noMatch_ = emptyState(noMatch);
  noMatch_->setObjectName(QStringLiteral("noMatchState"));
  noMatch->addWidget(TarvikSymbols::label(QStringLiteral("magnifyingglass"), 40, TarvikSymbols::LabelTint::secondary), 0, Qt::AlignHCenter);
  noMatch->addWidget(stateTitle(QStringLiteral("No pipelines found")), 0, Qt::AlignHCenter);
  QPushButton* clear = TarvikButtons::bordered(QStringLiteral("Clear search"));
  clear->setObjectName(QStringLiteral("clearSearchButton"));
  connect(clear, &QPushButton::clicked, this, [this] { model_.setSearch(QString()); });
  noMatch->addWidget(clear, 0, Qt::AlignHCenter);
  column->addWidget(noMatch_);

  QVBoxLayout* start = nullptr;
  start_ = emptyState(start);
  start_->setObjectName(QStringLiteral("startState"));
  start->addWidget(stateTitle(QStringLiteral("Start with your data")), 0, Qt::AlignHCenter);
  auto* tiles = new QHBoxLayout;
  tiles->setSpacing(16);
  for (const SorvoSourceKind kind : SorvoModelNames::allSourceKinds) {
    auto* tile = new SorvoSourceTile(kind);
    // The new pipeline starts as a file source, so the file tile leaves it
    // as it is; chooseSourceKind finds no draft when create refused.
    connect(tile, &QAbstractButton::clicked, this, [this, kind] {
      // create comes first because chooseSourceKind acts on the open draft.
      model_.create();
      model_.chooseSourceKind(kind);
    });
    tiles->addWidget(tile);
    // Kept so that render can disable the tiles in read-only mode.
    tiles_ << tile;
  }
  start->addLayout(tiles);
  // Has to follow addLayout: setAlignment only finds a layout that `start` already holds.
  start->setAlignment(tiles, Qt::AlignHCenter);
  example_ = TarvikButtons::bordered(QStringLiteral("Try an example"));
  example_->setObjectName(QStringLiteral("tryExampleButton"));
  connect(example_, &QPushButton::clicked, this, [this] { model_.example(); });
  start->addWidget(example_, 0, Qt::AlignHCenter);
  column->addWidget(start_);
  // Takes up the spare height, so whichever part is visible stays at the top.
  column->addStretch(1);

  // Card texts follow the library and the runs; a search only picks among
  // them, so a keystroke never recomputes a card (its validity check
  // hashes the whole definition).
  for (auto signal : {&SorvoModel::libraryChanged, &SorvoModel::runningChanged}) {
    connect(&model_, signal, this, &SorvoDashboard::rebuildCards);
  }
  for (auto signal : {&SorvoModel::searchChanged, &SorvoModel::readOnlyChanged}) {
    connect(&model_, signal, this, &SorvoDashboard::render);
  }
  // Fills cards_ before the first render, which indexes into it.
  rebuildCards();
}

// Replaces the whole set so that cards_[i] describes library pipeline i again. render relies on
// that match, so it runs last.
void SorvoDashboard::rebuildCards() {
  const auto& running = model_.running();
  const QLocale locale;
  cards_.clear();
  cards_.reserve(model_.library().pipelines.size());
  for (const SorvoPipeline& pipeline : model_.library().pipelines) {
    const bool runs = running.count(pipeline.id) > 0;
    cards_.push_back({pipeline.id, runs, SorvoDashboardText::card(pipeline, runs, locale)});
  }
  render();
}

void SorvoDashboard::render() {
  const bool readOnly = model_.readOnly();
  create_->setEnabled(!readOnly);
  example_->setEnabled(!readOnly);
  for (SorvoSourceTile* tile : tiles_) tile->setEnabled(!readOnly);

  const auto& pipelines = model_.library().pipelines;
  std::vector<SorvoCardGrid::Entry> entries;
  const std::string search = model_.search().toStdString();
  for (const SorvoPipeline* pipeline : sorvoFiltered(model_.library(), search)) {
    // The pointer's distance from the start of the library's vector is the pipeline's position:
    // the third pipeline gives 2 and so cards_[2]. This holds only while sorvoFiltered returns
    // pointers into that same vector, not into a copy. The card is copied, so cards_ stays
    // complete for the next search.
    entries.push_back(cards_[static_cast<std::size_t>(pipeline - pipelines.data())]);
  }
  const bool emptyLibrary = model_.library().pipelines.empty();
  // Read before the entries are moved into the grid; afterwards their content can't be relied on.
  const bool none = entries.empty();
  grid_->setEntries(std::move(entries));
  grid_->setVisible(!none);
  // With five pipelines and no match only this state shows; with an empty library `none` is true
  // as well, but only the start state shows.
  noMatch_->setVisible(none && !emptyLibrary);
  start_->setVisible(emptyLibrary);
}

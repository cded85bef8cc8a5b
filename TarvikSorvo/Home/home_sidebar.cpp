/*
 * Builds the home's side column and keeps it in step with the model. User actions go to the model,
 * or out through removeRequested and the settings callback, and the widgets change when the
 * model's signals return. Two refresh paths split the work: render handles the enabled state and
 * the search field, renderRows rebuilds the list. shownDraft_ links the list to the draft signal,
 * so a rebuild happens there only when a different draft is open.
 */
#include "home_sidebar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Home/home_filter.h"
#include "Home/pipeline_list.h"
#include "sorvo_model.h"
#include "tarvik_ui/accessibility.h"
#include "tarvik_ui/app_theme.h"
#include "tarvik_ui/buttons.h"
#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/symbols.h"
#include "tarvik_ui/text_style.h"

using TarvikTextStyle::Style;
using TarvikTextStyle::Tone;

SorvoHomeSidebar::SorvoHomeSidebar(SorvoModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("homeSidebar"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(18, 18, 18, 18);
  column->setSpacing(18);

  auto* heading = new QHBoxLayout;
  heading->setSpacing(11);
  heading->addWidget(
      TarvikSymbols::label(QStringLiteral("point.3.connected.trianglepath.dotted"), 30, TarvikSymbols::LabelTint::accent));
  QLabel* title = TarvikPlainText::label(QStringLiteral("tarvik Sorvo"));
  title->setObjectName(QStringLiteral("homeHeading"));
  QFont titleFont = TarvikTextStyle::font(Style::body, QFont::DemiBold);
  // Scales the body font instead of fixing a size: a 13 point body gives a 24 point heading, and
  // other body sizes keep the ratio.
  titleFont.setPointSizeF(titleFont.pointSizeF() * 24.0 / 13.0);
  title->setFont(titleFont);
  heading->addWidget(title);
  heading->addStretch(1);
  // Widgets in a nested layout get this widget as parent only once that layout is attached here.
  column->addLayout(heading);

  all_ = TarvikButtons::bordered(QStringLiteral("All pipelines"));
  all_->setObjectName(QStringLiteral("allPipelinesButton"));
  TarvikButtons::setSymbol(all_, QStringLiteral("square.grid.2x2"));
  TarvikAccessibility::setHelp(all_, QStringLiteral("All pipelines"));
  all_->setStyleSheet(QStringLiteral("text-align: left; padding: 6px 10px;"));
  all_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(all_, &QPushButton::clicked, this, [this] { model_.select(std::nullopt); });
  column->addWidget(all_);

  search_ = new QLineEdit;
  search_->setObjectName(QStringLiteral("searchField"));
  search_->setPlaceholderText(QStringLiteral("Find a pipeline"));
  search_->setClearButtonEnabled(false);
  // textEdited fires for user input only, so the setText call in render does not echo back into
  // the model.
  connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.setSearch(text); });
  column->addWidget(search_);

  auto* header = new QHBoxLayout;
  QLabel* pipelines = TarvikPlainText::label(QStringLiteral("PIPELINES"));
  TarvikTextStyle::apply(pipelines, Style::caption, QFont::Medium);
  TarvikTextStyle::setTone(pipelines, Tone::secondary);
  header->addWidget(pipelines);
  header->addStretch(1);
  create_ = TarvikButtons::bordered(QString(), nullptr, TarvikButtons::Size::small);
  create_->setObjectName(QStringLiteral("sidebarNewButton"));
  TarvikButtons::setSymbol(create_, QStringLiteral("plus"));
  TarvikAccessibility::setHelp(create_, QStringLiteral("New pipeline"));
  TarvikAccessibility::setLabel(create_, QStringLiteral("New pipeline"));
  connect(create_, &QPushButton::clicked, this, [this] { model_.create(); });
  header->addWidget(create_);
  column->addLayout(header);

  list_ = new SorvoPipelineList;
  connect(list_, &SorvoPipelineList::openRequested, this, [this](SorvoUUID id) { model_.select(id); });
  connect(list_, &SorvoPipelineList::removeRequested, this, &SorvoHomeSidebar::removeRequested);
  // The stretch gives the list all spare height, which holds the settings button at the bottom.
  column->addWidget(list_, 1);

  settings_ = TarvikButtons::plain(QStringLiteral("Settings"));
  settings_->setObjectName(QStringLiteral("sidebarSettingsButton"));
  TarvikButtons::setSymbol(settings_, QStringLiteral("gearshape"));
  TarvikAccessibility::setHelp(settings_, QStringLiteral("Settings"));
  settings_->setStyleSheet(QStringLiteral("text-align: left;"));
  settings_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(settings_, &QPushButton::clicked, this, [this] {
    // The callback is looked up at click time, so it may be set after construction; while it is
    // empty a click does nothing.
    if (openSettings_) openSettings_();
  });
  column->addWidget(settings_);

  // The loop variable has one deduced type, so every signal listed must share the same signature.
  // searchChanged is in both loops because it affects the field as well as the rows.
  for (auto signal : {&SorvoModel::workingChanged, &SorvoModel::aiWorkingChanged, &SorvoModel::readOnlyChanged,
                      &SorvoModel::searchChanged}) {
    connect(&model_, signal, this, &SorvoHomeSidebar::render);
  }
  for (auto signal : {&SorvoModel::libraryChanged, &SorvoModel::runningChanged, &SorvoModel::searchChanged}) {
    connect(&model_, signal, this, &SorvoHomeSidebar::renderRows);
  }
  // Rows show the saved pipelines; an edit of the open draft changes only
  // which row is selected when another draft opens, so typing in the
  // editor does not rebuild the list.
  connect(&model_, &SorvoModel::draftChanged, this, [this] {
    std::optional<SorvoUUID> open;
    if (model_.draft()) open = model_.draft()->id;
    // Opening the first draft or closing the last also counts as a difference, since an empty
    // optional never equals an id.
    if (open != shownDraft_) renderRows();
  });
  render();
  renderRows();
}

void SorvoHomeSidebar::render() {
  // Disabling the sidebar disables all its children, so any one of the three states blocks search,
  // list and buttons together.
  setEnabled(!(model_.working() || model_.aiWorking() || model_.readOnly()));
  // Setting equal text would still move the cursor to the end, disturbing someone typing in the
  // middle of a word.
  if (search_->text() != model_.search()) search_->setText(model_.search());
}

void SorvoHomeSidebar::renderRows() {
  const auto& running = model_.running();
  std::vector<SorvoPipelineListModel::Row> rows;
  // The filter takes a view, so the converted text needs a named string that outlives the call.
  const std::string search = model_.search().toStdString();
  for (const SorvoPipeline* pipeline : sorvoFiltered(model_.library(), search)) {
    rows.push_back(SorvoPipelineListModel::row(*pipeline, running.count(pipeline->id) > 0));
  }
  std::optional<SorvoUUID> selected;
  if (model_.draft()) selected = model_.draft()->id;
  // Recorded on every rebuild, whatever caused it, so the draft handler compares with what the
  // list really shows.
  shownDraft_ = selected;
  // A rebuild keeps the highlight on the same pipeline where it is still listed.
  const auto highlighted = list_->highlighted();
  // The highlight is read before this call because the rows it refers to are replaced here.
  list_->listModel()->setRows(std::move(rows), selected);
  if (highlighted && list_->listModel()->indexOf(*highlighted) >= 0) {
    list_->highlight(*highlighted);
  } else if (selected && list_->listModel()->indexOf(*selected) >= 0) {
    list_->highlight(*selected);
  }
}

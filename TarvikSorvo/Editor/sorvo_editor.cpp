/*
 * Builds the pipeline editor's widget tree once, then keeps it in step with the model by redrawing
 * from the current state. User actions go out as edits through the draft binding or as calls on
 * the model; the model's change signals come back to `render`, which reads the state again and
 * updates the widgets. The selection, the tab and the help flag belong to the editor itself, and
 * their setters return early on an unchanged value, which ends signal loops. Step edits follow one
 * order: refuse, change the draft, drop the preview and proposal, then move the selection if
 * needed. `build` has to run before anything that touches `parts_`.
 */
#include "Editor/sorvo_editor.h"

#include <QAction>
#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "Editor/editor_panes.h"
#include "Editor/sorvo_flow_canvas.h"
#include "Guide/sorvo_guide.h"
#include "Editor/workspace_bar_layout.h"
#include "SorvoInspector/sorvo_inspector.h"
#include "sorvo/executor.h"
#include "sorvo_model.h"
#include "tarvik_ui/accessibility.h"
#include "tarvik_ui/app_theme.h"
#include "tarvik_ui/binding.h"
#include "tarvik_ui/divider.h"
#include "tarvik_ui/buttons.h"
#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/popover.h"
#include "tarvik_ui/segmented_control.h"
#include "tarvik_ui/shared_defaults.h"
#include "tarvik_ui/symbols.h"
#include "tarvik_ui/text_style.h"

namespace {

// Checked before an insertion: with 29 rules one more is accepted, with 30 the insertion is
// refused.
constexpr std::size_t kRuleLimit = 30;

// Returned without a parent; the layout it is added to gives it one, and with that an owner.
QWidget* line(Qt::Orientation orientation) { return new TarvikDivider(orientation); }

// Keeps the order of the rules, so comparing two results detects a reordering as well as an added
// or removed rule.
std::vector<SorvoUUID> ruleIDs(const SorvoPipeline& pipeline) {
  std::vector<SorvoUUID> ids;
  ids.reserve(pipeline.rules.size());
  for (const auto& rule : pipeline.rules) ids.push_back(rule.id);
  return ids;
}

// The cast picks one unsigned 64-bit overload whatever `std::size_t` is on the platform. The
// separators come from the default locale: 1234 gives "1,234" in US English.
QString grouped(std::size_t count) { return QLocale().toString(static_cast<qulonglong>(count)); }

// A symbol label in the secondary tone that follows an appearance switch.
// Size 0: the label's font height.
void setSymbolLabel(QLabel* label, const QString& name, int size = 0) {
  TarvikSymbols::setLabel(label, name, size, TarvikSymbols::LabelTint::secondary);
}

}  // namespace

// Plain pointers into the widget tree, which owns the widgets; deleting this struct deletes none
// of them. They are null until `build` has run.
struct SorvoEditor::Parts {
  QLineEdit* name = nullptr;
  TarvikBusyIndicator* spinner = nullptr;
  QPushButton* cancel = nullptr;
  QPushButton* save = nullptr;
  QPushButton* preview = nullptr;
  QPushButton* run = nullptr;

  TarvikSegmentedControl* tabs = nullptr;
  QPushButton* schedule = nullptr;
  QPushButton* ai = nullptr;
  QToolButton* options = nullptr;
  QAction* dataOverview = nullptr;
  QPushButton* help = nullptr;
  TarvikPopover* helpPopover = nullptr;
  SorvoWorkspaceBarLayout* barLayout = nullptr;

  QStackedWidget* workspace = nullptr;
  SorvoFlowCanvas* flow = nullptr;
  QStackedWidget* data = nullptr;
  QWidget* dataEmpty = nullptr;
  QLabel* dataEmptyTitle = nullptr;
  QPushButton* previewData = nullptr;
  QScrollArea* dataScroll = nullptr;
  // A QPointer because this pane is dropped and made again during the editor's life, whereas the
  // other widgets here are built once.
  QPointer<QWidget> previewPane;
  QWidget* history = nullptr;

  QLabel* stateSymbol = nullptr;
  QLabel* state = nullptr;
  QLabel* saved = nullptr;
  QWidget* rows = nullptr;
  QLabel* rowsIn = nullptr;
  QLabel* rowsOut = nullptr;
  QLabel* steps = nullptr;

  QHBoxLayout* mainRow = nullptr;
  QWidget* inspectorDivider = nullptr;
};

SorvoEditor::SorvoEditor(SorvoModel& model, SorvoDraftBinding pipe, std::optional<SorvoStage> selection,
                         QWidget* parent)
    : SorvoEditor(model, std::move(pipe), selection, tarvikSharedDefaults(), parent) {}

SorvoEditor::SorvoEditor(SorvoModel& model, SorvoDraftBinding pipe, std::optional<SorvoStage> selection,
                         TarvikDefaults& settings, QWidget* parent)
    : QWidget(parent), model_(model), pipe_(std::move(pipe)), settings_(settings), selection_(selection) {
  setObjectName(QStringLiteral("editor"));
  parts_ = new Parts;
  const SorvoPipeline current = pipe_.get();
  ruleIDs_ = ruleIDs(current);
  includeProfile_ = current.includeProfile;
  build();
  // The signals listed must share one signature, or the braced list has no common type to deduce.
  // They can share a slot because `render` takes no account of which one fired.
  for (auto signal : {&SorvoModel::workingChanged, &SorvoModel::aiWorkingChanged, &SorvoModel::runningChanged,
                      &SorvoModel::readOnlyChanged, &SorvoModel::previewChanged, &SorvoModel::noticeChanged}) {
    connect(&model_, signal, this, &SorvoEditor::render);
  }
  // Kept out of the list above because a changed draft may also invalidate the selection, which
  // has to be settled before the redraw.
  connect(&model_, &SorvoModel::draftChanged, this, &SorvoEditor::onDraftChanged);
  // A new pipeline opens with its origin in the inspector.
  if (current.source.location.empty() && !selection_) selection_ = SorvoStage::source();
  // Called even with nothing selected, since it also hides the divider. The selection was assigned
  // directly above, so the inspector has to be built here by hand; `render` then hands the
  // selection to the canvas.
  rebuildInspector();
  render();
}

SorvoEditor::~SorvoEditor() {
  // The inspector and panes go with the widget tree; the parts are ours.
  delete parts_;
}

// Most widgets are created without a parent and receive one when their layout or stack is
// installed. The order of additions is the order on screen, and the inspector relies on it: it is
// appended to `mainRow` later and so lands to the right of the divider.
void SorvoEditor::build() {
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildTitleBar());
  column->addWidget(line(Qt::Horizontal));

  parts_->mainRow = new QHBoxLayout;
  parts_->mainRow->setContentsMargins(0, 0, 0, 0);
  parts_->mainRow->setSpacing(0);
  auto* main = new QWidget;
  main->setObjectName(QStringLiteral("workspaceColumn"));
  auto* mainColumn = new QVBoxLayout(main);
  mainColumn->setContentsMargins(0, 0, 0, 0);
  mainColumn->setSpacing(0);
  mainColumn->addWidget(buildWorkspaceBar());
  mainColumn->addWidget(line(Qt::Horizontal));

  parts_->workspace = new QStackedWidget;
  parts_->workspace->setObjectName(QStringLiteral("workspace"));
  // The canvas changes nothing itself: it selects, inserts, moves and
  // removes through the editor, whose refusals apply.
  SorvoFlowCanvasActions canvas;
  // Uses `setSelection`, not the toggling `showStage`: choosing the selected card again leaves the
  // inspector open, and an empty stage closes it.
  canvas.select = [this](const std::optional<SorvoStage>& stage) { setSelection(stage); };
  canvas.insert = [this](SorvoOperation operation, int index) { insert(operation, index); };
  canvas.move = [this](const SorvoUUID& id, int offset) { moveRule(id, offset); };
  canvas.remove = [this](const SorvoStage& stage) { removeStage(stage); };
  parts_->flow = new SorvoFlowCanvas(std::move(canvas));
  parts_->flow->setObjectName(QStringLiteral("flowCanvas"));
  parts_->workspace->addWidget(parts_->flow);

  // Two pages, the empty state and the scrolled preview; `renderData` picks one by whether the
  // model holds a preview.
  parts_->data = new QStackedWidget;
  parts_->data->setObjectName(QStringLiteral("dataWorkspace"));
  parts_->dataEmpty = new QWidget;
  parts_->dataEmpty->setObjectName(QStringLiteral("dataEmptyState"));
  auto* empty = new QVBoxLayout(parts_->dataEmpty);
  empty->setSpacing(16);
  empty->addStretch(1);
  auto* emptySymbol = new QLabel;
  emptySymbol->setObjectName(QStringLiteral("dataEmptySymbol"));
  emptySymbol->setAlignment(Qt::AlignCenter);
  setSymbolLabel(emptySymbol, QStringLiteral("tablecells"), 32);
  empty->addWidget(emptySymbol, 0, Qt::AlignHCenter);
  parts_->dataEmptyTitle = new QLabel;
  parts_->dataEmptyTitle->setObjectName(QStringLiteral("dataEmptyTitle"));
  parts_->dataEmptyTitle->setTextFormat(Qt::PlainText);
  TarvikTextStyle::apply(parts_->dataEmptyTitle, TarvikTextStyle::Style::headline);
  empty->addWidget(parts_->dataEmptyTitle, 0, Qt::AlignHCenter);
  parts_->previewData = TarvikButtons::prominent(QStringLiteral("Preview data"));
  parts_->previewData->setObjectName(QStringLiteral("previewDataButton"));
  TarvikButtons::setSymbol(parts_->previewData, QStringLiteral("eye"));
  // No tab change is needed here, unlike the title bar's Preview button, because this button sits
  // on the Data page itself.
  connect(parts_->previewData, &QPushButton::clicked, this, [this] { model_.validate(); });
  empty->addWidget(parts_->previewData, 0, Qt::AlignHCenter);
  empty->addStretch(1);
  parts_->data->addWidget(parts_->dataEmpty);
  parts_->dataScroll = new QScrollArea;
  parts_->dataScroll->setObjectName(QStringLiteral("dataScroll"));
  // Lets the pane follow the viewport's width instead of keeping its own size hint.
  parts_->dataScroll->setWidgetResizable(true);
  parts_->dataScroll->setFrameShape(QFrame::NoFrame);
  // A permanent bar keeps the viewport's width the same whether or not the content overflows, so
  // the pane does not reflow as rows arrive.
  parts_->dataScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  parts_->data->addWidget(parts_->dataScroll);
  parts_->workspace->addWidget(parts_->data);

  // Built once and kept for the editor's whole life, unlike the preview pane; the stack becomes
  // its parent on the next line.
  parts_->history = makeSorvoHistoryPane(model_, pipe_, nullptr);
  parts_->workspace->addWidget(parts_->history);
  mainColumn->addWidget(parts_->workspace, 1);
  mainColumn->addWidget(line(Qt::Horizontal));
  mainColumn->addWidget(buildStatusBar());
  // The only stretch in the row, so this column gives up width when the inspector appears and
  // takes it back when it goes.
  parts_->mainRow->addWidget(main, 1);

  parts_->inspectorDivider = line(Qt::Vertical);
  parts_->mainRow->addWidget(parts_->inspectorDivider);
  column->addLayout(parts_->mainRow, 1);
}

// Cancel and the group Save, Preview and Run are all in the row at once; `render` shows one or the
// other depending on whether the editor is busy.
QWidget* SorvoEditor::buildTitleBar() {
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("titleBar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(22, 18, 22, 18);
  row->setSpacing(10);

  parts_->name = new QLineEdit;
  parts_->name->setObjectName(QStringLiteral("pipelineNameField"));
  parts_->name->setPlaceholderText(QStringLiteral("Pipeline name"));
  parts_->name->setAccessibleName(QStringLiteral("Pipeline name"));
  // A plain field: the title sits on the bar itself, with no box behind it.
  // A style sheet, since the appearance switch replaces widget palettes.
  parts_->name->setFrame(false);
  parts_->name->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
  parts_->name->setMinimumWidth(100);
  parts_->name->setFont(TarvikTextStyle::font(TarvikTextStyle::Style::title3, QFont::DemiBold));
  // Trimming and the length limit are the save's; the field edits as typed.
  TarvikBinding::text(
      parts_->name, [this] { return QString::fromStdString(pipe_.get().name); },
      [this](const QString& text) { pipe_.edit([&](SorvoPipeline& p) { p.name = text.toStdString(); }); })
      ->refreshOn(&model_, &SorvoModel::draftChanged);
  row->addWidget(parts_->name, 1);

  parts_->spinner = new TarvikBusyIndicator(bar);
  parts_->spinner->setObjectName(QStringLiteral("busySpinner"));
  row->addWidget(parts_->spinner);

  parts_->cancel = TarvikButtons::bordered(QStringLiteral("Cancel"));
  parts_->cancel->setObjectName(QStringLiteral("cancelButton"));
  connect(parts_->cancel, &QPushButton::clicked, this, [this] { model_.cancel(); });
  row->addWidget(parts_->cancel);

  parts_->save = TarvikButtons::bordered(QString());
  parts_->save->setObjectName(QStringLiteral("saveButton"));
  TarvikButtons::setSymbol(parts_->save, QStringLiteral("square.and.arrow.down"));
  // The shortcut is the application's Save command; the button names it.
  TarvikAccessibility::setHelp(parts_->save, QStringLiteral("Save pipeline · ") +
                                                 QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText));
  // The button has a symbol and no text, so assistive tools need this name.
  TarvikAccessibility::setLabel(parts_->save, QStringLiteral("Save pipeline"));
  connect(parts_->save, &QPushButton::clicked, this, [this] { model_.saveDraft(); });
  row->addWidget(parts_->save);

  parts_->preview = TarvikButtons::bordered(QStringLiteral("Preview"));
  parts_->preview->setObjectName(QStringLiteral("previewButton"));
  TarvikButtons::setSymbol(parts_->preview, QStringLiteral("eye"));
  TarvikAccessibility::setHelp(parts_->preview, QStringLiteral("Preview pipeline"));
  connect(parts_->preview, &QPushButton::clicked, this, [this] {
    // The tab changes first, so the Data page is already in view while the preview is being
    // prepared.
    setTab(SorvoWorkspaceTab::data);
    model_.validate();
  });
  row->addWidget(parts_->preview);

  parts_->run = TarvikButtons::prominent(QStringLiteral("Run"));
  parts_->run->setObjectName(QStringLiteral("runButton"));
  TarvikButtons::setSymbol(parts_->run, QStringLiteral("play.fill"));
  connect(parts_->run, &QPushButton::clicked, this, &SorvoEditor::runPressed);
  row->addWidget(parts_->run);
  return bar;
}

QWidget* SorvoEditor::buildWorkspaceBar() {
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("workspaceBar"));
  parts_->barLayout = new SorvoWorkspaceBarLayout(bar);
  parts_->barLayout->setContentsMargins(20, 12, 20, 12);

  parts_->tabs = new TarvikSegmentedControl(QStringLiteral("Workspace"));
  parts_->tabs->setObjectName(QStringLiteral("workspaceTabs"));
  // The segments are added in `allCases` order and a click is mapped back through the same list.
  // `render` instead uses the enum's numeric value as the index, so the enum values and `allCases`
  // have to stay in the same order, counted from 0.
  for (SorvoWorkspaceTab tab : SorvoWorkspaceTabs::allCases) {
    parts_->tabs->addSegment(SorvoWorkspaceTabs::rawValue(tab));
  }
  // Three segments of 72 fill the fixed width of 216 exactly; a fourth tab would need both numbers
  // changed.
  parts_->tabs->setSegmentWidth(216 / 3);
  parts_->tabs->setFixedWidth(216);
  TarvikAccessibility::setHelp(parts_->tabs, QStringLiteral("Pipeline workspace"));
  connect(parts_->tabs, &TarvikSegmentedControl::chosen, this, [this](int index) {
    // The lower bound matters because of the cast below: an index of -1 would become a huge
    // `std::size_t`.
    if (index >= 0 && index < static_cast<int>(SorvoWorkspaceTabs::allCases.size())) {
      setTab(SorvoWorkspaceTabs::allCases[static_cast<std::size_t>(index)]);
    }
  });
  parts_->barLayout->addWidget(parts_->tabs);

  auto* actions = new QWidget;
  actions->setObjectName(QStringLiteral("workspaceActions"));
  auto* row = new QHBoxLayout(actions);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  // Has no text and no label yet; `render` sets its help and accessible name from the draft's
  // schedule.
  parts_->schedule = TarvikButtons::bordered(QString(), nullptr, TarvikButtons::Size::small);
  parts_->schedule->setObjectName(QStringLiteral("scheduleButton"));
  TarvikButtons::setSymbol(parts_->schedule, QStringLiteral("clock"));
  // A second click on the same button closes the inspector again, because `showStage` toggles.
  connect(parts_->schedule, &QPushButton::clicked, this, [this] { showStage(SorvoStage::schedule()); });
  row->addWidget(parts_->schedule);

  parts_->ai = TarvikButtons::bordered(QStringLiteral("AI"), nullptr, TarvikButtons::Size::small);
  parts_->ai->setObjectName(QStringLiteral("aiButton"));
  TarvikButtons::setSymbol(parts_->ai, QStringLiteral("sparkles"));
  TarvikAccessibility::setHelp(parts_->ai, QStringLiteral("Edit with AI"));
  TarvikAccessibility::setLabel(parts_->ai, QStringLiteral("Edit with AI"));
  connect(parts_->ai, &QPushButton::clicked, this, [this] { showStage(SorvoStage::ai()); });
  row->addWidget(parts_->ai);

  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("pipelineOptionsMenu"));
  parts_->dataOverview = menu->addAction(QStringLiteral("Data overview"));
  parts_->dataOverview->setObjectName(QStringLiteral("dataOverviewAction"));
  parts_->dataOverview->setCheckable(true);
  // Connected to `triggered`, which Qt emits for a user's choice but not for `setChecked`. With
  // `toggled`, the `setChecked` call in `render` would write back into the draft.
  connect(parts_->dataOverview, &QAction::triggered, this, [this](bool on) {
    // Tested again at the moment of the click, as in the step edits, so the refusal does not
    // depend on the action having been disabled in time.
    if (busy() || model_.readOnly()) return;
    pipe_.edit([on](SorvoPipeline& p) { p.includeProfile = on; });
  });
  const QColor menuColor = TarvikTextStyle::foreground(TarvikTextStyle::Tone::primary);
  QAction* origin = menu->addAction(TarvikSymbols::icon(QStringLiteral("tray.and.arrow.down"), menuColor),
                                    QStringLiteral("Origin"));
  origin->setObjectName(QStringLiteral("originAction"));
  connect(origin, &QAction::triggered, this, [this] { showStage(SorvoStage::source()); });
  QAction* destination =
      menu->addAction(TarvikSymbols::icon(QStringLiteral("folder"), menuColor), QStringLiteral("Destination"));
  destination->setObjectName(QStringLiteral("destinationAction"));
  connect(destination, &QAction::triggered, this, [this] { showStage(SorvoStage::destination()); });
  parts_->options = TarvikButtons::menuButton(QString(), menu);
  parts_->options->setObjectName(QStringLiteral("optionsButton"));
  TarvikButtons::setSymbol(parts_->options, QStringLiteral("ellipsis"), TarvikTextStyle::Tone::primary);
  TarvikAccessibility::setHelp(parts_->options, QStringLiteral("Pipeline options"));
  TarvikAccessibility::setLabel(parts_->options, QStringLiteral("Pipeline options"));
  row->addWidget(parts_->options);

  parts_->help = TarvikButtons::bordered(QString(), nullptr, TarvikButtons::Size::small);
  parts_->help->setObjectName(QStringLiteral("helpButton"));
  TarvikButtons::setSymbol(parts_->help, QStringLiteral("questionmark.circle"));
  TarvikAccessibility::setHelp(parts_->help, QStringLiteral("Pipeline help"));
  TarvikAccessibility::setLabel(parts_->help, QStringLiteral("Pipeline help"));
  parts_->helpPopover = new TarvikPopover(parts_->help, 360);
  parts_->helpPopover->setObjectName(QStringLiteral("helpPopover"));
  // Covers the popover closing by itself, which would otherwise leave `help_` true and make the
  // next click on the button only reset the flag.
  connect(parts_->helpPopover, &TarvikPopover::closed, this, [this] { setHelpShown(false); });
  connect(parts_->help, &QPushButton::clicked, this, [this] { setHelpShown(!help_); });
  row->addWidget(parts_->help);
  parts_->barLayout->addWidget(actions);
  return bar;
}

QWidget* SorvoEditor::buildStatusBar() {
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("statusBar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(20, 10, 20, 10);
  row->setSpacing(8);
  // Plain text keeps markup characters in a status message from being interpreted as rich text.
  auto label = [&](const QString& name, TarvikTextStyle::Tone tone) {
    auto* l = new QLabel;
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    TarvikTextStyle::apply(l, TarvikTextStyle::Style::caption);
    TarvikTextStyle::setTone(l, tone);
    return l;
  };
  parts_->stateSymbol = label(QStringLiteral("statusSymbol"), TarvikTextStyle::Tone::secondary);
  row->addWidget(parts_->stateSymbol);
  parts_->state = label(QStringLiteral("statusText"), TarvikTextStyle::Tone::secondary);
  row->addWidget(parts_->state);
  parts_->saved = label(QStringLiteral("savedMark"), TarvikTextStyle::Tone::tertiary);
  // The text is fixed; `render` only shows or hides the label.
  parts_->saved->setText(QStringLiteral("· Saved"));
  row->addWidget(parts_->saved);
  row->addStretch(1);
  row->addSpacing(8);
  // "1,234 → 56 rows", the counts in digits of one width so they do not
  // shift as they change; the words stay in the caption font.
  parts_->rows = new QWidget;
  parts_->rows->setObjectName(QStringLiteral("rowCounts"));
  auto* counts = new QHBoxLayout(parts_->rows);
  counts->setContentsMargins(0, 0, 0, 0);
  counts->setSpacing(0);
  parts_->rowsIn = label(QStringLiteral("rowCountIn"), TarvikTextStyle::Tone::secondary);
  parts_->rowsOut = label(QStringLiteral("rowCountOut"), TarvikTextStyle::Tone::secondary);
  // Starts from the caption font and replaces only the families, so size and weight still match
  // the words beside the digits.
  QFont digits = parts_->rowsIn->font();
  digits.setFamilies(QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
  QLabel* arrow = label(QStringLiteral("rowCountArrow"), TarvikTextStyle::Tone::secondary);
  arrow->setText(QStringLiteral(" → "));
  QLabel* word = label(QStringLiteral("rowCountWord"), TarvikTextStyle::Tone::secondary);
  word->setText(QStringLiteral(" rows"));
  // The order of this list is the reading order of the row; only the two counts get the
  // fixed-width font.
  for (QLabel* part : {parts_->rowsIn, arrow, parts_->rowsOut, word}) {
    if (part == parts_->rowsIn || part == parts_->rowsOut) part->setFont(digits);
    counts->addWidget(part);
  }
  row->addWidget(parts_->rows);
  parts_->steps = label(QStringLiteral("stepCount"), TarvikTextStyle::Tone::tertiary);
  row->addWidget(parts_->steps);
  return bar;
}

// The first two flags are model-wide, so a preview or an AI request blocks this editor whichever
// draft it is for. Runs are looked up by id: if only pipeline B is running, an editor on A is not
// busy. Callers that guard an edit test `readOnly` separately.
bool SorvoEditor::busy() const {
  return model_.working() || model_.aiWorking() || model_.running().count(pipe_.id()) > 0;
}

// The new value is stored before the rebuild, because `rebuildInspector` reads `selection_` to
// decide what to build. The signal comes last, when inspector and canvas already agree with it.
void SorvoEditor::setSelection(std::optional<SorvoStage> stage) {
  if (selection_ == stage) return;
  selection_ = stage;
  rebuildInspector();
  parts_->flow->setSelection(selection_);
  emit selectionChanged();
}

// `tab_` has to be set before `render`, which reads it to choose the page and the step count's
// visibility; listeners are told after the redraw.
void SorvoEditor::setTab(SorvoWorkspaceTab tab) {
  if (tab_ == tab) return;
  tab_ = tab;
  render();
  emit tabChanged();
}

void SorvoEditor::setHelpShown(bool shown) {
  if (help_ == shown) return;
  // Stored before the popover is touched: closing it can report `closed`, which calls this method
  // again with false, and that nested call then returns at once. The `isOpen` checks below cover a
  // popover that has already changed state on its own.
  help_ = shown;
  if (help_) {
    // The guide is built on first use.
    if (!parts_->helpPopover->content()) parts_->helpPopover->setContent(new SorvoGuide);
    if (!parts_->helpPopover->isOpen()) parts_->helpPopover->open();
  } else if (parts_->helpPopover->isOpen()) {
    parts_->helpPopover->close();
  }
}

void SorvoEditor::setOpenSettings(std::function<void()> action) {
  // Stored as well as forwarded, because the inspector is replaced with each selection and every
  // new one is handed this copy.
  openSettings_ = std::move(action);
  if (inspector_) inspector_->setOpenSettings(openSettings_);
}

// With the schedule selected, asking for the schedule clears the selection; with another stage or
// nothing selected, it selects the schedule. An empty selection compares unequal to any stage.
void SorvoEditor::showStage(const SorvoStage& stage) {
  setSelection(selection_ == stage ? std::nullopt : std::optional<SorvoStage>(stage));
}

// Works on a copy of the pipeline and writes it back in one `set`, so a refused write leaves the
// preview, proposal, selection and tab as they were.
void SorvoEditor::insert(SorvoOperation operation, int index) {
  if (busy() || model_.readOnly()) return;
  SorvoPipeline pipeline = pipe_.get();
  if (!pipe_.isCurrent() || pipeline.rules.size() >= kRuleLimit) return;
  SorvoRule rule = SorvoRule::make(operation);
  const int count = static_cast<int>(pipeline.rules.size());
  // With 3 rules, an index of 7 becomes 3 and appends, and -1 becomes 0 and prepends. Without the
  // clamp, the iterator below could fall outside the vector.
  const int at = std::clamp(index, 0, count);
  pipeline.rules.insert(pipeline.rules.begin() + at, rule);
  if (!pipe_.set(pipeline)) return;
  model_.clearPreview();
  model_.clearProposal();
  // Selected only once the draft holds the rule, since the inspector is built for it right away.
  // The vector received a copy, so the local `rule` still carries the matching id.
  setSelection(SorvoStage::rule(rule.id));
  setTab(SorvoWorkspaceTab::flow);
}

// Exchanges two rules instead of shifting those in between: offset 2 on the first of A, B, C gives
// C, B, A. For offsets of 1 and -1 this equals a move. The selection is held by id, so it follows
// the rule to its new place.
void SorvoEditor::moveRule(const SorvoUUID& id, int offset) {
  if (busy() || model_.readOnly()) return;
  SorvoPipeline pipeline = pipe_.get();
  const auto found = std::find_if(pipeline.rules.begin(), pipeline.rules.end(),
                                  [&](const SorvoRule& rule) { return rule.id == id; });
  if (found == pipeline.rules.end()) return;
  // Signed, so that a step before the start shows up as negative: index 0 with offset -1 gives -1
  // and is refused, where an unsigned value would wrap around.
  const auto index = static_cast<long>(found - pipeline.rules.begin());
  const long target = index + offset;
  if (target < 0 || target >= static_cast<long>(pipeline.rules.size())) return;
  std::swap(pipeline.rules[static_cast<std::size_t>(index)], pipeline.rules[static_cast<std::size_t>(target)]);
  if (!pipe_.set(pipeline)) return;
  model_.clearPreview();
  model_.clearProposal();
}

void SorvoEditor::removeStage(const SorvoStage& stage) {
  if (busy() || model_.readOnly()) return;
  // Cleared before the edit, so no inspector is showing a rule while it disappears. This happens
  // whichever stage was selected, not only when it was the removed one.
  setSelection(std::nullopt);
  // Only rules and the statistics step can be taken out; any other kind of stage falls through
  // without an edit.
  if (stage.isRule()) {
    pipe_.edit([&](SorvoPipeline& p) {
      std::erase_if(p.rules, [&](const SorvoRule& rule) { return rule.id == stage.ruleID(); });
    });
  } else if (stage.kind() == SorvoStage::Kind::profile) {
    pipe_.edit([](SorvoPipeline& p) { p.includeProfile = false; });
  }
  model_.clearPreview();
  model_.clearProposal();
}

void SorvoEditor::runPressed() {
  // Run publishes what is saved, so the draft is saved first; a refused or
  // failed save starts nothing.
  if (!model_.saveDraft()) return;
  const auto& draft = model_.draft();
  // A click that reaches an editor whose draft was closed or replaced
  // meanwhile starts nothing: it never runs another pipeline.
  if (!draft || draft->id != pipe_.id()) return;
  model_.start(draft->id);
}

// Most of the work is skipped when neither the rule list nor the statistics switch changed, as
// when the name is typed. When the binding is no longer current the comparison is left out, and
// the remembered values stay as they are.
void SorvoEditor::onDraftChanged() {
  if (pipe_.isCurrent()) {
    const SorvoPipeline current = pipe_.get();
    std::vector<SorvoUUID> ids = ruleIDs(current);
    // Order counts here: going from A, B to B, A refreshes the remembered list but keeps the
    // selection, because the selected id is still found.
    if (ids != ruleIDs_) {
      // Updated before `setSelection`, whose signal may lead back here; a nested call then
      // compares against the new list.
      ruleIDs_ = std::move(ids);
      if (selection_ && selection_->isRule() &&
          std::find(ruleIDs_.begin(), ruleIDs_.end(), selection_->ruleID()) == ruleIDs_.end()) {
        setSelection(std::nullopt);
      }
    }
    if (includeProfile_ != current.includeProfile) {
      includeProfile_ = current.includeProfile;
      // Matters only when the step was switched off while its own inspector was open; switching it
      // on selects nothing.
      if (!includeProfile_ && selection_ == SorvoStage::profile()) setSelection(std::nullopt);
    }
  }
  render();
}

// Replaces the inspector instead of pointing the old one at another stage, so state inside it does
// not carry over to the next stage.
void SorvoEditor::rebuildInspector() {
  if (inspector_) {
    // Never deleted at once: the change may come from inside one of its own
    // signals (its close button, a field's edit).
    inspector_->hide();
    // The old inspector lives until the event loop deletes it, so it has to leave the row now, or
    // it would still be laid out beside its successor.
    parts_->mainRow->removeWidget(inspector_);
    inspector_->deleteLater();
    // Cleared by hand because a QPointer becomes null only on the actual deletion, which comes
    // later.
    inspector_ = nullptr;
  }
  parts_->inspectorDivider->setVisible(selection_.has_value());
  if (!selection_) return;
  SorvoInspectorActions actions;
  // The callbacks capture the editor, which outlives the inspector as its parent. They lead to the
  // same methods the canvas uses, so the same refusals apply.
  actions.close = [this] { setSelection(std::nullopt); };
  actions.move = [this](const SorvoUUID& id, int offset) { moveRule(id, offset); };
  actions.remove = [this](const SorvoStage& stage) { removeStage(stage); };
  SorvoTextBinding instruction{[this] { return instruction_; }, [this](const QString& text) { instruction_ = text; }};
  inspector_ = new SorvoInspector(model_, pipe_, std::move(instruction), *selection_, std::move(actions), settings_,
                                  this);
  inspector_->setOpenSettings(openSettings_);
  parts_->mainRow->addWidget(inspector_);
  // A child added to a shown parent stays hidden until shown itself.
  inspector_->show();
}

// Safe to repeat, as it derives every widget's state from the model, the draft and the editor's
// own fields and keeps nothing between calls. A new piece of state shown here needs its change
// signal connected in the constructor.
void SorvoEditor::render() {
  const SorvoPipeline pipe = pipe_.get();
  const bool isBusy = busy();
  const bool readOnly = model_.readOnly();
  const bool validated = pipe.isValidated();

  // Title bar.
  parts_->name->setEnabled(!isBusy && !readOnly);
  parts_->spinner->setVisible(isBusy);
  parts_->spinner->setRunning(isBusy);
  parts_->cancel->setVisible(isBusy);
  for (QPushButton* b : {parts_->save, parts_->preview, parts_->run}) {
    b->setVisible(!isBusy);
    b->setEnabled(!readOnly);
  }
  // Has to follow the loop, which enables Run by read-only mode alone. For an editable draft that
  // is not validated, Save and Preview stay enabled and Run is disabled.
  parts_->run->setEnabled(!readOnly && validated);
  TarvikAccessibility::setHelp(parts_->run, validated ? QStringLiteral("Publish a new result")
                                                      : QStringLiteral("Preview the current definition before running"));

  // Workspace bar.
  parts_->tabs->setCurrentIndex(static_cast<int>(tab_));
  const QString scheduleTitle = QString::fromStdString(pipe.schedule.title());
  TarvikAccessibility::setHelp(parts_->schedule, scheduleTitle);
  TarvikAccessibility::setLabel(parts_->schedule, QStringLiteral("Schedule: ") + scheduleTitle);
  parts_->dataOverview->setChecked(pipe.includeProfile);
  parts_->dataOverview->setEnabled(!isBusy && !readOnly);

  // Workspace.
  parts_->flow->setPipeline(pipe);
  // Given after the pipeline, so that the selected stage refers to the steps the canvas has just
  // received.
  parts_->flow->setSelection(selection_);
  // Wider than `busy()`: read-only mode locks the canvas in the same way, although it shows no
  // spinner.
  parts_->flow->setBusy(isBusy || readOnly);
  switch (tab_) {
    case SorvoWorkspaceTab::flow: parts_->workspace->setCurrentWidget(parts_->flow); break;
    case SorvoWorkspaceTab::data: parts_->workspace->setCurrentWidget(parts_->data); break;
    case SorvoWorkspaceTab::history: parts_->workspace->setCurrentWidget(parts_->history); break;
  }
  // Done on every tab, so the Data page is already up to date when it is switched to.
  renderData();

  // Status bar.
  if (isBusy) {
    parts_->stateSymbol->hide();
    // The order decides when several apply: an AI request hides a preview, and a preview hides a
    // run. The last text is reached only when this draft's own run is what makes the editor busy.
    parts_->state->setText(model_.aiWorking() ? QStringLiteral("Planning…")
                           : model_.working() ? QStringLiteral("Previewing…")
                                              : QStringLiteral("Running…"));
  } else {
    parts_->stateSymbol->show();
    setSymbolLabel(parts_->stateSymbol,
                   validated ? QStringLiteral("checkmark.circle") : QStringLiteral("circle.dotted"));
    QString text;
    if (validated) {
      // The notice is shared by every pipeline's runs; only this draft's own
      // publication is shown here.
      const bool ours = model_.noticePipeline() == pipe_.id();
      // Depends on the wording of the model's notice. A notice of "Saved" on a validated draft
      // fails the prefix test and reads "Ready" here, while the separate saved mark below appears
      // through its exact comparison.
      text = ours && model_.notice().startsWith(QLatin1String("Published")) ? model_.notice()
                                                                             : QStringLiteral("Ready");
    } else {
      // A fingerprint on a draft that is not validated means an earlier validation no longer
      // applies; without one the draft has none recorded.
      text = pipe.validatedFingerprint ? QStringLiteral("Preview required") : QStringLiteral("Draft");
    }
    TarvikPlainText::setLabelText(parts_->state, text);
  }
  parts_->saved->setVisible(!isBusy && model_.notice() == QLatin1String("Saved"));
  const auto preview = model_.preview();
  // Both are needed: counts from a preview that no longer matches the draft would mislead. The
  // test also guards the dereferences of `preview` below.
  const bool showRows = preview && validated;
  parts_->rows->setVisible(showRows);
  if (showRows) {
    parts_->rowsIn->setText(grouped(preview->input.rows.size()));
    parts_->rowsOut->setText(grouped(preview->output.rows.size()));
  }
  parts_->steps->setVisible(tab_ == SorvoWorkspaceTab::flow);
  parts_->steps->setText(QString::number(pipe.rules.size()) + QStringLiteral(" steps"));
}

// Builds the preview pane when a preview first appears and keeps it through later redraws, so an
// unrelated model signal does not reset what the user sees in it. It is dropped once the model has
// no preview.
void SorvoEditor::renderData() {
  const bool hasPreview = model_.preview() != nullptr;
  if (hasPreview) {
    if (!parts_->previewPane) {
      auto* padded = new QWidget;
      padded->setObjectName(QStringLiteral("previewPadding"));
      auto* layout = new QVBoxLayout(padded);
      layout->setContentsMargins(22, 22, 22, 22);
      parts_->previewPane = makeSorvoPreviewPane(model_, pipe_, padded);
      layout->addWidget(parts_->previewPane);
      // The scroll area takes ownership of the padding widget, and the pane goes with it as its
      // child.
      parts_->dataScroll->setWidget(padded);
      // A widget set on a scroll area that is already visible stays hidden until it is shown
      // explicitly.
      padded->show();
    }
    parts_->data->setCurrentWidget(parts_->dataScroll);
  } else {
    if (parts_->previewPane) {
      // Dropped with the preview, so the next one starts on its result again.
      if (QWidget* old = parts_->dataScroll->takeWidget()) old->deleteLater();
      // Without this the pointer would stay set until the deferred deletion, and a preview
      // arriving before then would skip building its pane and show an empty scroll area.
      parts_->previewPane = nullptr;
    }
    parts_->data->setCurrentWidget(parts_->dataEmpty);
    TarvikPlainText::setLabelText(parts_->dataEmptyTitle, model_.working() ? QStringLiteral("Preparing preview…")
                                                                            : QStringLiteral("Data preview"));
    // Hidden while a preview is being prepared, as the title then reports the progress; an AI
    // request or a run only disables it.
    parts_->previewData->setVisible(!model_.working());
    parts_->previewData->setEnabled(!busy() && !model_.readOnly());
  }
}

// Null while nothing is selected. The pointer is good only until the next change of selection,
// which replaces the inspector.
SorvoInspector* SorvoEditor::inspector() const { return inspector_.data(); }

/*
 * Builds the side panel for one selected stage of a pipeline and keeps it in step with the model.
 * The constructor fills the shared context, build() lays out the header and the scroll area once,
 * and buildContent() picks the form by the stage's kind. Controls write through the draft binding
 * held in the context; the model's signals then run render(), which refreshes the header and every
 * renderer the builders registered. The context must exist before build() runs, and content_
 * before buildContent(), because the builders read both.
 */
#include "SorvoInspector/sorvo_inspector.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "Editor/schedule_editor.h"
#include "SorvoInspector/info_button_slot.h"
#include "SorvoInspector/inspector_fields.h"
#include "SorvoInspector/inspector_stage_forms.h"
#include "SorvoInspector/inspector_texts.h"
#include "SorvoInspector/rule_fields.h"
#include "sorvo/executor.h"
#include "sorvo_model.h"
#include "tarvik_ui/accessibility.h"
#include "tarvik_ui/app_theme.h"
#include "tarvik_ui/buttons.h"
#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/divider.h"
#include "tarvik_ui/segmented_control.h"
#include "tarvik_ui/symbols.h"
#include "tarvik_ui/text_style.h"

namespace {

QWidget* divider() { return new TarvikDivider(Qt::Horizontal); }

// A column the forms sit in: leading-aligned, spacing 18.
QWidget* formColumn(const QString& objectName, QVBoxLayout** layout) {
  // Made without a parent on purpose: build() adds a returned form to the stack only while its
  // parent is null. The layout goes back through the out pointer so the caller can append its
  // rows.
  auto* form = new QWidget;
  form->setObjectName(objectName);
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(18);
  *layout = column;
  return form;
}

// A caption with its symbol: the statistics rows and the schedule warning.
QWidget* symbolLabel(const QString& symbol, const QString& text, const QColor& color, const QString& objectName) {
  auto* row = new QWidget;
  row->setObjectName(objectName);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(5);
  const QFont font = TarvikTextStyle::font(TarvikTextStyle::Style::caption);
  // The symbol is drawn as tall as one line of the caption font, so it follows the text when the
  // font size changes.
  const int size = QFontMetrics(font).height();
  auto* icon = new QLabel;
  icon->setObjectName(QStringLiteral("symbol"));
  icon->setPixmap(TarvikSymbols::pixmap(symbol, size, color, row->devicePixelRatioF()));
  layout->addWidget(icon);
  auto* label = TarvikPlainText::label(text);
  label->setFont(font);
  // palette() gives a read-only reference, so a copy is changed and set again; the text then has
  // the same colour as the pixmap.
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  layout->addWidget(label);
  layout->addStretch(1);
  return row;
}

// Folds the preview's column names into one string that the rule form compares to notice new
// columns. The null character as separator keeps lists apart that a printable one would merge: the
// single column "a,b" and the two columns "a" and "b" give different keys. Order counts too, and
// without a preview the key is empty.
QString previewColumnsKey(const SorvoModel& model) {
  QStringList names;
  if (auto preview = model.preview()) {
    for (const auto& name : preview->input.columns) names.append(QString::fromStdString(name));
  }
  return names.join(QChar(0));
}

// The same names as a list for the rule form's column menu. Without a preview the list is empty,
// and SorvoRuleFields then offers no menu.
QStringList previewColumns(const SorvoModel& model) {
  QStringList names;
  if (auto preview = model.preview()) {
    for (const auto& name : preview->input.columns) names.append(QString::fromStdString(name));
  }
  return names;
}

}  // namespace

// The first test covers states of the whole model, so they block the inspector of every pipeline.
// The second looks up only this pipeline's id among the running ones: while pipeline A runs, an
// inspector for pipeline B stays editable.
bool SorvoInspectorContext::busy() const {
  if (model.working() || model.aiWorking() || model.readOnly()) return true;
  return model.running().count(pipe.id()) > 0;
}

SorvoInspector::SorvoInspector(SorvoModel& model, SorvoDraftBinding pipe, SorvoTextBinding instruction,
                               SorvoStage stage, SorvoInspectorActions actions, TarvikDefaults& settings,
                               QWidget* parent)
    : QWidget(parent), model_(model), actions_(std::move(actions)) {
  // The fields are filled by position, so adding or reordering members of SorvoInspectorContext
  // means changing this list as well. `pipe` and `instruction` are moved from here and must not be
  // read further down; use the context instead.
  context_.reset(new SorvoInspectorContext{model, std::move(pipe), stage, std::move(instruction), {}, settings,
                                           QString(), false, QStringList()});
  setObjectName(QStringLiteral("inspector"));
  setFixedWidth(kWidth);
  build();
  // One loop can hold these signals only because they share a signature; a signal with arguments
  // needs its own connect. Each of them can change either what the forms show or whether busy()
  // disables them.
  for (auto signal : {&SorvoModel::draftChanged, &SorvoModel::previewChanged, &SorvoModel::workingChanged,
                      &SorvoModel::aiWorkingChanged, &SorvoModel::runningChanged, &SorvoModel::readOnlyChanged}) {
    connect(&model_, signal, this, &SorvoInspector::render);
  }
  render();
}

SorvoInspector::~SorvoInspector() = default;

// Looks the rule up in the draft on each call instead of keeping a copy, so a changed operation
// shows at the next render(). For a rule stage whose rule is gone, `rule` stays empty and the text
// function falls back.
QString SorvoInspector::title() const {
  std::optional<SorvoRule> rule;
  if (stage().isRule()) rule = SorvoRuleBinding(context_->pipe, stage().ruleID()).get();
  return SorvoInspectorTexts::title(stage(), rule);
}

// Uses the same lookup as title(), so the header and its info text describe the same state of the
// rule.
QString SorvoInspector::guidance() const {
  std::optional<SorvoRule> rule;
  if (stage().isRule()) rule = SorvoRuleBinding(context_->pipe, stage().ruleID()).get();
  return SorvoInspectorTexts::guidance(stage(), rule);
}

void SorvoInspector::build() {
  setAutoFillBackground(true);
  auto* body = new QVBoxLayout(this);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);

  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("inspectorHeader"));
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(20, 20, 20, 20);
  headerRow->setSpacing(10);
  title_ = new QLabel;
  title_->setObjectName(QStringLiteral("inspectorTitle"));
  title_->setTextFormat(Qt::PlainText);
  TarvikTextStyle::apply(title_, TarvikTextStyle::Style::headline);
  headerRow->addWidget(title_);
  // The texts given here are only the first ones; render() replaces them through sorvoSetInfoText
  // when the rule or its operation changes.
  info_ = sorvoInfoButton(title(), guidance(), header);
  info_->setObjectName(QStringLiteral("inspectorInfo"));
  headerRow->addWidget(info_);
  headerRow->addStretch(1);
  auto* close = new QToolButton;
  close->setObjectName(QStringLiteral("closeInspectorButton"));
  close->setAutoRaise(true);
  TarvikButtons::setSymbol(close, QStringLiteral("xmark"), TarvikTextStyle::Tone::secondary);
  TarvikAccessibility::setHelp(close, QStringLiteral("Close inspector"));
  TarvikAccessibility::setLabel(close, QStringLiteral("Close inspector"));
  connect(close, &QToolButton::clicked, this, [this] {
    // An empty std::function throws when called, so each action is tested before use and an editor
    // may leave some unset.
    if (actions_.close) actions_.close();
  });
  headerRow->addWidget(close);
  body->addWidget(header);
  body->addWidget(divider());

  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("inspectorScroll"));
  // The content takes the width of the viewport. With the horizontal bar off, this is what makes
  // the forms fit the fixed panel width instead of running out of reach.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("inspectorContent"));
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(20, 20, 20, 20);
  stack->setSpacing(20);
  // Set before the builder runs: the rule and profile builders fetch the stack through
  // content_->layout() and parent their widgets to content_.
  content_ = content;
  if (QWidget* form = buildContent()) {
    // A content builder may add its children straight into the stack (the
    // statistics rows, the rule's fields, divider and action row).
    if (form->parent() == nullptr) stack->addWidget(form);
  }
  stack->addStretch(1);
  scroll->setWidget(content);
  // These two calls come after setWidget() because QScrollArea switches the content's background
  // filling on there. Turned off earlier, it would come back and cover the panel's own base
  // colour.
  scroll->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  body->addWidget(scroll, 1);
  setBackgroundRole(QPalette::Base);
}

// Returns the widget that build() should add, or null for nothing to add. Source, destination and
// schedule hand back a form without a parent and set form_, which render() disables while busy;
// rule and profile fill the stack themselves and enable their controls in their own renderers.
QWidget* SorvoInspector::buildContent() {
  switch (stage().kind()) {
    case SorvoStage::Kind::source: {
      QVBoxLayout* column = nullptr;
      QWidget* form = formColumn(QStringLiteral("sourceForm"), &column);
      column->addWidget(makeSorvoSourceForm(model_, *context_, form));
      form_ = form;
      return form;
    }
    case SorvoStage::Kind::rule: return buildRuleContent();
    case SorvoStage::Kind::profile: return buildProfileContent();
    case SorvoStage::Kind::destination: return buildDestinationForm();
    case SorvoStage::Kind::schedule: return buildScheduleForm();
    case SorvoStage::Kind::ai: return makeSorvoAIInspector(model_, *context_, nullptr);
  }
  return nullptr;
}

// Puts the rule's fields, a divider and the move and remove buttons straight into the stack. The
// holder it returns already has content_ as its parent, so build() does not add it a second time.
QWidget* SorvoInspector::buildRuleContent() {
  auto* stack = static_cast<QVBoxLayout*>(content_->layout());
  const SorvoRuleBinding binding(context_->pipe, stage().ruleID());
  if (!binding.get()) return nullptr;  // the rule is gone: an empty form

  // The fields offer the columns of the source as last previewed, wherever
  // the rule sits; a new preview brings new names, so they are rebuilt then.
  auto* holder = new QWidget(content_);
  holder->setObjectName(QStringLiteral("ruleFieldsHolder"));
  auto* holderLayout = new QVBoxLayout(holder);
  holderLayout->setContentsMargins(0, 0, 0, 0);
  // The renderer is a const lambda stored in a std::function, so what it remembers between calls
  // must sit behind shared pointers. The QPointer also turns null by itself if the fields widget
  // is destroyed.
  auto columnsKey = std::make_shared<QString>();
  auto fields = std::make_shared<QPointer<SorvoRuleFields>>();
  renderers_.push_back([this, holder, holderLayout, binding, columnsKey, fields] {
    const QString key = previewColumnsKey(model_);
    // The first pass always builds, since no fields exist yet. Later passes rebuild only for a
    // different key, so ordinary draft changes leave focus and half-typed text alone.
    if (!*fields || *columnsKey != key) {
      // Never deleted at once: this may run inside one of its own signals.
      if (*fields) {
        (*fields)->hide();
        (*fields)->deleteLater();
      }
      *columnsKey = key;
      *fields = new SorvoRuleFields(binding, previewColumns(model_), holder);
      holderLayout->addWidget(fields->data());
      (*fields)->show();
    }
    (*fields)->setEnabled(!busy());
    (*fields)->render();
  });
  stack->addWidget(holder);
  stack->addWidget(divider());

  auto* actions = new QWidget(content_);
  actions->setObjectName(QStringLiteral("ruleActions"));
  auto* row = new QHBoxLayout(actions);
  row->setContentsMargins(0, 0, 0, 0);
  auto button = [this, actions, row](const QString& name, const QString& symbol, const QString& text) {
    QPushButton* b = TarvikButtons::bordered(QString(), actions);
    b->setObjectName(name);
    TarvikButtons::setSymbol(b, symbol);
    TarvikAccessibility::setHelp(b, text);
    TarvikAccessibility::setLabel(b, text);
    row->addWidget(b);
    return b;
  };
  QPushButton* earlier = button(QStringLiteral("moveEarlierButton"), QStringLiteral("arrow.left"),
                                QStringLiteral("Move earlier"));
  QPushButton* later =
      button(QStringLiteral("moveLaterButton"), QStringLiteral("arrow.right"), QStringLiteral("Move later"));
  row->addStretch(1);
  QPushButton* remove =
      button(QStringLiteral("removeStepButton"), QStringLiteral("trash"), QStringLiteral("Remove step"));
  // The handlers keep the id, not a position: moves change the index, while the id still finds the
  // same rule.
  const SorvoUUID id = stage().ruleID();
  connect(earlier, &QPushButton::clicked, this, [this, id] {
    if (actions_.move) actions_.move(id, -1);
  });
  connect(later, &QPushButton::clicked, this, [this, id] {
    if (actions_.move) actions_.move(id, +1);
  });
  connect(remove, &QPushButton::clicked, this, [this] {
    // The editor's remove clears its selection, which deletes this
    // inspector: run it after this click has returned.
    const SorvoStage shown = stage();
    // The stage is copied into the queued call because stage() refers to memory the inspector
    // owns. With `this` as the context object, Qt drops the call if the inspector is destroyed
    // before it is delivered.
    QMetaObject::invokeMethod(this, [this, shown] {
      if (actions_.remove) actions_.remove(shown);
    }, Qt::QueuedConnection);
  });
  renderers_.push_back([this, earlier, later, remove, id] {
    // The position is searched anew on each render, as any move or removal shifts it. It stays -1
    // when the rule is no longer in the draft.
    const auto rules = context_->pipe.get().rules;
    int index = -1;
    for (std::size_t i = 0; i < rules.size(); ++i) {
      if (rules[i].id == id) {
        index = static_cast<int>(i);
        break;
      }
    }
    const bool idle = !busy();
    earlier->setEnabled(idle && index > 0);
    // With three rules, index 0 allows only later (1 < 3) and index 2 only earlier (3 < 3 fails).
    // The index >= 0 test is needed because a missing rule would otherwise pass as -1 + 1 = 0 < 3.
    later->setEnabled(idle && index >= 0 && index + 1 < static_cast<int>(rules.size()));
    remove->setEnabled(idle);
  });
  stack->addWidget(actions);
  return holder;
}

// Adds the checkbox and fixed captions for the statistics to the stack. The toggle it returns
// already has a parent, which tells build() to leave it where it is.
QWidget* SorvoInspector::buildProfileContent() {
  auto* stack = static_cast<QVBoxLayout*>(content_->layout());
  auto* toggle = new QCheckBox(QStringLiteral("Data overview"), content_);
  toggle->setObjectName(QStringLiteral("dataOverviewToggle"));
  // clicked fires for the user's action but not for setChecked(), so the renderer below can update
  // the box without writing to the draft again.
  connect(toggle, &QCheckBox::clicked, this, [this](bool on) {
    context_->pipe.edit([on](SorvoPipeline& p) { p.includeProfile = on; });
  });
  renderers_.push_back([this, toggle] {
    const bool on = context_->pipe.get().includeProfile;
    if (toggle->isChecked() != on) toggle->setChecked(on);
    toggle->setEnabled(!busy());
  });
  stack->addWidget(toggle);

  const QColor secondary = TarvikTextStyle::foreground(TarvikTextStyle::Tone::secondary);
  auto* counts = new QWidget(content_);
  counts->setObjectName(QStringLiteral("profileCounts"));
  auto* countsRow = new QHBoxLayout(counts);
  countsRow->setContentsMargins(0, 0, 0, 0);
  countsRow->setSpacing(18);
  countsRow->addWidget(symbolLabel(QStringLiteral("square.dashed"), QStringLiteral("Missing"), secondary,
                                   QStringLiteral("missingCaption")));
  countsRow->addWidget(symbolLabel(QStringLiteral("square.on.square"), QStringLiteral("Distinct"), secondary,
                                   QStringLiteral("distinctCaption")));
  countsRow->addStretch(1);
  stack->addWidget(counts);
  QWidget* range = symbolLabel(QStringLiteral("chart.bar.xaxis"), QStringLiteral("Range · mean · median"), secondary,
                               QStringLiteral("rangeCaption"));
  range->setParent(content_);
  stack->addWidget(range);
  return toggle;
}

QWidget* SorvoInspector::buildDestinationForm() {
  QVBoxLayout* column = nullptr;
  QWidget* form = formColumn(QStringLiteral("destinationForm"), &column);
  auto* chooser = new SorvoFileChoice(QStringLiteral("Choose folder…"), QStringLiteral("folder"),
                                      [this] { model_.pickDestination(); });
  chooser->setObjectName(QStringLiteral("destinationChooser"));
  column->addWidget(chooser);

  auto* formatRow = new QHBoxLayout;
  auto* formatLabel = TarvikPlainText::label(QStringLiteral("Format"));
  formatRow->addWidget(formatLabel);
  auto* format = new TarvikSegmentedControl(QStringLiteral("Format"));
  format->setObjectName(QStringLiteral("outputFormatPicker"));
  // Output is CSV or JSON; TSV is read, never written.
  format->addSegment(QStringLiteral("CSV"));
  format->addSegment(QStringLiteral("JSON"));
  connect(format, &TarvikSegmentedControl::chosen, this, [this](int index) {
    // Segment order is the contract here: 1 is JSON and any other index is CSV. The renderer below
    // maps the same way back, so a new segment needs both places changed.
    const SorvoFormat chosen = index == 1 ? SorvoFormat::json : SorvoFormat::csv;
    context_->pipe.edit([chosen](SorvoPipeline& p) { p.outputFormat = chosen; });
  });
  formatRow->addWidget(format);
  formatRow->addStretch(1);
  column->addLayout(formatRow);
  renderers_.push_back([this, chooser, format] {
    // One copy of the draft serves both controls. A stored format that is neither CSV nor JSON
    // gives -1, which matches no segment, and the draft keeps its value until the user picks one.
    const SorvoPipeline pipe = context_->pipe.get();
    chooser->setValue(QString::fromStdString(pipe.destination));
    format->setCurrentIndex(pipe.outputFormat == SorvoFormat::json ? 1
                            : pipe.outputFormat == SorvoFormat::csv ? 0
                                                                    : -1);
  });
  form_ = form;
  return form;
}

QWidget* SorvoInspector::buildScheduleForm() {
  QVBoxLayout* column = nullptr;
  QWidget* form = formColumn(QStringLiteral("scheduleForm"), &column);
  // The binding is captured by value, so the editor's two functions do not depend on this
  // inspector's members.
  const SorvoDraftBinding draft = context_->pipe;
  auto* editor = new SorvoScheduleEditor(
      {[draft] { return draft.get().schedule; },
       [draft](const SorvoSchedule& schedule) { draft.edit([&](SorvoPipeline& p) { p.schedule = schedule; }); }});
  column->addWidget(editor);
  QWidget* warning = symbolLabel(QStringLiteral("pause.circle"), QStringLiteral("Preview required"),
                                 AppTheme::warning().current(), QStringLiteral("previewRequiredWarning"));
  column->addWidget(warning);
  renderers_.push_back([this, editor, warning] {
    const SorvoPipeline pipe = context_->pipe.get();
    // The scheduler never starts a pipeline that is not validated.
    warning->setVisible(!pipe.schedule.isManual() && !pipe.isValidated());
    editor->render();
  });
  form_ = form;
  return form;
}

// Runs once at the end of construction and then on every connected signal, so renderers must cope
// with repeated calls and should write to a widget, not to the draft. form_ is null for the rule,
// profile and AI stages, hence the test.
void SorvoInspector::render() {
  TarvikPlainText::setLabelText(title_, title());
  sorvoSetInfoText(info_, guidance());
  if (form_) form_->setEnabled(!busy());
  for (const auto& renderer : renderers_) renderer();
}

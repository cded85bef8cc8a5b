/*
 * Runs the panel that asks an AI provider for pipeline changes and shows the answer for approval.
 * The constructor builds the widgets once; after that render() derives their state afresh from the
 * model, the stored settings and the instruction, whichever of them changed. Handlers write to the
 * settings store, the instruction binding or the model, and model signals and a settings observer
 * lead back to render(). suggest() resolves the stored provider into one request and hands it to
 * the model, whose pending proposal renderProposal() then turns into rows.
 */
#include "SorvoInspector/ai_inspector.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "Editor/sorvo_labels.h"
#include "SorvoInspector/inspector_context.h"
#include "sorvo/proposal.h"
#include "sorvo_ai_settings.h"
#include "sorvo_model.h"
#include "tarvik_ui/accessibility.h"
#include "tarvik_ui/app_theme.h"
#include "tarvik_ui/binding.h"
#include "tarvik_ui/buttons.h"
#include "tarvik_ui/divider.h"
#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/symbols.h"
#include "tarvik_ui/text_style.h"
#include "tarvik_ui/window_chrome.h"

namespace {

// Looks up a setting's description by its key, so the callers can pass it to sorvoAISetting(). The
// result refers to the entry in kSorvoAIFields itself, not to a copy.
const SorvoAIField& field(std::string_view key) {
  for (const auto& f : kSorvoAIFields) {
    if (f.key == key) return f;
  }
  return kSorvoAIFields.front();  // unreachable: every caller passes a listed key
}

// The label starts empty; callers fill it through TarvikPlainText::setLabelText(), either once or
// on each redraw.
QLabel* textLabel(const QString& objectName, TarvikTextStyle::Style style, QWidget* parent) {
  QLabel* label = TarvikPlainText::label(QString(), parent);
  label->setObjectName(objectName);
  TarvikTextStyle::apply(label, style);
  return label;
}

// Answers are untrusted: a long word must stay inside the pane rather
// than widen it (the label's minimum width would be that word's).
void wrapAnywhere(QLabel* label) {
  label->setWordWrap(true);
  label->setMinimumWidth(1);
}

}  // namespace

// Both suggest() and render() go through this function, so the Local or Cloud status follows the
// same provider rule as the request. The store is read on every call and nothing is cached, so a
// changed setting counts from the next call on.
SorvoAIRequestSettings SorvoAIRequestSettings::resolve(const TarvikDefaults& settings) {
  SorvoAIRequestSettings request;
  const std::string raw = sorvoAISetting(settings, kSorvoAIProviderField);
  // Exact raw values only: "Codex", "" and every other text mean LM Studio.
  request.provider = raw == "codex"    ? SorvoProvider::codex
                     : raw == "claude" ? SorvoProvider::claude
                                       : SorvoProvider::lmStudio;
  // The endpoint is read whichever provider is chosen; only the model and the executable depend on
  // the provider.
  request.endpoint = sorvoAISetting(settings, field(kSorvoLMEndpointKey));
  switch (request.provider) {
    case SorvoProvider::codex:
      request.model = sorvoAISetting(settings, field(kSorvoCodexModelKey));
      request.executable = sorvoAISetting(settings, field(kSorvoCodexPathKey));
      break;
    case SorvoProvider::claude:
      request.model = sorvoAISetting(settings, field(kSorvoClaudeModelKey));
      request.executable = sorvoAISetting(settings, field(kSorvoClaudePathKey));
      break;
    case SorvoProvider::lmStudio:
      request.model = sorvoAISetting(settings, field(kSorvoLMModelKey));
      request.executable = sorvoAISetting(settings, field(kSorvoClaudePathKey));
      break;
  }
  return request;
}

// The order matters: widgets first, then the model's signals, then built_, then the settings
// observer, and last the first render(). An earlier render() returns at once, because it touches
// widgets from every section and some of them would not exist yet.
SorvoAIInspector::SorvoAIInspector(SorvoModel& model, SorvoInspectorContext& context, QWidget* parent)
    : QWidget(parent), model_(model), context_(context), settings_(context.settings) {
  setObjectName(QStringLiteral("aiInspector"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(18);

  // 1. Provider.
  auto* providerRow = new QHBoxLayout;
  QLabel* providerLabel = TarvikPlainText::label(QStringLiteral("Provider"), this);
  provider_ = new QComboBox(this);
  provider_->setObjectName(QStringLiteral("providerPicker"));
  providerLabel->setBuddy(provider_);
  TarvikAccessibility::setLabel(provider_, QStringLiteral("Provider"));
  for (SorvoProvider p : SorvoProviderNames::allCases) {
    // Each row shows the provider's title and carries its raw text as item data. That raw text is
    // what gets stored, and render() finds the row again by it, so the title can change without
    // affecting saved settings. The lengths are passed explicitly, so neither text has to end in a
    // null character.
    provider_->addItem(QString::fromUtf8(SorvoProviderNames::title(p).data(),
                                         static_cast<qsizetype>(SorvoProviderNames::title(p).size())),
                       QString::fromLatin1(SorvoProviderNames::raw(p).data(),
                                           static_cast<qsizetype>(SorvoProviderNames::raw(p).size())));
  }
  // activated fires only when the user picks a row, not when render() calls setCurrentIndex(), so
  // redrawing never writes the setting back.
  connect(provider_, &QComboBox::activated, this, [this](int index) {
    const QString raw = provider_->itemData(index).toString();
    if (!raw.isEmpty()) context_.settings.setString(kSorvoAIProviderKey, raw.toStdString());
    render();
  });
  providerRow->addWidget(providerLabel);
  providerRow->addWidget(provider_, 1);
  column->addLayout(providerRow);

  // 2. Status and the settings button.
  auto* status = new QHBoxLayout;
  statusSymbol_ = new QLabel(this);
  statusText_ = textLabel(QStringLiteral("aiStatusLabel"), TarvikTextStyle::Style::caption, this);
  TarvikTextStyle::setTone(statusText_, TarvikTextStyle::Tone::secondary);
  settingsButton_ = new QToolButton(this);
  settingsButton_->setObjectName(QStringLiteral("aiSettingsButton"));
  settingsButton_->setAutoRaise(true);
  TarvikButtons::setSymbol(settingsButton_, QStringLiteral("gearshape"), TarvikTextStyle::Tone::secondary);
  TarvikAccessibility::setHelp(settingsButton_, QStringLiteral("AI settings"));
  TarvikAccessibility::setLabel(settingsButton_, QStringLiteral("AI settings"));
  tarvikControlFocus(settingsButton_);
  connect(settingsButton_, &QToolButton::clicked, this, [this] {
    // The callback is optional; without one the click does nothing.
    if (context_.openSettings) context_.openSettings();
  });
  status->addWidget(statusSymbol_);
  status->addWidget(statusText_);
  status->addStretch(1);
  status->addWidget(settingsButton_);
  column->addLayout(status);

  // 3. Instruction: 4 to 8 lines, growing with its text.
  instruction_ = new QPlainTextEdit(this);
  instruction_->setObjectName(QStringLiteral("instructionField"));
  instruction_->setPlaceholderText(QStringLiteral("What should change?"));
  instruction_->setTabChangesFocus(true);
  TarvikAccessibility::setLabel(instruction_, QStringLiteral("What should change?"));
  tarvikControlFocus(instruction_);
  // Both binding functions may be unset: reading then gives an empty text and writing is skipped.
  // The setter also redraws, because whether Suggest is enabled depends on what has been typed.
  TarvikBinding::text(
      instruction_, [this] { return context_.instruction.get ? context_.instruction.get() : QString(); },
      [this](const QString& text) {
        if (context_.instruction.set) context_.instruction.set(text);
        render();
      });
  connect(instruction_->document(), &QTextDocument::contentsChanged, this, [this] {
    // The height follows the visual lines within limits: 2 lines still get the room of 4, 6 get 6,
    // and 12 get 8, after which the text scrolls.
    const int lines = std::clamp(instructionLines(), 4, 8);
    const QMargins m = instruction_->contentsMargins();
    // The fixed height covers the whole widget, so everything around the text is added: the frame
    // above and below, the contents margins and the document's own margin on both sides. Without
    // it the last line would be cut off.
    const int frame = 2 * instruction_->frameWidth() + m.top() + m.bottom() +
                      static_cast<int>(2 * instruction_->document()->documentMargin());
    instruction_->setFixedHeight(lines * instruction_->fontMetrics().lineSpacing() + frame);
  });
  // Emitted by hand to set the starting height, since text the binding put in earlier came before
  // the connection above.
  emit instruction_->document()->contentsChanged();
  column->addWidget(instruction_);

  // 4. Preview source, only while the preview does not fit the source.
  preview_ = TarvikButtons::bordered(QStringLiteral("Preview source"), this);
  preview_->setObjectName(QStringLiteral("previewSourceButton"));
  TarvikButtons::setSymbol(preview_, QStringLiteral("eye"));
  // The handler only starts the validation; the button disappears in render() once the model
  // reports that the preview matches the source.
  connect(preview_, &QPushButton::clicked, this, [this] { model_.validate(); });
  auto* previewRow = new QHBoxLayout;
  previewRow->addWidget(preview_);
  previewRow->addStretch(1);
  column->addLayout(previewRow);

  // 5. Suggest, across the whole pane.
  suggest_ = TarvikButtons::prominent(QStringLiteral("Suggest"), this);
  suggest_->setObjectName(QStringLiteral("suggestButton"));
  TarvikButtons::setSymbol(suggest_, QStringLiteral("sparkles"));
  suggest_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  TarvikAccessibility::setHelp(suggest_, QStringLiteral("Suggest pipeline changes"));
  connect(suggest_, &QPushButton::clicked, this, &SorvoAIInspector::suggest);
  column->addWidget(suggest_);

  // 6. The pending proposal.
  proposal_ = new QWidget(this);
  proposal_->setObjectName(QStringLiteral("proposalBlock"));
  auto* block = new QVBoxLayout(proposal_);
  block->setContentsMargins(0, 0, 0, 0);
  block->setSpacing(18);
  block->addWidget(new TarvikDivider(Qt::Horizontal, proposal_));
  auto* header = new QHBoxLayout;
  QLabel* title = textLabel(QStringLiteral("proposalTitle"), TarvikTextStyle::Style::headline, proposal_);
  TarvikPlainText::setLabelText(title, QStringLiteral("Proposal"));
  proposalCount_ = textLabel(QStringLiteral("proposalCount"), TarvikTextStyle::Style::caption, proposal_);
  TarvikTextStyle::setTone(proposalCount_, TarvikTextStyle::Tone::secondary);
  header->addWidget(title);
  header->addStretch(1);
  header->addWidget(proposalCount_);
  block->addLayout(header);
  explanation_ = textLabel(QStringLiteral("proposalExplanation"), TarvikTextStyle::Style::callout, proposal_);
  wrapAnywhere(explanation_);
  explanation_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  block->addWidget(explanation_);
  ruleRows_ = new QWidget(proposal_);
  ruleRows_->setObjectName(QStringLiteral("proposalRules"));
  auto* rows = new QVBoxLayout(ruleRows_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(18);
  block->addWidget(ruleRows_);
  proposalActions_ = new QWidget(proposal_);
  auto* actions = new QHBoxLayout(proposalActions_);
  actions->setContentsMargins(0, 0, 0, 0);
  // Made without a text, because the label contains step counts that renderProposal() fills in.
  apply_ = TarvikButtons::prominent(QString(), proposalActions_);
  apply_->setObjectName(QStringLiteral("applyProposalButton"));
  discard_ = TarvikButtons::bordered(QStringLiteral("Discard"), proposalActions_);
  discard_->setObjectName(QStringLiteral("discardProposalButton"));
  // Apply and Discard change only the model. This panel is redrawn through the signals connected
  // below, so neither handler touches the widgets.
  connect(apply_, &QPushButton::clicked, this, [this] { model_.applyProposal(); });
  connect(discard_, &QPushButton::clicked, this, [this] { model_.clearProposal(); });
  actions->addWidget(apply_);
  actions->addWidget(discard_);
  actions->addStretch(1);
  block->addWidget(proposalActions_);
  column->addWidget(proposal_);
  column->addStretch(1);

  // The list holds pointers to member functions of one type, so a signal with different parameters
  // can't simply be added here; it needs its own connect().
  for (auto signal : {&SorvoModel::draftChanged, &SorvoModel::previewChanged, &SorvoModel::proposalChanged,
                      &SorvoModel::workingChanged, &SorvoModel::aiWorkingChanged, &SorvoModel::runningChanged,
                      &SorvoModel::readOnlyChanged}) {
    connect(&model_, signal, this, &SorvoAIInspector::render);
  }
  built_ = true;
  // The provider may be chosen elsewhere too; the observer may run on
  // another thread and is removed before this panel goes.
  settingsObserver_ = settings_.addObserver([this](const std::string& key) {
    // Only the provider key matters here, as render() shows none of the other AI settings;
    // suggest() reads those when it is called. The queued call moves the redraw to the panel's own
    // thread.
    if (key == kSorvoAIProviderKey) QMetaObject::invokeMethod(this, &SorvoAIInspector::render, Qt::QueuedConnection);
  });
  render();
}

// The inspector's context may already be gone when its children are
// deleted; the settings store outlives both.
SorvoAIInspector::~SorvoAIInspector() { settings_.removeObserver(settingsObserver_); }

bool SorvoAIInspector::busy() const {
  // Runs are looked up by this pipeline's id, so a run of another pipeline leaves the panel
  // usable.
  return model_.working() || model_.aiWorking() || model_.running().count(context_.pipe.get().id) > 0 ||
         model_.readOnly();
}

// Counts lines as displayed, wrapping included: three paragraphs of which the second wraps onto
// three lines give 1 + 3 + 1 = 5. A paragraph that has not been laid out yet reports no lines and
// counts as one.
int SorvoAIInspector::instructionLines() const {
  int lines = 0;
  for (QTextBlock b = instruction_->document()->begin(); b.isValid(); b = b.next()) {
    lines += std::max(1, b.layout() != nullptr ? b.layout()->lineCount() : 1);
  }
  return lines;
}

// Takes the instruction and the settings as they are at this moment. It does not test busy() or
// the preview itself; render() expresses those conditions by disabling the button.
void SorvoAIInspector::suggest() {
  const QString instruction = context_.instruction.get ? context_.instruction.get() : QString();
  const SorvoAIRequestSettings request = SorvoAIRequestSettings::resolve(context_.settings);
  // Untrimmed: the trimmed form only decides whether the button is enabled.
  model_.ask(instruction.toStdString(), request.provider, request.endpoint, request.model, request.executable);
}

void SorvoAIInspector::render() {
  if (!built_) return;  // the instruction's binding may write while the panel is being made
  const bool isBusy = busy();
  const std::string raw = sorvoAISetting(context_.settings, kSorvoAIProviderField);
  provider_->setCurrentIndex(provider_->findData(QString::fromStdString(raw)));  // -1: no row for another text
  provider_->setEnabled(!isBusy);

  // Uses the resolved provider rather than the raw text: a stored "Codex" resolves to LM Studio,
  // so the status reads Local.
  const bool cloud = SorvoAIRequestSettings::resolve(context_.settings).provider != SorvoProvider::lmStudio;
  TarvikPlainText::setLabelText(statusText_, cloud ? QStringLiteral("Cloud") : QStringLiteral("Local"));
  const int size = statusText_->fontMetrics().height();
  statusSymbol_->setPixmap(TarvikSymbols::pixmap(cloud ? QStringLiteral("cloud") : QStringLiteral("desktopcomputer"),
                                                 size, TarvikTextStyle::foreground(TarvikTextStyle::Tone::secondary),
                                                 devicePixelRatioF()));

  instruction_->setEnabled(!isBusy);
  const bool matches = model_.previewMatchesSource();
  preview_->setVisible(!matches);
  preview_->setEnabled(!isBusy);
  const QString instruction = context_.instruction.get ? context_.instruction.get() : QString();
  // Suggest needs three things at once: nothing busy, a preview that matches the source, and an
  // instruction with more than white space in it.
  suggest_->setEnabled(!isBusy && matches && !instruction.trimmed().isEmpty());

  renderProposal();
  // Disabling the container disables Apply and Discard together, while the explanation stays
  // selectable.
  proposalActions_->setEnabled(!isBusy);
}

void SorvoAIInspector::renderProposal() {
  const auto proposal = model_.proposal();
  proposal_->setVisible(proposal != nullptr);
  if (!proposal) {
    // Forgetting the last answer makes the next proposal build its rows anew.
    shownProposal_ = nullptr;
    return;
  }
  const auto count = static_cast<qulonglong>(proposal->rules().size());
  TarvikPlainText::setLabelText(proposalCount_, QStringLiteral("%1 steps").arg(count));
  // Set before the early return below, because the draft can gain or lose steps while the same
  // proposal is pending. With 3 steps in the draft and 5 proposed it reads "Apply 3 → 5 steps".
  apply_->setText(TarvikPlainText::mnemonicFree(
      QStringLiteral("Apply %1 → %2 steps").arg(static_cast<qulonglong>(context_.pipe.get().rules.size())).arg(count)));
  if (shownProposal_ == proposal.get()) return;  // the rows already show this answer
  shownProposal_ = proposal.get();
  TarvikPlainText::setLabelText(explanation_, QString::fromStdString(proposal->explanation()));

  // The cast holds because the constructor gives ruleRows_ a QVBoxLayout.
  auto* rows = static_cast<QVBoxLayout*>(ruleRows_->layout());
  while (QLayoutItem* item = rows->takeAt(0)) {
    // takeAt() only detaches the layout item. The row widget still belongs to ruleRows_ and would
    // stay visible, so it is deleted too, and before the item, which is needed to reach it.
    delete item->widget();
    delete item;
  }
  const QColor accent = AppTheme::accent().current();
  int index = 0;
  for (const SorvoRule& rule : proposal->rules()) {
    auto* row = new QWidget(ruleRows_);
    row->setObjectName(QStringLiteral("proposalRule%1").arg(index++));
    row->setToolTip(TarvikPlainText::toolTip(QString::fromStdString(rule.summary())));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto* symbol = new QLabel(row);
    symbol->setFixedWidth(18);
    symbol->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    symbol->setPixmap(TarvikSymbols::pixmap(SorvoLabels::symbol(rule.operation), 16, accent, devicePixelRatioF()));
    line->addWidget(symbol, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    QLabel* title = textLabel(QStringLiteral("proposalRuleTitle"), TarvikTextStyle::Style::callout, row);
    // Applies the style a second time to give the title a medium weight, which textLabel() has no
    // parameter for.
    TarvikTextStyle::apply(title, TarvikTextStyle::Style::callout, QFont::Medium);
    TarvikPlainText::setLabelText(title, SorvoLabels::title(rule.operation));
    QLabel* detail = textLabel(QStringLiteral("proposalRuleDetail"), TarvikTextStyle::Style::caption, row);
    TarvikTextStyle::setTone(detail, TarvikTextStyle::Tone::secondary);
    TarvikPlainText::setLabelText(detail, SorvoLabels::canvasDetail(rule));
    wrapAnywhere(detail);
    texts->addWidget(title);
    texts->addWidget(detail);
    line->addLayout(texts, 1);
    rows->addWidget(row);
  }
  // A proposal may have no rules. The empty container is then hidden, because a visible one would
  // still add the block's spacing of 18 below the explanation.
  ruleRows_->setVisible(!proposal->rules().empty());
}

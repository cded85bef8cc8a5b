/*
 * Builds the AI settings form and keeps it in step with two sources: the settings store for the
 * text fields, and the controls object for the model menu, status message and progress bar. A
 * user's edit goes through store to the defaults, and the commands read the stored values when
 * they run, not the widgets. Results come back through the changed signal, which makes render
 * redraw everything that depends on the controls. The field table's entries are referred to by
 * address throughout, so they have to stay in place while the tab exists.
 */
#include "Settings/settings_ai_tab.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "Settings/lm_studio_controls.h"
#include "Settings/settings_parts.h"
#include "Settings/settings_section.h"
#include "sorvo_ai_settings.h"
#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/window_chrome.h"

namespace {

// Returns a reference into the table, not a copy, because fields_, tools_ and the edit handlers
// keep the entry's address after the constructor ends.
const SorvoAIField& aiField(std::string_view key) {
  for (const auto& field : kSorvoAIFields) {
    if (field.key == key) return field;
  }
  return kSorvoAIFields.front();  // unreachable: every caller passes a listed key
}

// Model ids come from the server: a very long one is shortened in the
// middle so the menu stays on screen; choosing it still takes all of it.
QString menuIdentifier(const QString& identifier, const QFontMetrics& metrics) {
  return TarvikPlainText::menuText(metrics.elidedText(identifier, Qt::ElideMiddle, 420));
}

}  // namespace

// The address callback reads defaults_ each time it is called, so an edited server address takes
// effect with the next request and needs no notification. defaults_ is declared before controls_
// and is thus bound first. The controls object is a child of the tab and is deleted with it.
SorvoSettingsAITab::SorvoSettingsAITab(TarvikDefaults& defaults, QWidget* parent)
    : QWidget(parent),
      defaults_(defaults),
      controls_(new SorvoLMStudioControls(
          [this] { return sorvoAISetting(defaults_, aiField(kSorvoLMEndpointKey)); }, this)) {
  setObjectName(QStringLiteral("aiTab"));
  auto* column = new QVBoxLayout(this);
  column->setSpacing(12);

  // LM Studio: server, model with the list of the last refresh, commands.
  auto* lmStudio = new SorvoSettingsSection(QStringLiteral("LM Studio"), this);
  lmStudio->setObjectName(QStringLiteral("lmStudioSection"));
  lmStudio->setAccessory(SorvoSettingsParts::infoButton(
      QStringLiteral("Local AI"),
      QStringLiteral("Uses models already installed in LM Studio. Loading can use several GB of memory. No models "
                     "are downloaded by Sorvo. Only the instruction, column schema and rules enter inference."),
      QStringLiteral("lmStudioInfoButton"), lmStudio));
  auto* lmForm = new QFormLayout(lmStudio);
  lmForm->addRow(SorvoSettingsParts::formLabel(QStringLiteral("Local server"), lmStudio),
                 field(aiField(kSorvoLMEndpointKey), QStringLiteral("endpointField")));
  localModel_ = field(aiField(kSorvoLMModelKey), QStringLiteral("localModelField"));
  choose_ = new QToolButton(lmStudio);
  choose_->setObjectName(QStringLiteral("chooseModelButton"));
  choose_->setText(QStringLiteral("Choose"));
  // The button has no action of its own, so a click opens the menu directly. The menu starts empty
  // and is filled by render.
  choose_->setPopupMode(QToolButton::InstantPopup);
  chooseMenu_ = new QMenu(choose_);
  chooseMenu_->setObjectName(QStringLiteral("chooseModelMenu"));
  choose_->setMenu(chooseMenu_);
  tarvikControlFocus(choose_);
  auto* modelRow = new QHBoxLayout;
  modelRow->addWidget(localModel_, 1);
  modelRow->addWidget(choose_);
  lmForm->addRow(SorvoSettingsParts::formLabel(QStringLiteral("Model identifier"), lmStudio), modelRow);

  auto* commands = new QHBoxLayout;
  const auto refresh = [this] { controls_->refresh(); };
  const auto start = [this] { controls_->startServer(); };
  // Takes the identifier from the store at click time. Typing and choosing from the menu both
  // write there, so either way the latest saved choice is loaded.
  const auto load = [this] { controls_->loadModel(sorvoAISetting(defaults_, aiField(kSorvoLMModelKey))); };
  const std::pair<const char*, const char*> kButtons[] = {
      {"Refresh models", "refreshModelsButton"},
      {"Start local server", "startServerButton"},
      {"Load selected model", "loadModelButton"},
  };
  // Paired with kButtons by index, so the order here must match: entry 0 refreshes, 1 starts the
  // server and 2 loads the model. A new button needs an entry in both arrays. connect copies the
  // function, so the array may end with the constructor.
  const std::function<void()> actions[] = {refresh, start, load};
  for (std::size_t i = 0; i < std::size(kButtons); ++i) {
    auto* button = new QPushButton(TarvikPlainText::mnemonicFree(QString::fromLatin1(kButtons[i].first)), lmStudio);
    button->setObjectName(QString::fromLatin1(kButtons[i].second));
    tarvikControlFocus(button);
    connect(button, &QPushButton::clicked, this, actions[i]);
    commands->addWidget(button);
    commandButtons_.push_back(button);
  }
  commands->addStretch(1);
  lmForm->addRow(commands);
  column->addWidget(lmStudio);

  // The two command-line tools.
  struct CLI {
    const char* title;
    const char* tool;
    std::string_view pathKey;
    std::string_view modelKey;
    const char* section;
    const char* pathName;
    const char* modelName;
    const char* foundName;
  };
  constexpr CLI kCLIs[] = {
      {"Codex CLI", "codex", kSorvoCodexPathKey, kSorvoCodexModelKey, "codexSection", "codexPathField",
       "codexModelField", "codexFoundLabel"},
      {"Claude CLI", "claude", kSorvoClaudePathKey, kSorvoClaudeModelKey, "claudeSection", "claudePathField",
       "claudeModelField", "claudeFoundLabel"},
  };
  for (const auto& cli : kCLIs) {
    auto* box = new SorvoSettingsSection(QString::fromLatin1(cli.title), this);
    box->setObjectName(QString::fromLatin1(cli.section));
    auto* form = new QFormLayout(box);
    QLineEdit* path = field(aiField(cli.pathKey), QString::fromLatin1(cli.pathName), QStringLiteral("Automatic"));
    // Must come after field(), which has already connected the same signal to store. Qt calls
    // slots in connection order, so checkTools finds the new path in the store; the other way
    // round it would judge the path from before the keystroke.
    connect(path, &QLineEdit::textEdited, this, &SorvoSettingsAITab::checkTools);
    form->addRow(SorvoSettingsParts::formLabel(QStringLiteral("Executable"), box), path);
    form->addRow(SorvoSettingsParts::formLabel(QStringLiteral("Model"), box),
                 field(aiField(cli.modelKey), QString::fromLatin1(cli.modelName), QStringLiteral("CLI default")));
    // symbolLabel returns the whole row and hands back its text label through this pointer.
    // checkTools later writes the result into that label.
    QLabel* found = nullptr;
    form->addRow(SorvoSettingsParts::symbolLabel(QStringLiteral("terminal"), QString::fromLatin1(cli.foundName),
                                                 &found, box));
    // Registers the tool for checkTools, which sets the line's text. The entry keeps the address
    // of the path setting, so each check reads the current value.
    tools_.push_back({cli.tool, &aiField(cli.pathKey), found});
    column->addWidget(box);
  }

  // The cloud note, in the caption style.
  auto* cloud = new QHBoxLayout;
  QLabel* cloudText = nullptr;
  QWidget* cloudLabel =
      SorvoSettingsParts::symbolLabel(QStringLiteral("cloud"), QStringLiteral("cloudAccountsLabel"), &cloudText, this);
  TarvikPlainText::setLabelText(cloudText, QStringLiteral("Cloud accounts"));
  SorvoSettingsParts::caption(cloudLabel);
  cloud->addWidget(cloudLabel);
  cloud->addWidget(SorvoSettingsParts::infoButton(
      QStringLiteral("Cloud providers"),
      QStringLiteral("Codex and Claude use your existing CLI sign-in and may incur provider charges. Only your "
                     "instruction, schema and rule definitions are shared. Raw rows and file paths are excluded. "
                     "There is no automatic fallback."),
      QStringLiteral("cloudInfoButton"), this));
  cloud->addStretch(1);
  column->addLayout(cloud);

  auto* progress = new QProgressBar(this);
  progress->setObjectName(QStringLiteral("lmStudioProgress"));
  progress->setRange(0, 0);  // runs without a known end
  progress->setTextVisible(false);
  progress->setFixedSize(80, 8);
  progress_ = progress;
  column->addWidget(progress_);

  message_ = TarvikPlainText::label(QString(), this);
  message_->setObjectName(QStringLiteral("aiMessage"));
  message_->setWordWrap(true);
  message_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  SorvoSettingsParts::caption(message_);
  column->addWidget(message_);

  saveFailure_ = TarvikPlainText::label(
      QStringLiteral("Could not save this setting. The previous value stays in use."), this);
  saveFailure_->setObjectName(QStringLiteral("settingsSaveFailure"));
  saveFailure_->setWordWrap(true);
  saveFailure_->setVisible(false);
  column->addWidget(saveFailure_);
  column->addStretch(1);

  // Nothing is requested from the server here. The two calls below only bring the widgets to their
  // first state, and checkTools has to follow the loop that fills tools_. With no models and no
  // message yet, render hides the chooser, the progress bar and the message line.
  connect(controls_, &SorvoLMStudioControls::changed, this, &SorvoSettingsAITab::render);
  checkTools();
  render();
}

// Creates an edit bound to one setting and records it for refreshFields. The handler captures the
// setting by reference, so callers must pass a table entry, as aiField returns; a local or
// temporary would be gone by the first keystroke.
QLineEdit* SorvoSettingsAITab::field(const SorvoAIField& setting, const QString& objectName,
                                     const QString& placeholder) {
  auto* edit = new QLineEdit(this);
  edit->setObjectName(objectName);
  edit->setPlaceholderText(placeholder);
  edit->setText(QString::fromStdString(sorvoAISetting(defaults_, setting)));
  tarvikControlFocus(edit);
  // Only the user's edits are written: showing a value never stores it, so
  // a default stays a default until it is changed.
  connect(edit, &QLineEdit::textEdited, this, [this, &setting](const QString& text) { store(setting, text); });
  fields_.push_back({&setting, edit});
  return edit;
}

// The failure line reflects the latest write only: a later successful save, even of another field,
// hides it again. The edit keeps the typed text after a failed save until refreshFields puts the
// stored value back.
void SorvoSettingsAITab::store(const SorvoAIField& setting, const QString& text) {
  const bool saved = defaults_.setString(setting.key, text.toStdString());
  saveFailure_->setVisible(!saved);
}

void SorvoSettingsAITab::refreshFields() {
  for (const auto& [setting, edit] : fields_) {
    const QString stored = QString::fromStdString(sorvoAISetting(defaults_, *setting));
    // setText moves the cursor to the end, which the comparison avoids for unchanged text. It
    // raises textChanged but not textEdited, so showing a value here does not write it back.
    if (edit->text() != stored) edit->setText(stored);
  }
  checkTools();
}

void SorvoSettingsAITab::checkTools() {
  for (const auto& tool : tools_) {
    // An empty path setting leads to a search by tool name, while a path such as
    // "/opt/tools/codex" counts as found without a look at the disk.
    const bool found = sorvoCLIFound(tool.name, sorvoAISetting(defaults_, *tool.path));
    TarvikPlainText::setLabelText(tool.found, found ? QStringLiteral("CLI found") : QStringLiteral("CLI not found"));
  }
}

// A tool may have been installed or removed while the tab was hidden, so the lines are worked out
// again on each show.
void SorvoSettingsAITab::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  checkTools();
}

// setText does not raise textEdited, so the choice has to be stored explicitly; without that,
// loading would still use the earlier identifier.
void SorvoSettingsAITab::chooseModel(const QString& identifier) {
  localModel_->setText(identifier);
  store(aiField(kSorvoLMModelKey), identifier);
}

// Runs on every changed signal and rebuilds from the controls' current state, so it doesn't matter
// which part changed.
void SorvoSettingsAITab::render() {
  for (QPushButton* button : commandButtons_) button->setEnabled(!controls_->busy());
  progress_->setVisible(controls_->busy());
  TarvikPlainText::setLabelText(message_, controls_->message());
  message_->setVisible(!controls_->message().isEmpty());

  // clear() deletes the actions this menu owns together with their connections, so repeated
  // renders neither pile up entries nor leave old handlers behind.
  chooseMenu_->clear();
  for (const std::string& model : controls_->models()) {
    const QString identifier = QString::fromStdString(model);
    QAction* action = chooseMenu_->addAction(menuIdentifier(identifier, chooseMenu_->fontMetrics()));
    // The full identifier is captured by value: the loop variable is gone when the action fires,
    // and the action's own text may be shortened.
    connect(action, &QAction::triggered, this, [this, identifier] { chooseModel(identifier); });
  }
  // With no models the menu would be empty, so the button goes too and the identifier can still be
  // typed.
  choose_->setVisible(!controls_->models().empty());
}

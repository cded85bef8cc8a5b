/*
 * Shows the settings window with an AI tab and a General tab and writes each AI field to the
 * defaults as the user types. field() ties a line edit to one entry of kSorvoAIFields and lists
 * the pair in fields_. An observer on the defaults leads back to refreshFields(), so changes made
 * elsewhere appear in the open window. The constructor builds both tabs before it registers that
 * observer, and the destructor removes it. The General tab gathers appearance, login start, the
 * library folder, update status and support.
 */
#include "sorvo_settings.h"

#include <QDesktopServices>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "tarvik/info_dictionary.h"
#include "tarvik_ui/appearance.h"
#include "tarvik_ui/appearance_picker.h"
#include "tarvik_ui/control_accent_tint.h"
#include "tarvik_ui/launch_at_login.h"
#include "tarvik_ui/support_settings_footer.h"
#include "tarvik_ui/tarvik_signals.h"
#include "tarvik_ui/window_chrome.h"
#include "tarvik_updates/app_updates.h"

namespace {

QLabel* plainLabel(const QString& objectName, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(objectName);
  // Paths and service texts come from outside: never rich text.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// A tab's form: scrolls when the window is too short for it, and leaves its
// background unpainted so the window canvas shows through.
QScrollArea* tabPage(QWidget* content) {
  // It has no parent yet; QTabWidget::addTab() takes ownership of the page.
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // The viewport and the content each paint a background of their own, so both have to be switched
  // off.
  scroll->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  scroll->setWidget(content);
  return scroll;
}

// Returns a reference to the table entry itself, not a copy, because field() keeps its address for
// as long as the window lives.
const SorvoAIField& aiField(std::string_view key) {
  for (const auto& field : kSorvoAIFields) {
    if (field.key == key) return field;
  }
  return kSorvoAIFields.front();  // unreachable: every caller passes a listed key
}

}  // namespace

SorvoSettings::SorvoSettings(SorvoSettingsTab tab, AppUpdates* updates, bool updateBusy, TarvikDefaults& defaults,
                             std::filesystem::path libraryFolder, QWidget* parent)
    : QWidget(parent, Qt::Window),
      defaults_(defaults),
      updates_(updates),
      updateBusy_(updateBusy),
      libraryFolder_(std::move(libraryFolder)),
      appearance_(new DefaultsAppearanceSetting(defaults, this)) {
  setObjectName(QStringLiteral("sorvoSettingsWindow"));
  setWindowTitle(QStringLiteral("Settings"));
  // The user cannot enlarge the window, so whatever does not fit is reached through the scroll
  // areas of the tabs.
  setFixedSize(650, 650);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("settingsTabs"));
  tabs_->setDocumentMode(true);  // no pane frame over the canvas
  // The order matters: tab() and setTab() take index 0 for AI and index 1 for General.
  tabs_->addTab(tabPage(buildAITab()), QStringLiteral("AI"));
  tabs_->addTab(tabPage(buildGeneralTab()), QStringLiteral("General"));
  layout->addWidget(tabs_);
  setTab(tab);

  // Another view (the AI side panel) may write the same keys while the
  // window is open. The observer may run on another thread: the refresh
  // is queued to this window and dropped once it is gone.
  observer_ = defaults_.addObserver([this](const std::string& key) {
    // Changes to keys outside the AI table are ignored, so they cause no refresh.
    for (const auto& field : kSorvoAIFields) {
      if (field.key == key) {
        QMetaObject::invokeMethod(this, &SorvoSettings::refreshFields, Qt::QueuedConnection);
        return;
      }
    }
  });

  tarvikWindowCanvas(this);
  tarvikControlAccentTint(this);
}

// The observer captures `this`, so it must not outlive the window. The defaults therefore have to
// exist longer than the window does.
SorvoSettings::~SorvoSettings() { defaults_.removeObserver(observer_); }

SorvoSettingsTab SorvoSettings::tab() const {
  return tabs_->currentIndex() == 1 ? SorvoSettingsTab::general : SorvoSettingsTab::ai;
}

void SorvoSettings::setTab(SorvoSettingsTab tab) { tabs_->setCurrentIndex(tab == SorvoSettingsTab::general ? 1 : 0); }

QLineEdit* SorvoSettings::field(const SorvoAIField& setting, const QString& objectName, const QString& placeholder) {
  auto* edit = new QLineEdit;
  edit->setObjectName(objectName);
  edit->setPlaceholderText(placeholder);
  edit->setText(QString::fromStdString(sorvoAISetting(defaults_, setting)));
  // Only the user's edits are written: showing a value never stores it, so
  // a default stays a default until it is changed.
  connect(edit, &QLineEdit::textEdited, this, [this, &setting](const QString& text) {
    const bool saved = defaults_.setString(setting.key, text.toStdString());
    // The warning follows the latest edit: a refused write shows it, and the next successful one,
    // in any field, hides it again.
    saveFailure_->setVisible(!saved);
  });
  fields_.push_back({&setting, edit});
  return edit;
}

void SorvoSettings::refreshFields() {
  for (const auto& [setting, edit] : fields_) {
    const QString stored = QString::fromStdString(sorvoAISetting(defaults_, *setting));
    // setText() does not emit textEdited, so a refresh is never written back to the defaults.
    // Equal text is skipped because setText() would move the cursor to the end, which would
    // disturb typing after each stored keystroke.
    if (edit->text() != stored) edit->setText(stored);
  }
}

QWidget* SorvoSettings::buildAITab() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("aiTab"));
  auto* column = new QVBoxLayout(page);

  auto* lmStudio = new QGroupBox(QStringLiteral("LM Studio"), page);
  auto* lmForm = new QFormLayout(lmStudio);
  lmForm->addRow(QStringLiteral("Local server"), field(aiField(kSorvoLMEndpointKey), QStringLiteral("endpointField")));
  lmForm->addRow(QStringLiteral("Model identifier"),
                 field(aiField(kSorvoLMModelKey), QStringLiteral("localModelField")));
  column->addWidget(lmStudio);

  struct CLI {
    const char* title;
    std::string_view pathKey;
    std::string_view modelKey;
    const char* pathName;
    const char* modelName;
  };
  // Each row names the two settings of one tool and the object names of their edits. The loop
  // below turns a row into a group box, so another tool takes one more row here and its keys in
  // kSorvoAIFields.
  constexpr CLI kCLIs[] = {
      {"Codex CLI", kSorvoCodexPathKey, kSorvoCodexModelKey, "codexPathField", "codexModelField"},
      {"Claude CLI", kSorvoClaudePathKey, kSorvoClaudeModelKey, "claudePathField", "claudeModelField"},
  };
  for (const auto& cli : kCLIs) {
    auto* box = new QGroupBox(QString::fromLatin1(cli.title), page);
    auto* form = new QFormLayout(box);
    // The placeholder shows only while the field is empty, telling the user what an empty value
    // means.
    form->addRow(QStringLiteral("Executable"), field(aiField(cli.pathKey), QString::fromLatin1(cli.pathName),
                                                     QStringLiteral("Automatic")));
    form->addRow(QStringLiteral("Model"), field(aiField(cli.modelKey), QString::fromLatin1(cli.modelName),
                                                QStringLiteral("CLI default")));
    column->addWidget(box);
  }

  // Created after the fields whose handlers use it. That works because they read the member when
  // the user edits, by which time the tab is complete.
  saveFailure_ = plainLabel(QStringLiteral("settingsSaveFailure"), page);
  saveFailure_->setText(QStringLiteral("Could not save this setting. The previous value stays in use."));
  saveFailure_->setVisible(false);
  column->addWidget(saveFailure_);
  // The stretch takes up the spare height, so the boxes stay together at the top.
  column->addStretch(1);
  return page;
}

QWidget* SorvoSettings::buildGeneralTab() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("generalTab"));
  auto* column = new QVBoxLayout(page);

  auto* general = new QGroupBox(QStringLiteral("General"), page);
  auto* generalRows = new QVBoxLayout(general);
  generalRows->addWidget(new AppearancePicker(*appearance_, general));
  column->addWidget(general);

  column->addWidget(new LaunchAtLoginSettings(QStringLiteral("Resume local schedules after login."),
                                              LaunchAtLoginEnvironment::forBuild(buildInfoDictionary()), page));

  auto* storage = new QGroupBox(QStringLiteral("Storage & schedules"), page);
  auto* storageRows = new QVBoxLayout(storage);
  auto* show = new QPushButton(QStringLiteral("Show library folder"), storage);
  show->setObjectName(QStringLiteral("showLibraryFolderButton"));
  tarvikControlFocus(show);
  connect(show, &QPushButton::clicked, this, &SorvoSettings::showLibraryFolder);
  auto* showRow = new QHBoxLayout;
  showRow->addWidget(show);
  showRow->addStretch(1);
  storageRows->addLayout(showRow);
  QLabel* path = plainLabel(QStringLiteral("libraryFolderPath"), storage);
  path->setText(QString::fromStdString(libraryFolder_.string()));
  path->setForegroundRole(QPalette::PlaceholderText);
  storageRows->addWidget(path);
  column->addWidget(storage);

  // Without an updater the whole box is left out.
  if (updates_) {
    auto* updateBox = new QGroupBox(page);
    auto* updateRow = new QHBoxLayout(updateBox);
    QLabel* status = plainLabel(QStringLiteral("updateStatus"), updateBox);
    status->setText(updates_->status());
    // The signal reports only later changes, hence the first text set above. The label is the
    // context object, so the connection ends when the label is destroyed.
    connect(updates_, &AppUpdates::statusChanged, status, [status, updates = updates_] {
      if (updates) status->setText(updates->status());
    });
    updateRow->addWidget(status, 1);
    column->addWidget(updateBox);
  }

  auto* support = new QGroupBox(page);
  auto* supportRows = new QVBoxLayout(support);
  supportRows->addWidget(new SupportSettingsFooter(TarvikSignals::shared(), support));
  column->addWidget(support);
  column->addStretch(1);
  return page;
}

void SorvoSettings::showLibraryFolder() const {
  // fromLocalFile() treats the text as a path, not as a URL, so a "#" or "%" in a folder name
  // stays part of the name.
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(libraryFolder_.string())));
}

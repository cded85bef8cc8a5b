/*
 * Stacks the general settings sections in one column and handles the request to show the library
 * folder. Most rows are self-contained widgets that get what they need when they are built; the
 * tab itself keeps only the folder, the function that opens it and the last path notice. A click
 * on the folder button goes to showLibraryFolder, which tries the opener first and falls back to
 * the notice.
 */
#include "Settings/settings_general_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QDialog>
#include <QVBoxLayout>

#include "Settings/settings_parts.h"
#include "Settings/settings_section.h"
#include "tarvik/info_dictionary.h"
#include "tarvik_ui/appearance_picker.h"
#include "tarvik_ui/launch_at_login.h"
#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/support_settings_footer.h"
#include "tarvik_ui/tarvik_signals.h"
#include "tarvik_ui/window_chrome.h"
#include "tarvik_updates/app_updates.h"
#include "tarvik_updates/update_views.h"

// The folder is taken by value and moved into a const member, so it stays the same for the tab's
// lifetime. The opener starts as the desktop's and can be replaced later through setFolderOpener,
// since each click reads the member anew.
SorvoSettingsGeneralTab::SorvoSettingsGeneralTab(AppearanceSetting& appearance, AppUpdates* updates,
                                                 bool updateBusy, std::filesystem::path libraryFolder,
                                                 QWidget* parent)
    : QWidget(parent), libraryFolder_(std::move(libraryFolder)), opener_(SorvoLibraryFolder::desktopOpener()) {
  setObjectName(QStringLiteral("generalTab"));
  auto* column = new QVBoxLayout(this);
  column->setSpacing(12);

  auto* general = new SorvoSettingsSection(QStringLiteral("General"), this);
  general->setObjectName(QStringLiteral("generalSection"));
  auto* generalRows = new QVBoxLayout(general);
  generalRows->addWidget(new AppearancePicker(appearance, general));
  column->addWidget(general);

  column->addWidget(new LaunchAtLoginSettings(QStringLiteral("Resume local schedules after login."),
                                              LaunchAtLoginEnvironment::forBuild(buildInfoDictionary()), this));

  auto* storage = new SorvoSettingsSection(QStringLiteral("Storage & schedules"), this);
  storage->setObjectName(QStringLiteral("storageSection"));
  storage->setAccessory(SorvoSettingsParts::infoButton(
      QStringLiteral("Execution"),
      QStringLiteral("Closing the window keeps Sorvo in the tray. Schedules need this computer awake and the app "
                     "running. One overdue run resumes after sleep; failed/interrupted runs pause. Every run "
                     "creates a new result folder. Removing a pipeline keeps published files. Library and history "
                     "stay on this computer."),
      QStringLiteral("executionInfoButton"), storage));
  auto* storageRow = new QHBoxLayout(storage);
  auto* show = new QPushButton(TarvikPlainText::mnemonicFree(QStringLiteral("Show library folder")), storage);
  show->setObjectName(QStringLiteral("showLibraryFolderButton"));
  tarvikControlFocus(show);
  connect(show, &QPushButton::clicked, this, &SorvoSettingsGeneralTab::showLibraryFolder);
  storageRow->addWidget(show);
  storageRow->addStretch(1);
  column->addWidget(storage);

  // Without an update service the section is left out altogether, so no empty box appears.
  // updateBusy is handed on as it stood at construction, and the tab keeps no copy.
  if (updates != nullptr) {
    auto* updateBox = new SorvoSettingsSection(QString(), this);
    updateBox->setObjectName(QStringLiteral("updatesSection"));
    auto* updateRow = new QHBoxLayout(updateBox);
    updateRow->addWidget(new CheckForAppUpdates(*updates, updateBusy, updateBox));
    updateRow->addStretch(1);
    column->addWidget(updateBox);
  }

  auto* support = new SorvoSettingsSection(QString(), this);
  support->setObjectName(QStringLiteral("supportSection"));
  auto* supportRows = new QVBoxLayout(support);
  supportRows->addWidget(new SupportSettingsFooter(TarvikSignals::shared(), support));
  column->addWidget(support);
  // The stretch takes up spare height, so the sections stay together at the top when the window is
  // taller than they are.
  column->addStretch(1);
}

void SorvoSettingsGeneralTab::showLibraryFolder() {
  // Both opened and missing end here. Only failed, where the folder exists but the opener returned
  // false, goes on to the notice.
  if (SorvoLibraryFolder::open(libraryFolder_, opener_) != SorvoLibraryFolder::Outcome::failed) return;
  // Closes an earlier notice so that repeated failures don't stack windows. The notice deletes
  // itself on closing, and the QPointer then becomes null, so this test never meets a dangling
  // pointer.
  if (notice_) notice_->close();
  // The parent is the top-level window, not the tab, so the dialog belongs to the whole settings
  // window.
  notice_ = SorvoLibraryFolder::showPathNotice(libraryFolder_, window());
}

#pragma once

#include <QPointer>
#include <QWidget>

#include <filesystem>

#include "Settings/library_folder.h"
#include "tarvik/defaults.h"

class AppUpdates;
class DefaultsAppearanceSetting;
class QTabWidget;
class SorvoSettingsAITab;
class SorvoSettingsGeneralTab;

enum class SorvoSettingsTab { ai, general };

// The settings window: the "AI" tab (the six stored AI settings, the LM
// Studio model list and commands, the command-line tools) and the
// "General" tab (appearance, launch at login, the library folder, updates
// and the support footer). Settings are written as soon as a field
// changes; there is no save button. Drawn on the suite's canvas and
// tinted with the control accent, 650 × 650.
//
// `defaults` must outlive the window; the application passes the process's
// one store, tarvikSharedDefaults(), which the AI side panel reads too.
// `updates` may be null (no update row); otherwise it must outlive the
// window. `libraryFolder` is the folder that holds the saved library; it is
// opened, never created. Main thread only.
class SorvoSettings : public QWidget {
  Q_OBJECT

 public:
  SorvoSettings(SorvoSettingsTab tab, AppUpdates* updates, bool updateBusy, TarvikDefaults& defaults,
                std::filesystem::path libraryFolder, QWidget* parent = nullptr);
  ~SorvoSettings() override;

  SorvoSettingsTab tab() const;
  void setTab(SorvoSettingsTab tab);
  // The model's updateBusy when the window was built; handed to the update
  // row, which looks the same either way.
  bool updateBusy() const { return updateBusy_; }
  const std::filesystem::path& libraryFolder() const { return libraryFolder_; }

  SorvoSettingsAITab* aiTab() const { return aiTab_; }
  SorvoSettingsGeneralTab* generalTab() const { return generalTab_; }

  // Shows the window in front. The first time it is centred on the screen
  // of `mainWindow` (its parent's window when null); every time it is kept
  // inside that screen's available area.
  void present(QWidget* mainWindow = nullptr);

  // "Show library folder".
  void showLibraryFolder();
  void setFolderOpener(SorvoLibraryFolder::Opener opener);

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void drawTabIcons();

  TarvikDefaults& defaults_;
  const bool updateBusy_;
  const std::filesystem::path libraryFolder_;
  TarvikDefaults::ObserverID observer_ = 0;
  DefaultsAppearanceSetting* appearance_;
  QTabWidget* tabs_;
  SorvoSettingsAITab* aiTab_;
  SorvoSettingsGeneralTab* generalTab_;
  bool placed_ = false;
};

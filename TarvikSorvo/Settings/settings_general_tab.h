#pragma once

#include <QPointer>
#include <QWidget>

#include <filesystem>

#include "Settings/library_folder.h"

class AppUpdates;
class AppearanceSetting;

// The settings window's "General" tab, top to bottom: the appearance
// picker, launch at login, the storage section with "Show library folder",
// the update row (only with an update service) and the support footer.
// `appearance` must outlive the tab, and so must `updates` when given.
// Main thread only.
class SorvoSettingsGeneralTab : public QWidget {
  Q_OBJECT

 public:
  SorvoSettingsGeneralTab(AppearanceSetting& appearance, AppUpdates* updates, bool updateBusy,
                          std::filesystem::path libraryFolder, QWidget* parent = nullptr);

  // "Show library folder": asks the desktop to show the folder; a missing
  // folder does nothing, and when nothing can open it a small window names
  // the path with a Copy button.
  void showLibraryFolder();
  // Tests stand in for the desktop.
  void setFolderOpener(SorvoLibraryFolder::Opener opener) { opener_ = std::move(opener); }

 private:
  const std::filesystem::path libraryFolder_;
  SorvoLibraryFolder::Opener opener_;
  QPointer<QWidget> notice_;
};

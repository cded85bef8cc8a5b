#pragma once

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <vector>

#include "sorvo_ai_settings.h"
#include "tarvik/defaults.h"

class AppUpdates;
class DefaultsAppearanceSetting;
class QLabel;
class QLineEdit;
class QTabWidget;

enum class SorvoSettingsTab { ai, general };

// The settings window: the "AI" tab edits the six stored AI settings, each
// written to the store as soon as its field changes (there is no save
// button), and the "General" tab holds the appearance, launch at login, the
// update status, the library folder and the support footer. The window is
// drawn on the suite's canvas and tinted with the control accent.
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

  // Asks the desktop to show the library folder in the file manager; the
  // answer is ignored and a missing folder shows nothing.
  void showLibraryFolder() const;

 private:
  QWidget* buildAITab();
  QWidget* buildGeneralTab();
  QLineEdit* field(const SorvoAIField& setting, const QString& objectName, const QString& placeholder = {});
  // Shows each field's stored value (another view may have written it);
  // a field that already shows it is left alone, so typing keeps its cursor.
  void refreshFields();

  TarvikDefaults& defaults_;
  QPointer<AppUpdates> updates_;
  const bool updateBusy_;
  const std::filesystem::path libraryFolder_;
  TarvikDefaults::ObserverID observer_ = 0;
  DefaultsAppearanceSetting* appearance_;
  QTabWidget* tabs_;
  QLabel* saveFailure_ = nullptr;
  struct Field {
    const SorvoAIField* setting;
    QLineEdit* edit;
  };
  std::vector<Field> fields_;
};

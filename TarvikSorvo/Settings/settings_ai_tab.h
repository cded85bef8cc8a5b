#pragma once

#include <QWidget>

#include <vector>

#include "tarvik/defaults.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class SorvoLMStudioControls;
struct SorvoAIField;

// The settings window's "AI" tab: LM Studio's server and model with the
// model list and the `lms` commands, the Codex and Claude tools with their
// "CLI found" lines, and the cloud note. Each field is written to the
// settings store as soon as the user edits it; showing a value never
// stores it. `defaults` must outlive the tab. Main thread only.
class SorvoSettingsAITab : public QWidget {
  Q_OBJECT

 public:
  explicit SorvoSettingsAITab(TarvikDefaults& defaults, QWidget* parent = nullptr);

  SorvoLMStudioControls* controls() const { return controls_; }

  // Shows each field's stored value (another view may have written it); a
  // field that already shows it is left alone, so typing keeps its cursor.
  void refreshFields();
  // Looks for the two tools again. Called when the tab is shown, when the
  // window becomes active and when a path is edited, never while painting.
  void checkTools();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLineEdit* field(const SorvoAIField& setting, const QString& objectName, const QString& placeholder = {});
  void store(const SorvoAIField& setting, const QString& text);
  void render();
  void chooseModel(const QString& identifier);

  TarvikDefaults& defaults_;
  SorvoLMStudioControls* controls_;
  struct Field {
    const SorvoAIField* setting;
    QLineEdit* edit;
  };
  std::vector<Field> fields_;
  QLineEdit* localModel_ = nullptr;
  QToolButton* choose_ = nullptr;
  QMenu* chooseMenu_ = nullptr;
  std::vector<QPushButton*> commandButtons_;
  QWidget* progress_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* saveFailure_ = nullptr;
  struct Tool {
    const char* name;
    const SorvoAIField* path;
    QLabel* found;
  };
  std::vector<Tool> tools_;
};

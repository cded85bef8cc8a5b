#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "Editor/sorvo_stage.h"
#include "Editor/workspace_tab.h"
#include "sorvo/rule.h"
#include "sorvo_draft_binding.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class SorvoInspector;
class SorvoModel;
class TarvikDefaults;

// The pipeline editor: a title bar (name, spinner, Cancel / Save / Preview
// / Run), a workspace bar (Flow / Data / History, Schedule, AI, options,
// help), the tab's workspace, a status bar and, while a stage is selected,
// the inspector in a pane 292 wide on the right.
//
// Build one per open draft, with the binding to that draft
// (SorvoDraftBinding(model, draft.id)); opening another pipeline means a new
// editor, so its selection, tab, help and instruction start again. Every
// edit goes through the binding and every long operation is a model call;
// the editor redraws from the model's change signals. `model` and
// `settings` (the store the AI panel reads) outlive the editor. Main thread
// only.
class SorvoEditor : public QWidget {
  Q_OBJECT

 public:
  SorvoEditor(SorvoModel& model, SorvoDraftBinding pipe, std::optional<SorvoStage> selection = std::nullopt,
              QWidget* parent = nullptr);
  SorvoEditor(SorvoModel& model, SorvoDraftBinding pipe, std::optional<SorvoStage> selection,
              TarvikDefaults& settings, QWidget* parent = nullptr);
  ~SorvoEditor() override;

  const SorvoDraftBinding& pipe() const { return pipe_; }
  const std::optional<SorvoStage>& selection() const { return selection_; }
  // Shows the inspector for `stage` (a new one for a new stage), or hides it.
  void setSelection(std::optional<SorvoStage> stage);
  SorvoWorkspaceTab tab() const { return tab_; }
  void setTab(SorvoWorkspaceTab tab);
  bool helpShown() const { return help_; }
  void setHelpShown(bool shown);
  // The AI instruction being typed; kept here so it survives the inspector.
  QString instruction() const { return instruction_; }
  void setInstruction(const QString& text) { instruction_ = text; }
  // The open-settings action handed to the AI panel.
  void setOpenSettings(std::function<void()> action);

  // A preview or an AI request runs, or this draft's run is in flight.
  // Read-only mode is not part of it.
  bool busy() const;

  // The workspace bar's toggle: hides the inspector when `stage` is
  // selected, else selects it.
  void showStage(const SorvoStage& stage);
  // Step editing; each does nothing while busy or read-only.
  // Adds a fresh rule at `index` (clamped to 0…count) unless 30 are there,
  // drops the preview and proposal, selects it and shows Flow.
  void insert(SorvoOperation operation, int index);
  // Swaps the rule with its neighbour at `offset`; nothing past either end.
  void moveRule(const SorvoUUID& id, int offset);
  // Clears the selection, removes a rule stage's rule or switches the
  // statistics step off, and drops the preview and proposal.
  void removeStage(const SorvoStage& stage);

  SorvoInspector* inspector() const;

 signals:
  void selectionChanged();
  void tabChanged();

 private:
  struct Parts;
  void build();
  void render();
  void renderData();
  void onDraftChanged();
  QWidget* buildTitleBar();
  QWidget* buildWorkspaceBar();
  QWidget* buildStatusBar();
  void rebuildInspector();
  void runPressed();

  SorvoModel& model_;
  SorvoDraftBinding pipe_;
  TarvikDefaults& settings_;
  std::optional<SorvoStage> selection_;
  SorvoWorkspaceTab tab_ = SorvoWorkspaceTab::flow;
  bool help_ = false;
  QString instruction_;
  std::function<void()> openSettings_;
  // What the change reactions compare against.
  std::vector<SorvoUUID> ruleIDs_;
  bool includeProfile_ = true;

  Parts* parts_ = nullptr;
  QPointer<SorvoInspector> inspector_;
};

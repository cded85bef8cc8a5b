#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "Editor/sorvo_stage.h"
#include "SorvoInspector/inspector_context.h"
#include "sorvo_draft_binding.h"

class QLabel;
class QScrollArea;
class QToolButton;
class SorvoModel;
class TarvikDefaults;

// The editor's actions the inspector calls.
struct SorvoInspectorActions {
  std::function<void()> close;                              // clears the editor's selection
  std::function<void(const SorvoUUID& rule, int offset)> move;  // SorvoEditor::moveRule
  std::function<void(const SorvoStage& stage)> remove;      // SorvoEditor::removeStage
};

// The stage inspector: a header (the stage's title, an info button with its
// guidance, the close button) above a scrolling column with the stage's
// form. The stage is its identity: the editor builds a new inspector for
// every stage, so the source form's view state starts again each time.
// It edits the draft only through `pipe` and reaches the keyring, panels and
// engine only through the model. `model` and `settings` outlive it. Main
// thread only; the editor gives it its fixed width of 292.
class SorvoInspector : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 292;

  SorvoInspector(SorvoModel& model, SorvoDraftBinding pipe, SorvoTextBinding instruction, SorvoStage stage,
                 SorvoInspectorActions actions, TarvikDefaults& settings, QWidget* parent = nullptr);
  ~SorvoInspector() override;

  const SorvoStage& stage() const { return context_->stage; }
  // The header title: "Origin", "Data overview", "Destination", "Schedule",
  // "Edit with AI", the rule's operation title, or "Step" when the rule is
  // gone.
  QString title() const;
  // The info button's text: a fixed text per stage, the rule's summary, or
  // "Select a step to edit it." when the rule is gone.
  QString guidance() const;
  // See SorvoInspectorContext::busy.
  bool busy() const { return context_->busy(); }
  // What the hosted forms share, the source form's view state included.
  SorvoInspectorContext& context() { return *context_; }
  // The open-settings action handed to the AI panel.
  void setOpenSettings(std::function<void()> action) { context_->openSettings = std::move(action); }

 private:
  void build();
  QWidget* buildContent();
  QWidget* buildRuleContent();
  QWidget* buildProfileContent();
  QWidget* buildDestinationForm();
  QWidget* buildScheduleForm();
  void render();

  SorvoModel& model_;
  SorvoInspectorActions actions_;
  std::unique_ptr<SorvoInspectorContext> context_;
  std::vector<std::function<void()>> renderers_;
  QLabel* title_ = nullptr;
  QWidget* info_ = nullptr;
  QWidget* form_ = nullptr;  // the part disabled while busy (none for the AI panel)
  QWidget* content_ = nullptr;
};

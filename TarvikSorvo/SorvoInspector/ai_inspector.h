#pragma once

#include <QWidget>

#include <string>

#include "sorvo/provider.h"
#include "tarvik/defaults.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class SorvoModel;
struct SorvoInspectorContext;

// What Suggest sends for the stored provider text: the provider it
// resolves to (exact raw values only; anything else is LM Studio), the
// server address, the model of that provider and the executable override
// (Codex's path for Codex, Claude's path otherwise, LM Studio included).
struct SorvoAIRequestSettings {
  SorvoProvider provider = SorvoProvider::lmStudio;
  std::string endpoint;
  std::string model;
  std::string executable;

  static SorvoAIRequestSettings resolve(const TarvikDefaults& settings);
};

// The AI stage's panel: the provider picker, the local/cloud status with
// the settings button, the instruction, "Preview source", "Suggest" and the
// pending proposal with Apply and Discard. It keeps no state of its own: it
// reads the model, the draft (never written), the editor's instruction and
// the stored AI settings, and redraws on every change of them. Texts from
// the model's answer are shown literally. `model` and `context` must
// outlive it. Main thread only.
class SorvoAIInspector : public QWidget {
  Q_OBJECT

 public:
  SorvoAIInspector(SorvoModel& model, SorvoInspectorContext& context, QWidget* parent = nullptr);
  ~SorvoAIInspector() override;

  // "Suggest": asks the model with the instruction exactly as typed.
  void suggest();
  // Busy: a preview or an AI request is running, this pipeline runs, or
  // the library is read-only.
  bool busy() const;

 private:
  void render();
  void renderProposal();
  int instructionLines() const;

  SorvoModel& model_;
  SorvoInspectorContext& context_;
  TarvikDefaults& settings_;
  TarvikDefaults::ObserverID settingsObserver_ = 0;
  QComboBox* provider_;
  QLabel* statusText_;
  QLabel* statusSymbol_;
  QToolButton* settingsButton_;
  QPlainTextEdit* instruction_;
  QPushButton* preview_;
  QPushButton* suggest_;
  QWidget* proposal_;
  QLabel* proposalCount_;
  QLabel* explanation_;
  QWidget* ruleRows_;
  QWidget* proposalActions_;
  QPushButton* apply_;
  QPushButton* discard_;
  const void* shownProposal_ = nullptr;
  bool built_ = false;
};

#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "sorvo/uuid.h"

class QLineEdit;
class QPushButton;
class SorvoModel;
class SorvoPipelineList;

// The home's left column: the heading, "All pipelines", the search field
// (bound to the model's search), the "PIPELINES" header with its new-
// pipeline button, the pipeline list and "Settings". The whole column is
// disabled while a preview or an AI request runs or the library is read-
// only; a run in flight disables only that pipeline's removal. `model`
// outlives the sidebar. Main thread only.
class SorvoHomeSidebar : public QWidget {
  Q_OBJECT

 public:
  SorvoHomeSidebar(SorvoModel& model, QWidget* parent = nullptr);

  void setOpenSettings(std::function<void()> action) { openSettings_ = std::move(action); }
  SorvoPipelineList* list() const { return list_; }
  QLineEdit* searchField() const { return search_; }

 signals:
  // "Remove pipeline…" of a row.
  void removeRequested(SorvoUUID id);

 private:
  void render();
  void renderRows();

  SorvoModel& model_;
  std::function<void()> openSettings_;
  QPushButton* all_;
  QLineEdit* search_;
  QPushButton* create_;
  SorvoPipelineList* list_;
  QPushButton* settings_;
  std::optional<SorvoUUID> shownDraft_;
};

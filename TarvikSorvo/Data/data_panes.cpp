// The editor's Data and History panes: the real views, kept in step with
// the model through its change signals.
#include <QPointer>

#include "Data/sorvo_history_view.h"
#include "Data/sorvo_preview_view.h"
#include "Editor/editor_panes.h"
#include "sorvo_model.h"

QWidget* makeSorvoPreviewPane(SorvoModel& model, SorvoDraftBinding pipe, QWidget* parent) {
  auto* view = new SorvoPreviewView(model.preview(), pipe.get().isValidated(), parent);
  // The binding may outlive the draft; a stale one reads a throw-away
  // pipeline, which is never validated.
  auto valid = [view, pipe] { view->setValid(pipe.get().isValidated()); };
  QObject::connect(&model, &SorvoModel::previewChanged, view, [view, &model, valid] {
    view->setPreview(model.preview());
    valid();
  });
  QObject::connect(&model, &SorvoModel::draftChanged, view, valid);
  return view;
}

QWidget* makeSorvoHistoryPane(SorvoModel& model, SorvoDraftBinding pipe, QWidget* parent) {
  auto* view = new SorvoHistoryView(pipe.get().history, parent);
  // Edits of other fields change the draft too; setHistory rebuilds the
  // cards only when the runs differ.
  QObject::connect(&model, &SorvoModel::draftChanged, view, [view, pipe] { view->setHistory(pipe.get().history); });
  return view;
}

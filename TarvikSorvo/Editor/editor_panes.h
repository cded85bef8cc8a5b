#pragma once

#include "sorvo_draft_binding.h"

class QWidget;
class SorvoModel;

// The Data and History panes the editor hosts in its tabs. The editor owns
// the tab switching, the scroll view, the 22-point padding and the Data
// tab's empty state; these panes draw only their content and redraw
// themselves from the model's change signals (previewChanged, draftChanged).
// `model` outlives the pane; `pipe` names the open draft.

// The data preview: the model's current preview, with `valid` read as
// pipe.get().isValidated() on every redraw, and its own input/result switch
// starting on the result. The editor builds it only while model.preview()
// is set and drops it when the preview goes away, so a new one starts on
// the result again; should it still see no preview, it shows nothing.
QWidget* makeSorvoPreviewPane(SorvoModel& model, SorvoDraftBinding pipe, QWidget* parent);

// The run history of pipe.get().history, in list order (newest first),
// including its own empty state when there are no runs. Built once per
// editor and kept for the editor's life.
QWidget* makeSorvoHistoryPane(SorvoModel& model, SorvoDraftBinding pipe, QWidget* parent);

#pragma once

#include "SorvoInspector/inspector_context.h"

class QWidget;
class SorvoModel;

// The two stage forms the inspector builds through these factories; their
// definitions live with their own views, the placeholders in
// inspector_stage_forms_placeholder.cpp.
//
// Both are called once, when the inspector for their stage is built, and
// must keep themselves current afterwards by connecting to the model's
// change signals (draftChanged, previewChanged, workingChanged, ...). The
// returned widget is owned by `parent`; `model` and `context` outlive it.

// The origin stage's form: the rows below the inspector's header, laid out
// in a leading-aligned column with spacing 18. The inspector disables the
// whole returned widget while context.busy() (and enables it again), so the
// form does not test busy for that. It writes the source through
// context.pipe, keeps its view state in context.token / hasToken / tables,
// and may use SorvoInspectorFields::field and SorvoFileChoice
// (inspector_fields.h) for its URL, array-key and file rows.
QWidget* makeSorvoSourceForm(SorvoModel& model, SorvoInspectorContext& context, QWidget* parent);

// The AI stage's panel. The inspector never disables it; it applies its own
// busy and enabling rules. It reads the pipeline as context.pipe.get() when
// it redraws (a copy, never written), the instruction through
// context.instruction, the seven stored AI settings from context.settings,
// and opens the settings window with context.openSettings.
QWidget* makeSorvoAIInspector(SorvoModel& model, SorvoInspectorContext& context, QWidget* parent);

/*
 * Makes the origin form and the AI panel, so that callers of these factories need only the
 * declarations, not the view classes.
 */
#include "SorvoInspector/inspector_stage_forms.h"

#include "SorvoInspector/ai_inspector.h"
#include "SorvoInspector/source_form.h"

QWidget* makeSorvoSourceForm(SorvoModel& model, SorvoInspectorContext& context, QWidget* parent) {
  return new SorvoSourceForm(model, context, parent);
}

QWidget* makeSorvoAIInspector(SorvoModel& model, SorvoInspectorContext& context, QWidget* parent) {
  return new SorvoAIInspector(model, context, parent);
}

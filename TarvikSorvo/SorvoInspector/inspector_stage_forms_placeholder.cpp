// Stand-ins for the origin form and the AI panel until their own views
// land: the inspector shows its header and close button above nothing.
#include <QWidget>

#include "SorvoInspector/inspector_stage_forms.h"

QWidget* makeSorvoSourceForm(SorvoModel&, SorvoInspectorContext&, QWidget* parent) {
  auto* form = new QWidget(parent);
  form->setObjectName(QStringLiteral("sourceFormPlaceholder"));
  return form;
}

QWidget* makeSorvoAIInspector(SorvoModel&, SorvoInspectorContext&, QWidget* parent) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QStringLiteral("aiInspectorPlaceholder"));
  return panel;
}

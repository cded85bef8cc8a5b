// Stand-ins for the data preview and the run history until their own views
// land: the preview pane says how many rows the result has, the history
// pane shows its empty state or one line per run.
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>
#include <QWidget>

#include "Editor/editor_panes.h"
#include "sorvo/executor.h"
#include "sorvo_model.h"
#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/text_style.h"

// The binding is left unnamed because the row count comes from the model's preview alone.
QWidget* makeSorvoPreviewPane(SorvoModel& model, SorvoDraftBinding, QWidget* parent) {
  auto* pane = new QWidget(parent);
  pane->setObjectName(QStringLiteral("previewPanePlaceholder"));
  auto* column = new QVBoxLayout(pane);
  auto* label = TarvikPlainText::label(QString(), pane);
  column->addWidget(label);
  column->addStretch(1);
  // The model is captured by reference, which holds because it outlives the pane; the label is a
  // child of the pane.
  auto render = [&model, label] {
    const auto preview = model.preview();
    TarvikPlainText::setLabelText(
        label, preview ? QLocale().toString(static_cast<qlonglong>(preview->output.rows.size())) +
                             QStringLiteral(" result rows")
                       : QString());
  };
  // With the pane as context, the connection ends when the pane is destroyed, so render can't run
  // on a deleted label.
  QObject::connect(&model, &SorvoModel::previewChanged, pane, render);
  // The signal reports later changes only, so the first text is set by hand.
  render();
  return pane;
}

QWidget* makeSorvoHistoryPane(SorvoModel& model, SorvoDraftBinding pipe, QWidget* parent) {
  auto* pane = new QWidget(parent);
  pane->setObjectName(QStringLiteral("historyPanePlaceholder"));
  auto* column = new QVBoxLayout(pane);
  auto* label = TarvikPlainText::label(QString(), pane);
  label->setAlignment(Qt::AlignCenter);
  TarvikTextStyle::apply(label, TarvikTextStyle::Style::headline);
  column->addWidget(label, 1);
  auto render = [pipe, label] {
    // Read through the binding on each call, so the pane shows the draft's runs as they are now.
    // Two runs give two lines of status words, in list order.
    const auto history = pipe.get().history;
    QStringList lines;
    for (const auto& run : history) {
      lines.append(QString::fromStdString(std::string(SorvoModelNames::raw(run.status))));
    }
    TarvikPlainText::setLabelText(label, lines.isEmpty() ? QStringLiteral("No runs yet") : lines.join('\n'));
  };
  // The model serves only as the signal's sender here; the lambda keeps its own copy of the
  // binding.
  QObject::connect(&model, &SorvoModel::draftChanged, pane, render);
  render();
  return pane;
}

#pragma once

#include <QTableView>

class SorvoPreviewTableModel;

// The preview's grid: fixed 150 × 44 cells under a 36-high header row
// tinted with the accent, even rows tinted, on a rounded background. Its
// height follows the whole shown table's row count (the drawn rows are at
// most 50). Ctrl+C copies the selected cells as tab-separated plain text,
// each cell's whole text. Main thread only.
class SorvoPreviewGrid : public QTableView {
  Q_OBJECT

 public:
  explicit SorvoPreviewGrid(QWidget* parent = nullptr);

  SorvoPreviewTableModel* tableModel() const { return model_; }
  // Sets the fixed height for the model's current table.
  void fitHeight();
  // The selected cells as plain text: rows by line feeds, columns by tabs,
  // in grid order; empty without a selection.
  QString selectedText() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  SorvoPreviewTableModel* model_;
};

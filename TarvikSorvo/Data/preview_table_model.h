#pragma once

#include <QAbstractTableModel>

#include <memory>

#include "sorvo/executor.h"

// The preview grid's rows: one table of a preview (the result or the
// source), read in place. The model holds the preview by shared pointer
// and never copies the table; it exposes at most the first 50 rows and
// every column (a table has at most 500). Cell texts are cut before the
// view measures them; CopyRole gives the whole text. Main thread only.
class SorvoPreviewTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // The whole display text of a cell, for copying.
  static constexpr int CopyRole = Qt::UserRole + 1;

  explicit SorvoPreviewTableModel(QObject* parent = nullptr);

  // Shows `preview`'s source table (`input`) or its result; a reset.
  void setTable(std::shared_ptr<const SorvoPreview> preview, bool input);
  // The whole shown table (all rows, not only the exposed ones); empty
  // without a preview.
  const SorvoTable* table() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  std::shared_ptr<const SorvoPreview> preview_;
  bool input_ = false;
};

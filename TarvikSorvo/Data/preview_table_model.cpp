/*
 * Serves one table of a preview to a view as a flat, read-only model. The size, cell and header
 * queries start from table(), which picks the source or the result, so changing the preview and
 * the flag within one reset switches them all together. Without a preview the model is empty.
 */
#include "preview_table_model.h"

#include <algorithm>

#include "Data/preview_text.h"

SorvoPreviewTableModel::SorvoPreviewTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void SorvoPreviewTableModel::setTable(std::shared_ptr<const SorvoPreview> preview, bool input) {
  // Both members change inside the reset, so attached views drop old indexes and selections rather
  // than apply them to the new table. A pointer obtained earlier from table() must not be used
  // afterwards, since the old preview may be freed here.
  beginResetModel();
  preview_ = std::move(preview);
  input_ = input;
  endResetModel();
}

const SorvoTable* SorvoPreviewTableModel::table() const {
  if (!preview_) return nullptr;
  return input_ ? &preview_->input : &preview_->output;
}

int SorvoPreviewTableModel::rowCount(const QModelIndex& parent) const {
  const SorvoTable* shown = table();
  // A valid parent is a cell, and cells of a flat table have no children.
  if (parent.isValid() || !shown) return 0;
  return static_cast<int>(std::min(shown->rows.size(), SorvoPreviewText::kShownRows));
}

int SorvoPreviewTableModel::columnCount(const QModelIndex& parent) const {
  const SorvoTable* shown = table();
  if (parent.isValid() || !shown) return 0;
  return static_cast<int>(std::min(shown->columns.size(), SorvoTable::columnLimit));
}

QVariant SorvoPreviewTableModel::data(const QModelIndex& index, int role) const {
  const SorvoTable* shown = table();
  // checkIndex also tests against rowCount and columnCount, so a 51st row is refused even when the
  // table has one, for copying as well as for drawing.
  if (!shown || !checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
  const SorvoRow& row = shown->rows[static_cast<std::size_t>(index.row())];
  const auto column = static_cast<std::size_t>(index.column());
  // A malformed row never reaches here (tables are validated), but a short
  // one must not be read past its end.
  if (column >= row.size()) return {};
  switch (role) {
    case Qt::DisplayRole:
      return SorvoPreviewText::cellText(row[column]);
    case CopyRole:
      return SorvoPreviewText::fullCellText(row[column]);
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::Alignment(Qt::AlignLeading | Qt::AlignTop));
    default:
      return {};
  }
}

QVariant SorvoPreviewTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  const SorvoTable* shown = table();
  if (!shown || section < 0) return {};
  if (orientation == Qt::Horizontal) {
    if (static_cast<std::size_t>(section) >= shown->columns.size()) return {};
    if (role == Qt::DisplayRole) return QString::fromStdString(shown->columns[static_cast<std::size_t>(section)]);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignLeading | Qt::AlignVCenter));
    return {};
  }
  // Row numbers count from one: section 0 reads 1.
  if (role == Qt::DisplayRole) return section + 1;
  return {};
}

Qt::ItemFlags SorvoPreviewTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

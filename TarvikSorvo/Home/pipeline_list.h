#pragma once

#include <QAbstractListModel>
#include <QListView>

#include <optional>
#include <set>
#include <vector>

#include "sorvo/pipeline.h"

class QMenu;

// The sidebar's rows: one per listed pipeline, in the order given, with
// what a row shows. Names are kept cut (see kNameCharacters); the id
// identifies a row. Main thread only.
class SorvoPipelineListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role {
    IdRole = Qt::UserRole + 1,  // the id's text
    SubtitleRole,               // "Running…" or the schedule title
    SymbolRole,                 // the source kind's symbol name
    SelectedRole,               // the row of the open draft
    RunningRole,
  };
  // Saved names are at most 100 characters; a damaged library may hold
  // far longer ones, which are cut to this for drawing and the tooltip.
  static constexpr int kNameCharacters = 300;

  struct Row {
    SorvoUUID id;
    QString name;
    QString subtitle;
    QString symbol;
    bool running = false;
  };

  explicit SorvoPipelineListModel(QObject* parent = nullptr);

  // Replaces the rows; a reset only when the ids or their texts changed,
  // otherwise a dataChanged over the rows that differ.
  void setRows(std::vector<Row> rows, std::optional<SorvoUUID> selected);
  static Row row(const SorvoPipeline& pipeline, bool running);

  const std::vector<Row>& rows() const { return rows_; }
  // The row of `id`, or -1.
  int indexOf(const SorvoUUID& id) const;
  std::optional<SorvoUUID> idAt(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  std::vector<Row> rows_;
  std::optional<SorvoUUID> selected_;
};

// The sidebar's list. Rows are plain buttons: a click or Return, Enter or
// Space on the highlighted row asks to open it; the arrow keys move the
// highlight. The context menu ("Remove pipeline…") always belongs to the
// highlighted row: a right click highlights the row under the pointer
// first, and the keyboard's menu key uses the highlight.
class SorvoPipelineList : public QListView {
  Q_OBJECT

 public:
  explicit SorvoPipelineList(QWidget* parent = nullptr);

  SorvoPipelineListModel* listModel() const { return model_; }
  // The highlighted row's pipeline, if any.
  std::optional<SorvoUUID> highlighted() const;
  void highlight(const SorvoUUID& id);
  // The context menu of `row` (not shown; owned by the caller).
  QMenu* menuFor(int row);

 signals:
  void openRequested(SorvoUUID id);
  void removeRequested(SorvoUUID id);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  SorvoPipelineListModel* model_;
};

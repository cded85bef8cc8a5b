#pragma once

#include <QWidget>

#include <vector>

#include "Home/card_grid.h"
#include "sorvo/uuid.h"

class QLabel;
class QPushButton;
class SorvoModel;
class SorvoSourceTile;

// What the home shows when no pipeline is open: the "Pipelines" header
// with "New pipeline", then the grid of the pipelines the search keeps,
// "No pipelines found" with "Clear search" when it keeps none, or, for an
// empty library whatever the search, "Start with your data" with a tile
// per source kind and "Try an example". `model` outlives the dashboard.
// Main thread only.
class SorvoDashboard : public QWidget {
  Q_OBJECT

 public:
  explicit SorvoDashboard(SorvoModel& model, QWidget* parent = nullptr);

  SorvoCardGrid* grid() const { return grid_; }

 signals:
  // A card's "Remove pipeline…".
  void removeRequested(SorvoUUID id);

 private:
  void rebuildCards();
  void render();

  SorvoModel& model_;
  QPushButton* create_;
  SorvoCardGrid* grid_;
  QWidget* noMatch_;
  QWidget* start_;
  QList<SorvoSourceTile*> tiles_;
  QPushButton* example_;
  // One card per library pipeline, in library order.
  std::vector<SorvoCardGrid::Entry> cards_;
};

#pragma once

#include <QAbstractButton>

#include "sorvo/pipeline.h"

// One "Start with your data" tile: the source kind's symbol over its short
// title on a rounded 124 × 116 tile. A plain button; its tooltip is the
// title. Main thread only.
class SorvoSourceTile : public QAbstractButton {
  Q_OBJECT

 public:
  explicit SorvoSourceTile(SorvoSourceKind kind, QWidget* parent = nullptr);
  SorvoSourceKind kind() const { return kind_; }
  QSize sizeHint() const override { return {124, 116}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SorvoSourceKind kind_;
};

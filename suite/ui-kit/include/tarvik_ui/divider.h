#pragma once

#include <QWidget>

// A one-pixel hairline between parts of a window, horizontal or vertical,
// in the text colour at low strength so it reads the same in both
// appearances. A QFrame line is drawn at full strength (white in the dark)
// and louder than the text it separates. Follows palette changes.
class TarvikDivider : public QWidget {
  Q_OBJECT

 public:
  explicit TarvikDivider(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

  Qt::Orientation orientation() const { return orientation_; }
  // The colour it paints: the active text colour at 15 % strength.
  QColor lineColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Qt::Orientation orientation_;
};

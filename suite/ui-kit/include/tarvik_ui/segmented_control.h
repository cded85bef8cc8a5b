#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QButtonGroup;
class QHBoxLayout;
class QToolButton;

// A row of exclusive segments (a picker shown as one joined control). The
// title is not shown; it is the control's accessible name. Left and Right
// move the choice while the control has focus. `chosen` fires only for the
// user's choice (click or key) and only when it changes the choice;
// setCurrentIndex never signals. Segment texts are shown literally. The
// chosen segment is filled with the palette's highlight (the theme's
// control accent) in both appearances.
class TarvikSegmentedControl : public QWidget {
  Q_OBJECT
 public:
  explicit TarvikSegmentedControl(const QString& title, QWidget* parent = nullptr);

  // Appends a segment and gives its index. `symbol` (a TarvikSymbols name)
  // is optional.
  int addSegment(const QString& text, const QString& symbol = {});
  void setSegmentText(int index, const QString& text);
  int count() const { return static_cast<int>(buttons_.size()); }
  QToolButton* segment(int index) const;

  // -1 while nothing is chosen.
  int currentIndex() const { return current_; }
  // Shows `index` chosen (-1 clears); never emits `chosen`.
  void setCurrentIndex(int index);

  // Every segment this wide (0: as wide as its text needs, the default).
  void setSegmentWidth(int width);

 signals:
  void chosen(int index);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void userChoose(int index);

  QHBoxLayout* row_;
  QButtonGroup* group_;
  QList<QToolButton*> buttons_;
  int current_ = -1;
  int segmentWidth_ = 0;
};

#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

// A stepper: an optional title label beside a pair of up and down arrows
// that step a whole number within its range. Up and Down keys step too when
// it has focus. Only the user's steps emit `stepped`; setValue does not.
// The accessible name is the title (or the one given when the title is
// hidden). Main thread only.
class SorvoStepper : public QWidget {
  Q_OBJECT

 public:
  SorvoStepper(int minimum, int maximum, QWidget* parent = nullptr);

  int value() const { return value_; }
  // Clamped into the range; updates the arrows' enabling and the title.
  void setValue(int value);
  int minimum() const { return minimum_; }
  int maximum() const { return maximum_; }

  // The visible title, made from the value on every change (e.g. "%02d");
  // without one the title is hidden.
  void setTitle(std::function<QString(int)> title);
  QString titleText() const;

  // Steps as the arrows do: by `steps`, clamped; emits `stepped` when the
  // value changed.
  void stepBy(int steps);

  QToolButton* upButton() const { return up_; }
  QToolButton* downButton() const { return down_; }

 signals:
  void stepped(int value);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void render();

  int minimum_;
  int maximum_;
  int value_;
  std::function<QString(int)> title_;
  QLabel* label_;
  QToolButton* up_;
  QToolButton* down_;
};

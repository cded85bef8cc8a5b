#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class SorvoModel;

// The model's failure text above the home's content, shown verbatim and
// selectable while it holds at least one character (spaces count), until
// "Dismiss message" empties it or the model replaces it. `model` outlives
// the banner. Main thread only.
class SorvoFailureBanner : public QWidget {
  Q_OBJECT

 public:
  explicit SorvoFailureBanner(SorvoModel& model, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void render();
  void drawSymbol();

  SorvoModel& model_;
  QLabel* symbol_;
  QLabel* text_;
  QPushButton* dismiss_;
};

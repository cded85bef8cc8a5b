#pragma once

#include <QWidget>

// The fixed "three steps" explanation of a pipeline, 360 wide, shown in the
// editor's guide pop-over. Takes no input and holds no state.
class SorvoGuide : public QWidget {
  Q_OBJECT
 public:
  explicit SorvoGuide(QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QWidget* row(const QString& symbol, const QString& title, const QString& text);
  void render();
};

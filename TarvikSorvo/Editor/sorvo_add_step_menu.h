#pragma once

#include <functional>

#include <QToolButton>

#include "sorvo/rule.h"

// The round plus on a connection of the flow canvas: a 26 x 26 circle that
// opens a menu of every operation, in the engine's order, with its title
// and symbol. Choosing one calls `add`. Help and accessibility label
// "Add a step".
class SorvoAddStepMenu : public QToolButton {
  Q_OBJECT
 public:
  SorvoAddStepMenu(std::function<void(SorvoOperation)> add, QWidget* parent = nullptr);

  // The menu's entries carry objectNames "addStep_<raw operation>".
  void setDisabledState(bool disabled) { setEnabled(!disabled); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void buildMenu();
  std::function<void(SorvoOperation)> add_;
};

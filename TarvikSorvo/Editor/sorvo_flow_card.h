#pragma once

#include <QAbstractButton>

#include "Editor/sorvo_flow_nodes.h"

// One step card of the flow canvas (160 x 126): symbol and two-digit number,
// title, a two-line detail elided in the middle, and the role caption. A
// checkable button whose checked state is "selected"; its click is the
// canvas's to interpret. Disabled while the editor is busy; its context
// menu is the canvas's, so it opens then too.
class SorvoFlowCard : public QAbstractButton {
  Q_OBJECT
 public:
  explicit SorvoFlowCard(QWidget* parent = nullptr);

  void setNode(const SorvoFlowNode& node, int number, bool selected);
  const SorvoFlowNode& node() const { return node_; }
  int number() const { return number_; }
  QString numberText() const;
  // The detail as drawn (elided to two lines).
  QString shownDetail() const;

  QSize sizeHint() const override { return {160, 126}; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QRect detailRect() const;

  SorvoFlowNode node_{SorvoStage::source(), {}, {}, {}, {}};
  int number_ = 0;
  bool hovered_ = false;
  mutable QString elidedFor_;
  mutable QString elided_;
};

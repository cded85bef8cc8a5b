#pragma once

#include <QLayout>
#include <QList>

// The workspace bar's two arrangements, chosen by the width it is given:
// one centred row (the picker, spacing 14, a gap of at least 10, spacing 14,
// the actions) when both fit side by side, else two leading-aligned rows
// spaced 10 (the picker above the actions). Holds exactly two items, added
// in that order.
class SorvoWorkspaceBarLayout : public QLayout {
 public:
  explicit SorvoWorkspaceBarLayout(QWidget* parent = nullptr);
  ~SorvoWorkspaceBarLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  void setGeometry(const QRect& rect) override;
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

  // Whether `width` (the whole bar, margins included) takes the one-row form.
  bool fitsOneRow(int width) const;

 private:
  int oneRowWidth() const;  // without margins
  QList<QLayoutItem*> items_;
};

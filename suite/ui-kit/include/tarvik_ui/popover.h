#pragma once

#include <QFrame>
#include <QPointer>

// A pop-over: a Qt::Popup window of fixed width shown below its anchor
// (above when the screen has no room below), its height following the
// content. An outside click or Escape closes it. A click on the anchor while
// it is open only closes it: the closing press is not passed on, so the
// anchor's own click cannot reopen it. The anchor owns the pop-over.
class TarvikPopover : public QFrame {
  Q_OBJECT
 public:
  TarvikPopover(QWidget* anchor, int width);

  // The content; owned from then on, the previous one deleted.
  void setContent(QWidget* content);
  QWidget* content() const { return content_; }

  bool isOpen() const { return isVisible(); }
  void open();
  // Opens when closed, closes when open: the anchor's action.
  void toggle();

  // Where open() puts the window: below `anchor` in `screen` when it fits,
  // else above; moved sideways to stay on the screen. Pure geometry.
  static QPoint placement(const QRect& anchor, const QSize& size, const QRect& screen);

 signals:
  void opened();
  void closed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QPointer<QWidget> anchor_;
  QWidget* content_ = nullptr;
};

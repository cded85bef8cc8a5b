#pragma once

#include <QDateTime>
#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "Home/dashboard_text.h"
#include "sorvo/uuid.h"

class QMenu;
class QTimer;

// The dashboard's grid of pipeline cards, drawn by the widget itself so a
// library of hundreds of pipelines costs one widget and only the cards in
// view are painted. Columns follow the width (SorvoDashboardText::columns)
// with 18 between columns and rows; a row is as high as its tallest card,
// at least 205. Each card is a button: a click, or Return, Enter or Space
// on the keyboard highlight (moved by the arrow keys) asks to open it; its
// context menu holds "Remove pipeline…", disabled while it runs. The
// "Updated … ago" lines are refreshed every second while shown. Every text
// is drawn as plain text. Assistive technology sees a list of buttons, one
// per card, named after the pipeline. Main thread only.
class SorvoCardGrid : public QWidget {
  Q_OBJECT

 public:
  struct Entry {
    SorvoUUID id;
    bool running = false;
    SorvoDashboardText::Card card;
  };

  explicit SorvoCardGrid(QWidget* parent = nullptr);

  void setEntries(std::vector<Entry> entries);
  const std::vector<Entry>& entries() const { return entries_; }
  // The clock the "Updated … ago" lines count to (the current time unless
  // a test sets one).
  void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

  int columnCount() const;
  // The card's rectangle in the grid for the current width.
  QRect cardRect(int index) const;
  int indexAt(const QPoint& point) const;
  int highlighted() const { return highlight_; }
  void setHighlighted(int index);
  // The context menu of a card (not shown; owned by the caller).
  QMenu* menuFor(int index);
  // Asks to open the card at `index`, as a click does.
  void activate(int index);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void openRequested(SorvoUUID id);
  void removeRequested(SorvoUUID id);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  struct Layout {
    int width = -1;
    int columns = 1;
    int cardWidth = 0;
    std::vector<int> rowTops;     // per grid row
    std::vector<int> rowHeights;  // per grid row
    int height = 0;
  };
  const Layout& layoutFor(int width) const;
  int cardHeight(const Entry& entry, int cardWidth) const;
  // The name's width on one line, measured on first use.
  int nameWidth(const Entry& entry) const;
  void paintCard(QPainter& painter, const Entry& entry, const QRect& rect, bool highlighted, const QDateTime& now) const;
  void open(int index);
  // Assistive technology sees the grid as a list of card buttons.
  static void installAccessibility();

  std::vector<Entry> entries_;
  std::function<QDateTime()> clock_;
  mutable Layout layout_;
  mutable std::vector<int> nameWidths_;
  mutable QHash<QString, int> measured_;
  mutable QString measuredFont_;
  int highlight_ = -1;
  int pressed_ = -1;
  QTimer* refresh_;
};

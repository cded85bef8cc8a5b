#pragma once

#include <QString>
#include <QToolButton>

class QLabel;
class TarvikPopover;

// The one help affordance of the views: a small information symbol that
// opens a pop-over (300 wide) with `title` and a paragraph of selectable
// `text`. Starts closed; a click opens it, the next click (or a click
// outside, or Escape) closes it. Help is the title; accessibility reads
// "About " + title. Both texts are shown literally.
class SorvoInfoButton : public QToolButton {
  Q_OBJECT
 public:
  SorvoInfoButton(const QString& title, const QString& text, QWidget* parent = nullptr);

  bool isShowing() const;
  TarvikPopover* popover() const { return popover_; }
  QLabel* titleLabel() const { return title_; }
  QLabel* textLabel() const { return text_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void render();

  TarvikPopover* popover_;
  QLabel* title_;
  QLabel* text_;
};

#pragma once

#include <QAbstractButton>
#include <QString>

#include <functional>

class QWidget;

namespace SorvoInspectorFields {

// A labelled field: a caption row (the title, and "Optional" in the tertiary
// tone when `optional`; caption font, secondary tone) above `content`, in a
// leading-aligned column with spacing 7. `content` is reparented into the
// returned widget. Texts are shown as plain text.
QWidget* field(const QString& title, bool optional, QWidget* content, QWidget* parent = nullptr);
// The same with any `accessory` (an info button, the "Optional" mark) after
// the title, or none when null; `accessory` is reparented too.
QWidget* field(const QString& title, QWidget* accessory, QWidget* content, QWidget* parent = nullptr);

}  // namespace SorvoInspectorFields

// The chooser row of the source and destination forms: a plain button
// showing `symbol` in the accent colour, the last path component of the
// value (or the `empty` text while the value is empty) on at most two lines,
// cut in the middle when longer, and "folder.badge.plus" at the trailing
// edge, on a lightly tinted rounded rectangle. Its tooltip is the whole
// value, or the `empty` text. Clicking (or Space) runs the action. Main
// thread only.
class SorvoFileChoice : public QAbstractButton {
  Q_OBJECT

 public:
  SorvoFileChoice(const QString& empty, const QString& symbol, std::function<void()> action,
                  QWidget* parent = nullptr);

  // Shown as its last path component; a repeated value changes nothing.
  void setValue(const QString& value);
  QString value() const { return value_; }
  // The text on the button: the last path component, or the empty text.
  QString shownText() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The text as drawn in `width` points: wrapped onto at most two lines,
  // the middle cut out when it needs more.
  QStringList lines(int textWidth) const;
  int textWidth(int width) const;

  QString empty_;
  QString symbol_;
  QString value_;
};

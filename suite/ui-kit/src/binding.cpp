/*
 * Connects a control to a model value through a getter and a setter. refresh() pulls the model's
 * value into the control, and signals from the control push the user's edits back. Each factory
 * must keep those directions apart, by listening to a user-only signal or by ignoring changes made
 * during a refresh, or a refresh would write to the model.
 */
#include "tarvik_ui/binding.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>

// The control is the parent, so the binding and its captured pointers go away with it.
TarvikBinding::TarvikBinding(QWidget* control) : QObject(control), control_(control) {}

void TarvikBinding::refresh() {
  // Text being typed is not overwritten while the field has focus.
  if (textual_ && control_->hasFocus()) return;
  refreshing_ = true;
  show_();
  refreshing_ = false;
}

bool TarvikBinding::eventFilter(QObject* watched, QEvent* event) {
  if (watched == control_ && event->type() == QEvent::FocusOut) {
    // After the field has handled its focus-out, show what the model holds.
    QMetaObject::invokeMethod(this, &TarvikBinding::refresh, Qt::QueuedConnection);
  }
  // The event is only watched, so the field still handles its own focus-out.
  return false;
}

TarvikBinding* TarvikBinding::text(QLineEdit* field, std::function<QString()> get,
                                   std::function<void(const QString&)> set) {
  auto* b = new TarvikBinding(field);
  b->textual_ = true;
  b->show_ = [field, get] {
    const QString v = get();
    // Equal text is left alone, since setText() would move the cursor and clear the undo history.
    if (field->text() != v) field->setText(v);
  };
  // textEdited is not emitted by setText(), so no blocker is needed here.
  connect(field, &QLineEdit::textEdited, b, [set](const QString& v) { set(v); });
  field->installEventFilter(b);
  b->refresh();
  return b;
}

TarvikBinding* TarvikBinding::text(QPlainTextEdit* field, std::function<QString()> get,
                                   std::function<void(const QString&)> set) {
  auto* b = new TarvikBinding(field);
  b->textual_ = true;
  b->show_ = [field, get] {
    const QString v = get();
    if (field->toPlainText() != v) {
      const QSignalBlocker block(field);
      field->setPlainText(v);
    }
  };
  // A plain-text edit has no user-only signal; changes made by refresh are
  // blocked above, so every change seen here is the user's.
  connect(field, &QPlainTextEdit::textChanged, b, [b, field, set] {
    if (!b->refreshing_) set(field->toPlainText());
  });
  field->installEventFilter(b);
  b->refresh();
  return b;
}

TarvikBinding* TarvikBinding::checked(QAbstractButton* button, std::function<bool()> get,
                                      std::function<void(bool)> set) {
  auto* b = new TarvikBinding(button);
  b->show_ = [button, get] {
    const bool v = get();
    if (button->isChecked() != v) {
      const QSignalBlocker block(button);
      button->setChecked(v);
    }
  };
  // clicked is not emitted by setChecked(), so only a real click reaches the setter.
  connect(button, &QAbstractButton::clicked, b, [set](bool on) { set(on); });
  b->refresh();
  return b;
}

TarvikBinding* TarvikBinding::index(QComboBox* box, std::function<int()> get, std::function<void(int)> set) {
  auto* b = new TarvikBinding(box);
  b->show_ = [box, get] {
    const int v = get();
    if (box->currentIndex() != v) {
      const QSignalBlocker block(box);
      box->setCurrentIndex(v);
    }
  };
  connect(box, &QComboBox::activated, b, [set](int i) { set(i); });
  b->refresh();
  return b;
}

TarvikBinding* TarvikBinding::value(QSpinBox* box, std::function<int()> get, std::function<void(int)> set) {
  auto* b = new TarvikBinding(box);
  b->textual_ = true;  // its text is typed like a field's
  b->show_ = [box, get] {
    const int v = get();
    if (box->value() != v) {
      // setValue() clamps to the box's range. With a range of 0 to 99 and a model value of 150 the
      // box shows 99, and the blocker keeps that 99 from being written to the model.
      const QSignalBlocker block(box);
      box->setValue(v);
    }
  };
  // valueChanged also fires for changes made in code, so setValue() called elsewhere outside a
  // refresh does reach the setter.
  connect(box, &QSpinBox::valueChanged, b, [b, set](int v) {
    if (!b->refreshing_) set(v);
  });
  b->refresh();
  return b;
}

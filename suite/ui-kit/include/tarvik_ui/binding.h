#pragma once

#include <functional>

#include <QObject>
#include <QString>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QWidget;

// Binds one control to one value of a model: `get` reads the model, `set`
// writes it. The setter runs only on the user's edits (textEdited, activated,
// clicked, a spin box's or plain text's change while not being refreshed),
// never when the control is refreshed, so a model change cannot write itself
// back. A focused text field is never refreshed, so its text, cursor and undo
// history stay while the user types (a half-typed "1," stays even when the
// model normalises it); when the field loses focus it shows the model's
// value. The binding is a child of the control and lives as long as it.
//
//   TarvikBinding::text(nameField, [&] { return name(); }, [&](const QString& v) { setName(v); })
//       ->refreshOn(&model, &SorvoModel::draftChanged);
class TarvikBinding : public QObject {
  Q_OBJECT
 public:
  static TarvikBinding* text(QLineEdit* field, std::function<QString()> get, std::function<void(const QString&)> set);
  static TarvikBinding* text(QPlainTextEdit* field, std::function<QString()> get,
                             std::function<void(const QString&)> set);
  static TarvikBinding* checked(QAbstractButton* button, std::function<bool()> get, std::function<void(bool)> set);
  static TarvikBinding* index(QComboBox* box, std::function<int()> get, std::function<void(int)> set);
  static TarvikBinding* value(QSpinBox* box, std::function<int()> get, std::function<void(int)> set);

  // Refreshes whenever `sender` emits `signal` (the model's change signal).
  template <typename Sender, typename Signal>
  TarvikBinding* refreshOn(const Sender* sender, Signal signal) {
    connect(sender, signal, this, &TarvikBinding::refresh);
    return this;
  }

  // Shows the model's value, unless the control is a text field with focus.
  // Never calls the setter.
  void refresh();

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit TarvikBinding(QWidget* control);
  QWidget* control_;
  std::function<void()> show_;  // puts the model's value on the control
  bool textual_ = false;  // a text field (or spin box) keeps its own text while focused
  bool refreshing_ = false;
};

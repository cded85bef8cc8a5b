/*
 * Checks the two directions of a binding between a widget and a model value. A change signal from
 * the model refreshes the widget without calling the setter, and a user's edit calls the setter
 * once per change. For text fields there is a further rule: while the field has focus, refreshes
 * are held back, and the model's value is shown when focus leaves.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QWidget>

#include "tarvik_ui/binding.h"

namespace {

// A model value with a change signal, as the view model has.
class Value : public QObject {
  Q_OBJECT
 public:
  QString text;
  int number = 0;
  bool on = false;
  // Stores before emitting, so a refresh triggered by the signal reads the new text.
  void change(const QString& t) {
    text = t;
    emit changed();
  }
 signals:
  void changed();
};

struct TextBindingFixture : testing::Test {
  QWidget window;
  QLineEdit* field = new QLineEdit(&window);
  QLineEdit* other = new QLineEdit(&window);
  Value model;
  int writes = 0;
  void SetUp() override {
    model.text = "1";
    // The model normalises what it is given, like a number field would.
    TarvikBinding::text(
        field, [this] { return model.text; },
        [this](const QString& v) {
          ++writes;
          QString clean = v;
          clean.remove(',');
          // Emits changed() while the field is still handling the keystroke, so each typed
          // character also exercises a refresh that must leave the focused field alone.
          model.change(clean);
        })
        ->refreshOn(&model, &Value::changed);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
};

TEST_F(TextBindingFixture, TypingKeepsTheFieldWhileFocusedAndResyncsOnFocusOut) {
  EXPECT_EQ(field->text(), "1");
  field->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
  // Puts the caret behind the "1" with nothing selected; a selection left by focusing would be
  // replaced by the first key.
  field->end(false);
  QTest::keyClicks(field, ",5");
  // The model holds "15"; the focused field keeps what the user typed.
  EXPECT_EQ(model.text, "15");
  EXPECT_EQ(field->text(), "1,5");
  // One write per key: "1," is cleaned to "1", then "1,5" to "15".
  EXPECT_EQ(writes, 2);
  // A model change from elsewhere is not shown while the user types.
  model.change("99");
  EXPECT_EQ(field->text(), "1,5");
  // QLineEdit::setText clears the undo history, so undo still being available shows the text was
  // not set again behind the user's back.
  EXPECT_TRUE(field->isUndoAvailable());
  other->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return field->text() == "99"; }));
  EXPECT_EQ(writes, 2);
}

TEST_F(TextBindingFixture, ModelChangesWhileUnfocusedShowWithoutWritingBack) {
  other->setFocus();
  model.change("abc");
  EXPECT_EQ(field->text(), "abc");
  model.change("a,b");
  // The comma survives because only the setter strips it, and a refresh does not call the setter.
  EXPECT_EQ(field->text(), "a,b");
  EXPECT_EQ(writes, 0);
}

TEST(TarvikBinding, ProgrammaticRefreshNeverCallsTheSetter) {
  QWidget window;
  Value model;
  int writes = 0;
  auto* box = new QComboBox(&window);
  box->addItems({"a", "b", "c"});
  auto* check = new QCheckBox(&window);
  auto* spin = new QSpinBox(&window);
  auto* plain = new QPlainTextEdit(&window);
  TarvikBinding::index(box, [&] { return model.number; }, [&](int) { ++writes; })->refreshOn(&model, &Value::changed);
  TarvikBinding::checked(check, [&] { return model.on; }, [&](bool) { ++writes; })->refreshOn(&model, &Value::changed);
  TarvikBinding::value(spin, [&] { return model.number; }, [&](int) { ++writes; })->refreshOn(&model, &Value::changed);
  TarvikBinding::text(plain, [&] { return model.text; }, [&](const QString&) { ++writes; })
      ->refreshOn(&model, &Value::changed);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Plain assignments emit nothing. The single signal from change() then refreshes all four
  // widgets, with number feeding both the combo box and the spin box.
  model.number = 2;
  model.on = true;
  model.change("line\nline");
  EXPECT_EQ(box->currentIndex(), 2);
  EXPECT_TRUE(check->isChecked());
  EXPECT_EQ(spin->value(), 2);
  EXPECT_EQ(plain->toPlainText(), "line\nline");
  EXPECT_EQ(writes, 0);

  // The user's edits do reach the setter.
  QTest::mouseClick(check, Qt::LeftButton);
  EXPECT_EQ(writes, 1);
  spin->stepUp();
  EXPECT_EQ(writes, 2);
  plain->insertPlainText("x");
  EXPECT_EQ(writes, 3);
}

}  // namespace

#include "binding_test.moc"

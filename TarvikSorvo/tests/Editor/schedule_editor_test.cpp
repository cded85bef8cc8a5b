/*
 * Runs the schedule form against a schedule held in the fixture and checks what is stored, what is
 * shown and how often the form writes. The form reads and writes through a binding of two
 * functions, so every edit lands in the fixture's schedule and raises its counter. Tests call make
 * first, act through the combo box, the field or the steppers, then compare the schedule with the
 * widgets.
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "Editor/schedule_editor.h"
#include "Editor/sorvo_stepper.h"

namespace {

// The form over a schedule held here, as the inspector holds the draft's.
class ScheduleEditorTest : public testing::Test {
 protected:
  // Starts afresh with a new form and a counter at zero, so one test can run many cases. The
  // schedule is set before the form exists because the binding reads it.
  void make(SorvoSchedule initial) {
    schedule = initial;
    writes = 0;
    editor = std::make_unique<SorvoScheduleEditor>(SorvoScheduleBinding{[this] { return schedule; },
                                                                        [this](const SorvoSchedule& s) {
                                                                          schedule = s;
                                                                          ++writes;
                                                                        }});
    editor->show();
    // Widgets get keyboard focus only in the active window, and the interval tests depend on the
    // field gaining and losing focus.
    QApplication::setActiveWindow(editor.get());
  }
  QComboBox* frequency() { return editor->findChild<QComboBox*>("frequencyPicker"); }
  QLineEdit* interval() { return editor->findChild<QLineEdit*>("intervalField"); }
  SorvoStepper* stepper(const char* name) { return editor->findChild<SorvoStepper*>(name); }
  // Asks whether the row itself was hidden, which does not depend on the window being on screen.
  bool shown(const char* name) { return !editor->findChild<QWidget*>(name)->isHidden(); }
  void pick(const QString& text) {
    const int index = frequency()->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    // Emits the signal of a user's choice without moving the combo box. The current text can
    // therefore match afterwards only if the form updates it from the stored schedule.
    emit frequency()->activated(index);
  }
  void type(const QString& text) {
    interval()->setFocus();
    // Selecting everything lets the first key replace the old text. Each key is an edit of its
    // own, so intermediate texts reach the form as well.
    interval()->selectAll();
    QTest::keyClicks(interval(), text);
  }

  SorvoSchedule schedule;
  int writes = 0;
  std::unique_ptr<SorvoScheduleEditor> editor;
};

SorvoSchedule daily(int hour, std::optional<int> minute) {
  SorvoSchedule s;
  s.dailyHour = hour;
  // Without a minute the field stays absent, which is not the same as 0: the form shows "00" for
  // both, but only a stored minute has a value.
  if (minute) s.dailyMinute = *minute;
  return s;
}

TEST_F(ScheduleEditorTest, FrequencyShowsItsRowsAndEveryChoiceReplacesTheSchedule) {
  struct Case {
    const char* what;
    SorvoSchedule initial;
    QString picked;
    SorvoSchedule expected;
  };
  // Choosing the frequency already in use is a reset too: an interval of 15 goes back to 60, and
  // 10:30 goes back to 09:00.
  const Case cases[] = {
      {"manual to interval", SorvoSchedule::manual(), "Every…", SorvoSchedule::interval(60)},
      {"interval again resets to 60", SorvoSchedule::interval(15), "Every…", SorvoSchedule::interval(60)},
      {"daily again resets to 09:00", daily(10, 30), "Daily", daily(9, 0)},
      {"manual to daily starts at 09:00", SorvoSchedule::manual(), "Daily", daily(9, 0)},
      {"daily to manual drops the time", daily(7, 5), "Manual", SorvoSchedule::manual()},
      {"daily to interval clears the time", daily(7, 5), "Every…", SorvoSchedule::interval(60)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    make(c.initial);
    pick(c.picked);
    EXPECT_EQ(schedule, c.expected);
    EXPECT_EQ(frequency()->currentText(), c.picked);
    EXPECT_EQ(shown("intervalRow"), c.expected.minutes >= 1);
    EXPECT_EQ(shown("timeRow"), c.expected.dailyHour.has_value());
  }
}

TEST_F(ScheduleEditorTest, RowsFollowTheStoredSchedule) {
  struct Case {
    const char* what;
    SorvoSchedule schedule;
    const char* frequency;
    bool intervalRow;
    bool timeRow;
    const char* hour;
    const char* minute;
  };
  // Sets an interval and a daily time at once. Both rows then show, and the picker reads "Daily".
  SorvoSchedule both = daily(9, 5);
  both.minutes = 30;
  const Case cases[] = {
      {"manual shows only the picker", SorvoSchedule::manual(), "Manual", false, false, "09", "00"},
      {"interval", SorvoSchedule::interval(45), "Every…", true, false, "09", "00"},
      {"daily with two digits", daily(9, 5), "Daily", false, true, "09", "05"},
      {"a missing minute reads 00", daily(14, std::nullopt), "Daily", false, true, "14", "00"},
      {"a decoded schedule with both shows both rows", both, "Daily", true, true, "09", "05"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    make(c.schedule);
    EXPECT_EQ(frequency()->currentText(), c.frequency);
    EXPECT_EQ(shown("intervalRow"), c.intervalRow);
    EXPECT_EQ(shown("timeRow"), c.timeRow);
    EXPECT_EQ(stepper("hourStepper")->titleText(), c.hour);
    EXPECT_EQ(stepper("minuteStepper")->titleText(), c.minute);
    if (c.intervalRow) {
      EXPECT_EQ(interval()->text(), QString::number(c.schedule.minutes));
    }
    // Displaying a schedule must not write to it, even where the form fills in a default such as
    // "09" or "00".
    EXPECT_EQ(writes, 0);
  }
}

TEST_F(ScheduleEditorTest, TypedMinutesAreClampedAndStoredAtOnce) {
  struct Case {
    QString typed;
    std::optional<std::int64_t> stored;  // none: nothing written
  };
  // Numbers are held between 1 and 10,080, so 20000 is stored as 10,080 and -7 as 1. Numbers too
  // long for 64 bits go to the bound on their side, while "abc" writes nothing.
  const Case cases[] = {
      {"0", 1},         {"-7", 1},        {"20000", 10'080}, {"10080", 10'080}, {"90", 90},
      {"99999999999999999999999", 10'080}, {"-99999999999999999999999", 1},      {"abc", std::nullopt},
      // Grouping is no number; its first keystroke "1" was one.
      {"1,000", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    SorvoSchedule start = SorvoSchedule::interval(15);
    start.dailyMinute = 4;  // a stray minute goes with any typed interval
    make(start);
    type(c.typed);
    if (c.stored) {
      EXPECT_EQ(schedule, SorvoSchedule::interval(*c.stored));
    } else {
      // Only the minutes are compared, since with nothing written the stray daily minute from
      // above is still there.
      EXPECT_EQ(schedule.minutes, 15);
    }
    // The field keeps what was typed while it has focus...
    ASSERT_TRUE(interval()->hasFocus());
    EXPECT_EQ(interval()->text(), c.typed);
    // ...and shows the stored minutes once it loses it.
    interval()->clearFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(interval()->text(), QString::number(schedule.minutes));
  }
}

TEST_F(ScheduleEditorTest, SteppersStayInRangeAndKeepTheOtherFields) {
  make(daily(0, std::nullopt));
  SorvoStepper* hour = stepper("hourStepper");
  SorvoStepper* minute = stepper("minuteStepper");
  EXPECT_FALSE(hour->downButton()->isEnabled());
  QTest::mouseClick(hour->downButton(), Qt::LeftButton);
  hour->stepBy(-1);
  // Neither the disabled button nor a direct step below 0 may write, not even the unchanged value.
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(schedule.dailyHour, 0);

  // Stepping the hour keeps the minute absent: it is stored only once changed.
  QTest::mouseClick(hour->upButton(), Qt::LeftButton);
  EXPECT_EQ(schedule.dailyHour, 1);
  EXPECT_FALSE(schedule.dailyMinute.has_value());

  minute->setFocus();
  QTest::keyClick(minute, Qt::Key_Down);  // already at 0
  EXPECT_FALSE(schedule.dailyMinute.has_value());
  // An absent minute counts as 0, so 59 steps store 59 and leave the hour alone.
  minute->stepBy(59);
  EXPECT_EQ(schedule.dailyMinute, 59);
  EXPECT_EQ(schedule.dailyHour, 1);
  EXPECT_EQ(minute->titleText(), "59");
  // At 59 another step up is ignored; the minute does not wrap round to 0.
  QTest::keyClick(minute, Qt::Key_Up);
  EXPECT_EQ(schedule.dailyMinute, 59);
  QTest::keyClick(minute, Qt::Key_Down);
  EXPECT_EQ(schedule.dailyMinute, 58);

  make(SorvoSchedule::interval(10'080));
  SorvoStepper* minutes = stepper("intervalStepper");
  EXPECT_EQ(minutes->accessibleName(), "Adjust interval");
  EXPECT_FALSE(minutes->upButton()->isEnabled());
  QTest::mouseClick(minutes->downButton(), Qt::LeftButton);
  EXPECT_EQ(schedule.minutes, 10'079);
  EXPECT_EQ(interval()->text(), "10079");
  // A click on the arrows takes focus to the stepper; the field then
  // shows the stepped minutes.
  type("200");
  EXPECT_EQ(schedule.minutes, 200);
  // Stepping starts from the minutes just typed, 200 to 201, because typing stores them at once.
  QTest::mouseClick(minutes->upButton(), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(schedule.minutes, 201);
  EXPECT_EQ(interval()->text(), "201");
  EXPECT_EQ(interval()->accessibleName(), "Interval in minutes");
  EXPECT_EQ(interval()->placeholderText(), "Minutes");
}

}  // namespace

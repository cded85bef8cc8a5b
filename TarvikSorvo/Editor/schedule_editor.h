#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

#include "sorvo/schedule.h"

class QComboBox;
class QLabel;
class QLineEdit;
class SorvoStepper;
class TarvikBinding;

// A schedule read and written through two functions (the draft's schedule,
// through the inspector's binding).
struct SorvoScheduleBinding {
  std::function<SorvoSchedule()> get;
  std::function<void(const SorvoSchedule&)> set;
};

// The rules of the schedule form, apart from the widgets.
namespace SorvoScheduleRules {

// "daily" with a daily hour, else "manual" below one minute, else "interval".
QString frequency(const SorvoSchedule& schedule);
// The whole new schedule for a chosen frequency: 09:00 daily, every 60
// minutes, or manual for anything else. Choosing the current one resets it.
SorvoSchedule forFrequency(const QString& frequency);
// The interval field's write: minutes clamped to 1…10,080, no daily time.
SorvoSchedule withInterval(std::int64_t minutes);
// The interval field's text as a whole number in the current locale without
// grouping; digits beyond the integer range count as the far end, anything
// else is no number.
std::optional<std::int64_t> parseMinutes(const QString& text);
// The hour and minute steppers' reads: 9 and 0 when absent.
int hour(const SorvoSchedule& schedule);
int minute(const SorvoSchedule& schedule);

}  // namespace SorvoScheduleRules

// The schedule form: the "Frequency" picker, the interval row while minutes
// is 1 or more, and the time row while a daily hour is set, one under the
// other with the host's spacing of 18. It keeps no schedule of its own:
// every change is written through the binding at once, and render() shows
// what the binding holds. Main thread only.
class SorvoScheduleEditor : public QWidget {
  Q_OBJECT

 public:
  explicit SorvoScheduleEditor(SorvoScheduleBinding schedule, QWidget* parent = nullptr);

  // Shows the bound schedule; the interval field keeps what is typed while
  // it has focus and the text still means the stored minutes.
  void render();

 private:
  void write(const SorvoSchedule& schedule);

  SorvoScheduleBinding schedule_;
  QComboBox* frequency_;
  QWidget* intervalRow_;
  QLineEdit* interval_;
  TarvikBinding* interval_binding_ = nullptr;
  SorvoStepper* intervalStepper_;
  QWidget* timeRow_;
  SorvoStepper* hour_;
  SorvoStepper* minute_;
};

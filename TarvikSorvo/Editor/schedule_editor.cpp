/*
 * Turns a schedule into a small form and each user action back into a schedule. The rules are
 * plain functions without widgets; the editor's handlers use them to build the next schedule and
 * pass it to write(), which stores it through the binding and then calls render(). render() reads
 * the binding again and updates all controls, so the form shows what was stored, not what was
 * asked for. Because render() also runs in the middle of typing, it takes care not to overwrite
 * text the user is still editing.
 */
#include "Editor/schedule_editor.h"

#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

#include "Editor/sorvo_stepper.h"
#include "tarvik_ui/binding.h"
#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/text_style.h"

namespace {

// Shared by withInterval and the stepper, so typed and stepped values have the same upper end.
constexpr std::int64_t kMaxMinutes = 10'080;

// Used both to write and to read the field, so text the form produced parses back: 1440 appears
// without a separator, and grouped input is refused instead of being guessed at.
QLocale ungroupedLocale() {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
  return locale;
}

QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

}  // namespace

namespace SorvoScheduleRules {

QString frequency(const SorvoSchedule& schedule) {
  // The daily hour is tested first, so a schedule that has both an hour and minutes of 1 or more
  // counts as daily. The returned words must equal the picker's item data, since render() looks
  // them up there.
  if (schedule.dailyHour) return QStringLiteral("daily");
  if (schedule.minutes < 1) return QStringLiteral("manual");
  return QStringLiteral("interval");
}

SorvoSchedule forFrequency(const QString& frequency) {
  // Each branch starts from a fresh schedule, so nothing of the earlier one carries over.
  if (frequency == QLatin1String("daily")) {
    SorvoSchedule schedule;
    schedule.dailyHour = 9;
    schedule.dailyMinute = 0;
    return schedule;
  }
  if (frequency == QLatin1String("interval")) return withInterval(60);
  return SorvoSchedule::manual();
}

SorvoSchedule withInterval(std::int64_t minutes) {
  SorvoSchedule schedule;
  // For example 0 becomes 1, 60 stays 60 and 20,000 becomes 10,080. The extreme values
  // parseMinutes returns for overlong numbers end up at 1 or 10,080 here.
  schedule.minutes = std::clamp<std::int64_t>(minutes, 1, kMaxMinutes);
  return schedule;
}

std::optional<std::int64_t> parseMinutes(const QString& text) {
  const QLocale locale = ungroupedLocale();
  bool ok = false;
  const qlonglong value = locale.toLongLong(text, &ok);
  if (ok) return value;
  // A whole number too long for the integer type is still a number; it
  // clamps like any other large one instead of being ignored.
  const QString trimmed = text.trimmed();
  QString digits = trimmed;
  const bool negative = digits.startsWith(locale.negativeSign());
  // Takes off one sign at most; a second one fails the digit check below, and a sign alone leaves
  // nothing and is no number.
  if (negative || digits.startsWith(locale.positiveSign())) digits.remove(0, 1);
  if (digits.isEmpty()) return std::nullopt;
  for (const QChar c : digits) {
    if (c.digitValue() < 0) return std::nullopt;
  }
  // Twenty nines exceed 64 bits and fail above, but pass the digit check and return the maximum,
  // which withInterval turns into 10,080. With a minus sign in front they end up at 1.
  return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

int hour(const SorvoSchedule& schedule) { return static_cast<int>(schedule.dailyHour.value_or(9)); }

int minute(const SorvoSchedule& schedule) { return static_cast<int>(schedule.dailyMinute.value_or(0)); }

}  // namespace SorvoScheduleRules

SorvoScheduleEditor::SorvoScheduleEditor(SorvoScheduleBinding schedule, QWidget* parent)
    : QWidget(parent), schedule_(std::move(schedule)) {
  setObjectName(QStringLiteral("scheduleEditor"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(18);

  auto* frequencyRow = new QHBoxLayout;
  auto* frequencyLabel = TarvikPlainText::label(QStringLiteral("Frequency"));
  frequencyRow->addWidget(frequencyLabel);
  frequency_ = new QComboBox;
  frequency_->setObjectName(QStringLiteral("frequencyPicker"));
  frequency_->addItem(QStringLiteral("Manual"), QStringLiteral("manual"));
  frequency_->addItem(QStringLiteral("Every…"), QStringLiteral("interval"));
  frequency_->addItem(QStringLiteral("Daily"), QStringLiteral("daily"));
  frequency_->setAccessibleName(QStringLiteral("Frequency"));
  frequencyLabel->setBuddy(frequency_);
  // `activated` also fires for the item already shown: picking it again
  // resets the schedule, as the form promises.
  connect(frequency_, &QComboBox::activated, this, [this](int index) {
    write(SorvoScheduleRules::forFrequency(frequency_->itemData(index).toString()));
  });
  frequencyRow->addWidget(frequency_, 1);
  column->addLayout(frequencyRow);

  intervalRow_ = new QWidget;
  intervalRow_->setObjectName(QStringLiteral("intervalRow"));
  auto* interval = new QHBoxLayout(intervalRow_);
  interval->setContentsMargins(0, 0, 0, 0);
  auto* every = TarvikPlainText::label(QStringLiteral("Every"));
  interval->addWidget(every);
  interval_ = new QLineEdit;
  interval_->setObjectName(QStringLiteral("intervalField"));
  interval_->setPlaceholderText(QStringLiteral("Minutes"));
  interval_->setAccessibleName(QStringLiteral("Interval in minutes"));
  interval_->setFixedWidth(65);
  // Each edit that reads as a number is stored at once, clamped; the text
  // stays as typed until the field loses focus, then shows what is stored.
  interval_binding_ = TarvikBinding::text(
      interval_,
      [this] {
        const SorvoSchedule current = schedule_.get ? schedule_.get() : SorvoSchedule::manual();
        return ungroupedLocale().toString(static_cast<qlonglong>(current.minutes));
      },
      [this](const QString& text) {
        // Text that is no number writes nothing, so clearing the field to type a new value leaves
        // the stored minutes alone.
        if (auto minutes = SorvoScheduleRules::parseMinutes(text)) write(SorvoScheduleRules::withInterval(*minutes));
      });
  interval->addWidget(interval_);
  interval->addWidget(TarvikPlainText::label(QStringLiteral("min")));
  interval->addStretch(1);
  intervalStepper_ = new SorvoStepper(1, static_cast<int>(kMaxMinutes));
  intervalStepper_->setObjectName(QStringLiteral("intervalStepper"));
  intervalStepper_->setAccessibleName(QStringLiteral("Adjust interval"));
  intervalStepper_->setToolTip(TarvikPlainText::toolTip(QStringLiteral("Schedule interval")));
  connect(intervalStepper_, &SorvoStepper::stepped, this, [this](int minutes) {
    // Starts from the stored schedule and replaces the minutes only; the field's write above
    // builds a new schedule instead.
    SorvoSchedule next = schedule_.get();
    next.minutes = minutes;
    write(next);
  });
  interval->addWidget(intervalStepper_);
  column->addWidget(intervalRow_);

  timeRow_ = new QWidget;
  timeRow_->setObjectName(QStringLiteral("timeRow"));
  auto* time = new QHBoxLayout(timeRow_);
  time->setContentsMargins(0, 0, 0, 0);
  time->addWidget(TarvikPlainText::label(QStringLiteral("Time")));
  time->addStretch(1);
  hour_ = new SorvoStepper(0, 23);
  hour_->setObjectName(QStringLiteral("hourStepper"));
  hour_->setTitle(twoDigits);
  hour_->setAccessibleName(QStringLiteral("Hour"));
  connect(hour_, &SorvoStepper::stepped, this, [this](int value) {
    // Only the hour changes, so the stored minute survives; the minute stepper does the same the
    // other way round.
    SorvoSchedule next = schedule_.get();
    next.dailyHour = value;
    write(next);
  });
  time->addWidget(hour_);
  auto* colon = TarvikPlainText::label(QStringLiteral(":"));
  colon->setObjectName(QStringLiteral("timeSeparator"));
  time->addWidget(colon);
  minute_ = new SorvoStepper(0, 59);
  minute_->setObjectName(QStringLiteral("minuteStepper"));
  minute_->setTitle(twoDigits);
  minute_->setAccessibleName(QStringLiteral("Minute"));
  connect(minute_, &SorvoStepper::stepped, this, [this](int value) {
    SorvoSchedule next = schedule_.get();
    next.dailyMinute = value;
    write(next);
  });
  time->addWidget(minute_);
  column->addWidget(timeRow_);

  // Callout rows; the time in digits of equal width so 09:05 does not jump.
  for (QWidget* row : {intervalRow_, timeRow_}) {
    // The search is recursive and reaches the labels inside the steppers too, so the fixed-width
    // digits have to be set after this loop or it would undo them.
    for (QWidget* child : row->findChildren<QWidget*>()) {
      child->setFont(TarvikTextStyle::font(TarvikTextStyle::Style::callout));
    }
  }
  QFont digits = TarvikTextStyle::font(TarvikTextStyle::Style::callout);
  digits.setFamilies(QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
  for (QLabel* label : {hour_->findChild<QLabel*>(), colon, minute_->findChild<QLabel*>()}) {
    if (label) label->setFont(digits);
  }
  render();
}

void SorvoScheduleEditor::write(const SorvoSchedule& schedule) {
  if (schedule_.set) schedule_.set(schedule);
  // Runs even when there is no setter, which puts the controls back to the stored schedule.
  render();
}

void SorvoScheduleEditor::render() {
  const SorvoSchedule schedule = schedule_.get ? schedule_.get() : SorvoSchedule::manual();
  const int index = frequency_->findData(SorvoScheduleRules::frequency(schedule));
  // Setting the index from code does not emit `activated`, so showing a schedule never writes one.
  if (frequency_->currentIndex() != index) frequency_->setCurrentIndex(index);

  intervalRow_->setVisible(schedule.minutes >= 1);
  interval_binding_->refresh();
  // The stepper changes the minutes while the field may keep focus: typed
  // text that no longer means the stored minutes gives way at once.
  const auto typed = SorvoScheduleRules::parseMinutes(interval_->text());
  // Compares after clamping: typed 20000 with 10,080 stored means the same and stays, while 60 in
  // the field after a step to 61 is replaced.
  if (!typed || SorvoScheduleRules::withInterval(*typed).minutes != schedule.minutes) {
    const QString stored = ungroupedLocale().toString(static_cast<qlonglong>(schedule.minutes));
    // isModified is true only after a user's edit, as setText clears it, so text set from code
    // gets no such protection.
    if (interval_->hasFocus() && !typed && interval_->isModified()) {
      // Text that is no number yet ("", "-") stays while it is typed.
    } else if (interval_->text() != stored) {
      interval_->setText(stored);
    }
  }
  // A manual schedule may hold 0 minutes, below the stepper's range; clamping first also keeps the
  // narrowing to int from cutting off a large value.
  intervalStepper_->setValue(static_cast<int>(std::clamp<std::int64_t>(schedule.minutes, 1, kMaxMinutes)));

  timeRow_->setVisible(schedule.dailyHour.has_value());
  hour_->setValue(SorvoScheduleRules::hour(schedule));
  minute_->setValue(SorvoScheduleRules::minute(schedule));
}

#include "history_text.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

#include "byte_count_format.h"
#include "sorvo/date.h"

namespace SorvoHistoryText {

Status status(SorvoRunStatus status) {
  switch (status) {
    case SorvoRunStatus::running:
      return {"clock", "Running", false};
    case SorvoRunStatus::succeeded:
      return {"checkmark.circle.fill", "Succeeded", true};
    case SorvoRunStatus::failed:
      return {"exclamationmark.circle", "Failed", false};
    case SorvoRunStatus::canceled:
      return {"exclamationmark.circle", "Canceled", false};
    case SorvoRunStatus::interrupted:
      return {"exclamationmark.circle", "Interrupted", false};
  }
  return {"exclamationmark.circle", "", false};
}

namespace {

// The locale's long date without the weekday and with abbreviated month
// names: "dddd, MMMM d, yyyy" becomes "MMM d, yyyy", "dddd, d. MMMM yyyy"
// becomes "d. MMM yyyy". Qt has no medium date format of its own.
QString abbreviatedDateFormat(const QLocale& locale) {
  QString format = locale.dateFormat(QLocale::LongFormat);
  static const QRegularExpression weekday(QStringLiteral("d{4}[,\\s]*|[,\\s]*d{4}"));
  format.remove(weekday);
  format.replace(QRegularExpression(QStringLiteral("M{4}")), QStringLiteral("MMM"));
  return format.trimmed();
}

}  // namespace

QString started(double started, const QLocale& locale, const QTimeZone& zone) {
  const auto ms = static_cast<qint64>(std::llround(SorvoDate::toUnix(started) * 1000.0));
  const QDateTime when = QDateTime::fromMSecsSinceEpoch(ms, zone);
  // Some locales' short time carries seconds ("HH:mm:ss" in C); a start
  // time is shown to the minute.
  QString time = locale.timeFormat(QLocale::ShortFormat);
  static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
  time.remove(seconds);
  return locale.toString(when.date(), abbreviatedDateFormat(locale)) + QStringLiteral(", ") +
         locale.toString(when.time(), time);
}

std::optional<QString> rowsLine(const SorvoRun& run) {
  if (run.status != SorvoRunStatus::succeeded) return std::nullopt;
  return QString::number(run.inputRows) + QStringLiteral(" \u2192 ") + QString::number(run.outputRows) +
         QStringLiteral(" rows \u00B7 ") + QString::fromStdString(sorvoFileByteCount(run.outputBytes));
}

}  // namespace SorvoHistoryText

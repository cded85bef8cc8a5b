/*
 * Turns a pipeline and a clock reading into the strings a card displays, keeping no state between
 * calls. The card builder fills in what does not depend on the time and leaves the last success as
 * a raw number. updatedLine later turns that number into a date and hands it to elapsed, so the
 * age can be refreshed without rebuilding the card.
 */
#include "dashboard_text.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "byte_count_format.h"
#include "sorvo/date.h"

namespace SorvoDashboardText {

// n cards with their gaps take 298n - 18 pixels, hence the added 18: a width of 578 gives 596 /
// 298 = 2 columns, 577 gives 1.
int columns(int width) {
  // Integer division truncates toward zero; a narrower-than-card width is
  // one column either way.
  const int fit = (width + 18) / 298;
  return std::max(1, fit);
}

QString shortTitle(SorvoSourceKind kind) {
  // With no default label, compilers that check enum switches can warn when a kind is added; a
  // value outside the enum yields a null string.
  switch (kind) {
    case SorvoSourceKind::file:
      return QStringLiteral("File");
    case SorvoSourceKind::http:
      return QStringLiteral("API");
    case SorvoSourceKind::sqlite:
      return QStringLiteral("SQLite");
  }
  return QString();
}

namespace {

struct Unit {
  const char* one;
  const char* many;
};

QString amount(qint64 count, const Unit& unit) {
  return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? unit.one : unit.many);
}

}  // namespace

QString elapsed(const QDateTime& then, const QDateTime& now) {
  constexpr std::array<Unit, 7> units{{{"yr", "yr"},
                                       {"mo", "mo"},
                                       {"wk", "wk"},
                                       {"day", "days"},
                                       {"hr", "hr"},
                                       {"min", "min"},
                                       {"sec", "sec"}}};
  if (!then.isValid() || !now.isValid() || then >= now) return amount(0, units[6]);
  const QDateTime start = then.toTimeZone(now.timeZone());
  std::array<qint64, 7> counts{};
  // Whole calendar years, then months, counted from the start; the rest is
  // a plain number of seconds.
  qint64 years = std::max<qint64>(0, now.date().year() - start.date().year() - 1);
  while (start.addYears(static_cast<int>(years + 1)) <= now) ++years;
  // From 15 June 2020 to 1 March 2023 the year count starts at 2 and stays there, then 8 months
  // fit: "2 yr, 8 mo".
  QDateTime cursor = start.addYears(static_cast<int>(years));
  qint64 months = 0;
  while (cursor.addMonths(static_cast<int>(months + 1)) <= now) ++months;
  // Adding the months in one step keeps the day: 31 January plus 2 is 31 March, while single steps
  // would slip to the 28th or 29th.
  cursor = cursor.addMonths(static_cast<int>(months));
  counts[0] = years;
  counts[1] = months;
  qint64 rest = cursor.secsTo(now);
  constexpr std::array<qint64, 5> seconds{7 * 86400, 86400, 3600, 60, 1};
  for (std::size_t i = 0; i < seconds.size(); ++i) {
    counts[i + 2] = rest / seconds[i];
    rest %= seconds[i];
  }
  for (std::size_t i = 0; i < counts.size(); ++i) {
    if (counts[i] == 0) continue;
    QString text = amount(counts[i], units[i]);
    // Only the directly following unit may join, so 3605 seconds reads "1 hr", not "1 hr, 5 sec".
    if (i + 1 < counts.size() && counts[i + 1] != 0) text += QStringLiteral(", ") + amount(counts[i + 1], units[i + 1]);
    return text;
  }
  // Reached when less than a full second has passed and every count is zero.
  return amount(0, units[6]);
}

Card card(const SorvoPipeline& pipeline, bool running, const QLocale& locale) {
  Card c;
  // Running is tested first, so it hides whether the pipeline is validated.
  if (running) {
    c.badge = QStringLiteral("Running");
  } else if (pipeline.isValidated()) {
    c.badge = QStringLiteral("Ready");
  } else {
    c.badge = QStringLiteral("Needs preview");
  }
  c.name = QString::fromStdString(pipeline.name);
  c.source = shortTitle(pipeline.source.kind);
  const std::string_view symbol = SorvoModelNames::symbol(pipeline.source.kind);
  c.symbol = QString::fromLatin1(symbol.data(), static_cast<qsizetype>(symbol.size()));
  c.steps = QString::number(static_cast<qlonglong>(pipeline.rules.size())) + QStringLiteral(" steps");
  const std::string_view format = SorvoModelNames::raw(pipeline.outputFormat);
  c.format = QString::fromLatin1(format.data(), static_cast<qsizetype>(format.size())).toUpper();
  if (const auto success = pipeline.lastSuccess()) {
    c.updated = success->ended.value_or(success->started);
    c.rows = locale.toString(static_cast<qlonglong>(success->outputRows)) + QStringLiteral(" rows \u00B7 ") +
             QString::fromStdString(sorvoFileByteCount(success->outputBytes));
  }
  c.schedule = QString::fromStdString(pipeline.schedule.title());
  return c;
}

QString updatedLine(double updated, const QDateTime& now) {
  const auto ms = static_cast<qint64>(std::llround(SorvoDate::toUnix(updated) * 1000.0));
  const QDateTime then = QDateTime::fromMSecsSinceEpoch(ms, now.timeZone());
  return QStringLiteral("Updated ") + elapsed(then, now) + QStringLiteral(" ago");
}

}  // namespace SorvoDashboardText

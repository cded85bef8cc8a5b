#pragma once

#include <QDateTime>
#include <QTimeZone>
#include <QLocale>
#include <QString>

#include <optional>

#include "sorvo/pipeline.h"

// The texts of the dashboard, each a pure function of its inputs so the
// view only lays them out.
namespace SorvoDashboardText {

// How many card columns fit a grid `width` pixels wide: cards are at least
// 280 wide with 18 between them, and there is always one column.
int columns(int width);

// "File", "API", "SQLite".
QString shortTitle(SorvoSourceKind kind);

// The time from `then` to `now` in the abbreviated relative style, its two
// largest non-zero units ("2 hr, 5 min", "3 days", "45 sec"). Years and
// months are calendar ones in `now`'s zone; a `then` after `now` (a clock
// moved back) reads "0 sec".
QString elapsed(const QDateTime& then, const QDateTime& now);

// Everything a card shows of one pipeline.
struct Card {
  QString badge;     // "Running", "Ready" or "Needs preview"
  QString name;      // verbatim
  QString source;    // the source kind's short title
  QString symbol;    // the source kind's symbol name
  QString steps;     // "<count> steps", no singular form
  QString format;    // "CSV", "JSON", "TSV"
  // The last success's end, or its start when it has none; absent when the
  // pipeline never succeeded ("Not run yet").
  std::optional<double> updated;
  QString rows;      // "<rows> rows · <bytes>" of the last success
  QString schedule;  // the schedule's title
};
Card card(const SorvoPipeline& pipeline, bool running, const QLocale& locale);

// "Updated <elapsed> ago" for a card's `updated` (seconds since 2001).
QString updatedLine(double updated, const QDateTime& now);

}  // namespace SorvoDashboardText

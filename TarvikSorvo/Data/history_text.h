#pragma once

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

#include "sorvo/pipeline.h"

// The texts of the run history, each a pure function.
namespace SorvoHistoryText {

// How a run status shows: its symbol, its word, and whether the symbol is
// tinted with the accent (otherwise the secondary text colour).
struct Status {
  const char* symbol;
  const char* word;
  bool accent;
};
Status status(SorvoRunStatus status);

// The locale's abbreviated date with its short time ("May 9, 2026, 3:04 PM"
// in English), in `zone`.
QString started(double started, const QLocale& locale, const QTimeZone& zone = QTimeZone::systemTimeZone());

// "<input> → <output> rows · <size>" for a succeeded run (plain digits, the
// size as file sizes show); nothing for any other status.
std::optional<QString> rowsLine(const SorvoRun& run);

}  // namespace SorvoHistoryText

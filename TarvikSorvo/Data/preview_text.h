#pragma once

#include <QLocale>
#include <QString>

#include <cstddef>
#include <cstdint>

#include "sorvo/cell.h"
#include "sorvo/profile.h"

// The texts and sizes of the data preview, each a pure function.
namespace SorvoPreviewText {

// The grid draws at most this many rows of any table.
inline constexpr std::size_t kShownRows = 50;
inline constexpr int kCellWidth = 150;
inline constexpr int kCellHeight = 44;
inline constexpr int kHeaderHeight = 36;
// A cell shows at most two short lines, so longer texts are cut to this
// many bytes before anything measures or copies them for drawing.
inline constexpr std::size_t kCellTextBytes = 320;

// "<rows> rows · <columns> columns": the rows in the locale's grouped
// integer form ("1,234" in English), the columns in plain digits.
QString caption(std::size_t rows, std::size_t columns, const QLocale& locale);
// "· First 50 shown" for a table of more than 50 rows, else empty.
QString shownNote(std::size_t rows);
// The grid's height for a table of `rows` rows (all of them, not only the
// drawn ones): min(max(44 × rows + 36, 100), 460).
int gridHeight(std::size_t rows);

// A cell as the grid draws it: its display text, "null" for a null cell,
// cut to kCellTextBytes on a character boundary.
QString cellText(const SorvoCell& cell);
// The whole display text, "null" for a null cell (what copying gives).
QString fullCellText(const SorvoCell& cell);

// `text` as a number of at most 8 significant digits (at least one) in
// `locale`'s digits and grouping, never in exponent form, when the whole
// text reads as a finite double; otherwise `text` unchanged.
QString shortNumber(const QString& text, const QLocale& locale);

// "Data overview · <duplicates> duplicate rows".
QString overviewTitle(std::int64_t duplicateRows);
// "<missing> missing · <distinct> distinct".
QString countsLine(const SorvoColumnProfile& column);
// "Mean <mean> · Median <median>" and "Range <minimum>–<maximum>", each
// value through shortNumber (an absent one is empty). Only meaningful when
// the column has a mean.
QString meanLine(const SorvoColumnProfile& column, const QLocale& locale);
QString rangeLine(const SorvoColumnProfile& column, const QLocale& locale);

}  // namespace SorvoPreviewText

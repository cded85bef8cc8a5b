/*
 * Turns preview figures and cells into the strings and heights that are shown, keeping no state.
 * Cell text is cut as UTF-8 bytes before it becomes a QString, so a huge text costs little to
 * draw. Profile values arrive as optional text and pass through shortOf to shortNumber, which
 * rounds them and rebuilds their digits in the locale's form.
 */
#include "preview_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <system_error>

namespace SorvoPreviewText {

QString caption(std::size_t rows, std::size_t columns, const QLocale& locale) {
  return locale.toString(static_cast<qulonglong>(rows)) + QStringLiteral(" rows \u00B7 ") +
         QString::number(static_cast<qulonglong>(columns)) + QStringLiteral(" columns");
}

QString shownNote(std::size_t rows) {
  return rows > kShownRows ? QStringLiteral("\u00B7 First 50 shown") : QString();
}

// No rows give 36, raised to 100; 5 rows give 256; 10 rows give 476, lowered to 460. The 44 and 36
// equal kCellHeight and kHeaderHeight and have to change with them.
int gridHeight(std::size_t rows) {
  // Wide enough arithmetic that 100,000 rows cannot overflow.
  const long long natural = 44LL * static_cast<long long>(std::min<std::size_t>(rows, 1'000'000)) + 36;
  return static_cast<int>(std::min<long long>(std::max<long long>(natural, 100), 460));
}

namespace {

// The longest prefix of at most `limit` bytes that ends on a UTF-8
// character boundary (continuation bytes are 10xxxxxx).
std::string_view cutUTF8(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // text[end] is the first byte left out. If a three-byte character fills bytes 319 to 321 and the
  // limit is 320, that byte is a continuation, so `end` steps back to 319 and the whole character
  // is dropped.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

QString fromUTF8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QString cellText(const SorvoCell& cell) {
  if (cell.isNull()) return QStringLiteral("null");
  // Only text cells are cut; other kinds show their display form in full.
  if (cell.isText()) return fromUTF8(cutUTF8(cell.textValue(), kCellTextBytes));
  return QString::fromStdString(cell.display());
}

QString fullCellText(const SorvoCell& cell) {
  if (cell.isNull()) return QStringLiteral("null");
  if (cell.isText()) return fromUTF8(cell.textValue());
  return QString::fromStdString(cell.display());
}

QString shortNumber(const QString& text, const QLocale& locale) {
  const std::string bytes = text.toStdString();
  double value = 0;
  const char* first = bytes.data();
  const char* last = first + bytes.size();
  // from_chars ignores the process locale and accepts no leading space or plus sign. Such text,
  // trailing characters and out-of-range values all come back unchanged; it does read "inf" and
  // "nan", hence the isfinite test.
  const auto [end, error] = std::from_chars(first, last, value);
  if (bytes.empty() || error != std::errc() || end != last || !std::isfinite(value)) return text;
  // Negative zero ends here too, so it shows without a sign.
  if (value == 0) return locale.zeroDigit();

  // Eight significant digits, correctly rounded, as d.ddddddde±x; then the
  // digits are placed by the exponent, so no exponent form ever shows.
  char buffer[64];
  const auto printed = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 7);
  const std::string_view scientific(buffer, static_cast<std::size_t>(printed.ptr - buffer));
  const std::size_t e = scientific.find('e');
  std::string digits;
  for (char c : scientific.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  // from_chars reads a minus sign but not a plus, so a plus is stepped over.
  std::from_chars(scientific.data() + e + 1 + (scientific[e + 1] == '+' ? 1 : 0), scientific.data() + scientific.size(),
                  exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string whole;
  std::string fraction;
  const int point = exponent + 1;  // digits before the decimal point
  // 0.00012 has digits "12" and point -3, so three zeros go before them. 1.5e6 has "15" and point
  // 7, so five zeros follow. 1234.5 has "12345" and point 4, which splits into 1234 and 5.
  if (point <= 0) {
    whole = "0";
    fraction = std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    whole = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    whole = digits.substr(0, static_cast<std::size_t>(point));
    fraction = digits.substr(static_cast<std::size_t>(point));
  }

  // The locale's own integer form gives its digits and grouping; past what
  // a 64-bit integer holds (from 1e19 on) the digits are grouped by three.
  QString grouped;
  // Eighteen digits always fit stoull, so it cannot throw here; longer numbers are built digit by
  // digit.
  if (whole.size() <= 18) {
    grouped = locale.toString(std::stoull(whole));
  } else {
    const bool grouping = !(locale.numberOptions() & QLocale::OmitGroupSeparator);
    for (std::size_t i = 0; i < whole.size(); ++i) {
      if (grouping && i > 0 && (whole.size() - i) % 3 == 0) grouped += locale.groupSeparator();
      grouped += locale.toString(whole[i] - '0');
    }
  }
  QString result = value < 0 ? locale.negativeSign() + grouped : grouped;
  if (!fraction.empty()) {
    result += locale.decimalPoint();
    for (char c : fraction) result += locale.toString(c - '0');
  }
  return result;
}

QString overviewTitle(std::int64_t duplicateRows) {
  return QStringLiteral("Data overview \u00B7 ") + QString::number(duplicateRows) + QStringLiteral(" duplicate rows");
}

QString countsLine(const SorvoColumnProfile& column) {
  return QString::number(column.missing) + QStringLiteral(" missing \u00B7 ") + QString::number(column.distinct) +
         QStringLiteral(" distinct");
}

namespace {

QString shortOf(const std::optional<std::string>& value, const QLocale& locale) {
  // An absent value leaves its label in the line with nothing after it.
  return value ? shortNumber(QString::fromStdString(*value), locale) : QString();
}

}  // namespace

QString meanLine(const SorvoColumnProfile& column, const QLocale& locale) {
  return QStringLiteral("Mean ") + shortOf(column.mean, locale) + QStringLiteral(" \u00B7 Median ") +
         shortOf(column.median, locale);
}

QString rangeLine(const SorvoColumnProfile& column, const QLocale& locale) {
  return QStringLiteral("Range ") + shortOf(column.minimum, locale) + QStringLiteral("\u2013") +
         shortOf(column.maximum, locale);
}

}  // namespace SorvoPreviewText

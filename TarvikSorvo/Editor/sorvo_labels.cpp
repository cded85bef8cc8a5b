/*
 * Supplies the words and symbol names that cards show for operations, comparisons, formats,
 * sources and rules. The title and symbol overloads map single enum values, and canvasDetail and
 * displayLocation combine them with the user's own settings into one line. Where a needed setting
 * is still empty, those two mostly return a prompt such as "Choose column" instead of a blank. The
 * functions keep no state, so the same input gives the same text.
 */
#include "Editor/sorvo_labels.h"

#include <QStringList>
#include <QUrl>

namespace SorvoLabels {
namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// An empty list gives an empty string, so callers check for that first where they want a prompt or
// leave out the text around it.
QString joined(const std::vector<std::string>& list) {
  QStringList parts;
  parts.reserve(static_cast<qsizetype>(list.size()));
  for (const auto& item : list) parts << text(item);
  return parts.join(QStringLiteral(", "));
}

}  // namespace

QString title(SorvoOperation operation) {
  switch (operation) {
    case SorvoOperation::select: return QStringLiteral("Choose columns");
    case SorvoOperation::rename: return QStringLiteral("Rename");
    case SorvoOperation::trim: return QStringLiteral("Trim spaces");
    case SorvoOperation::filter: return QStringLiteral("Filter");
    case SorvoOperation::number: return QStringLiteral("To number");
    case SorvoOperation::sort: return QStringLiteral("Sort");
    case SorvoOperation::deduplicate: return QStringLiteral("Remove duplicates");
    case SorvoOperation::aggregate: return QStringLiteral("Summarize");
  }
  // Reached only by a value outside the enumerators. The switch has no default, which lets
  // compilers warn when a new operation lacks a title.
  return {};
}

QString symbol(SorvoOperation operation) {
  switch (operation) {
    case SorvoOperation::select: return QStringLiteral("tablecells");
    case SorvoOperation::rename: return QStringLiteral("character.cursor.ibeam");
    case SorvoOperation::trim: return QStringLiteral("textformat");
    case SorvoOperation::filter: return QStringLiteral("line.3.horizontal.decrease");
    case SorvoOperation::number: return QStringLiteral("number");
    case SorvoOperation::sort: return QStringLiteral("arrow.up.arrow.down");
    case SorvoOperation::deduplicate: return QStringLiteral("square.on.square");
    case SorvoOperation::aggregate: return QStringLiteral("sum");
  }
  return {};
}

QString title(SorvoComparison comparison) {
  switch (comparison) {
    case SorvoComparison::equals: return QStringLiteral("is");
    case SorvoComparison::notEquals: return QStringLiteral("is not");
    case SorvoComparison::contains: return QStringLiteral("contains");
    case SorvoComparison::greaterThan: return QStringLiteral(">");
    case SorvoComparison::lessThan: return QStringLiteral("<");
    case SorvoComparison::isEmpty: return QStringLiteral("is empty");
    case SorvoComparison::isNotEmpty: return QStringLiteral("is not empty");
  }
  return {};
}

QString title(SorvoAggregate aggregate) {
  // The raw value with its first letter in upper case.
  QString raw = QString::fromUtf8(SorvoRuleNames::raw(aggregate));
  // The check keeps raw[0] from reading past the end of an empty name.
  if (!raw.isEmpty()) raw[0] = raw[0].toUpper();
  return raw;
}

QString shortTitle(SorvoSourceKind kind) {
  switch (kind) {
    case SorvoSourceKind::file: return QStringLiteral("File");
    case SorvoSourceKind::http: return QStringLiteral("API");
    case SorvoSourceKind::sqlite: return QStringLiteral("SQLite");
  }
  return {};
}

QString symbol(SorvoSourceKind kind) { return QString::fromUtf8(SorvoModelNames::symbol(kind)); }

QString title(SorvoFormat format) { return QString::fromUtf8(SorvoModelNames::raw(format)).toUpper(); }

QString canvasDetail(const SorvoRule& rule) {
  const QString column = text(rule.column);
  const QString chooseColumn = QStringLiteral("Choose column");
  switch (rule.operation) {
    // An empty column list means different things: choosing columns still needs input, while
    // removing duplicates then compares all columns.
    case SorvoOperation::select:
      return rule.columns.empty() ? QStringLiteral("Choose columns") : joined(rule.columns);
    case SorvoOperation::deduplicate:
      return rule.columns.empty() ? QStringLiteral("All columns") : joined(rule.columns);
    case SorvoOperation::rename:
      return column.isEmpty() ? chooseColumn : column + QStringLiteral(" \u2192 ") + text(rule.output);
    case SorvoOperation::filter: {
      if (column.isEmpty()) return QStringLiteral("Set condition");
      // Column "status", comparison equals and value "paid" give "status · is paid". With an empty
      // value the text ends after the comparison.
      QString out = column + QStringLiteral(" \u00B7 ") + title(rule.comparison);
      // Shown for every comparison, so a value left over from an earlier
      // comparison stays visible on the card.
      if (!rule.value.empty()) out += QLatin1Char(' ') + text(rule.value);
      return out;
    }
    case SorvoOperation::sort:
      if (column.isEmpty()) return chooseColumn;
      return column + (rule.ascending ? QStringLiteral(" \u2191") : QStringLiteral(" \u2193"));
    case SorvoOperation::aggregate: {
      // A count is over rows, so the column is ignored for it. Grouped by city and year, the text
      // after the aggregate's title is "rows by city, year".
      QString out = title(rule.aggregate) + QLatin1Char(' ') +
                    (rule.aggregate == SorvoAggregate::count ? QStringLiteral("rows") : column);
      if (!rule.groupBy.empty()) out += QStringLiteral(" by ") + joined(rule.groupBy);
      return out;
    }
    case SorvoOperation::trim:
    case SorvoOperation::number:
      return column.isEmpty() ? chooseColumn : column;
  }
  return {};
}

// Trailing slashes are skipped first, so a folder path still yields its name. For "/data/out/" end
// drops from 10 to 9, the slash before the name is at 5, and mid(6, 3) gives "out". Without a
// slash lastIndexOf returns -1 and the whole text is kept.
QString lastPathComponent(const std::string& path) {
  const QString p = text(path);
  qsizetype end = p.size();
  while (end > 0 && p[end - 1] == QLatin1Char('/')) --end;
  // Nothing but slashes is the root and shows as "/"; an empty path stays empty.
  if (end == 0) return p.isEmpty() ? p : QStringLiteral("/");
  const qsizetype slash = p.lastIndexOf(QLatin1Char('/'), end - 1);
  return p.mid(slash + 1, end - slash - 1);
}

QString displayLocation(const SorvoSource& source) {
  if (source.location.empty()) {
    return source.kind == SorvoSourceKind::http ? QStringLiteral("Add URL") : QStringLiteral("Choose source");
  }
  // The table says more than the database file's name. Without a table, the file name at the end
  // is used.
  if (source.kind == SorvoSourceKind::sqlite && !source.table.empty()) return text(source.table);
  if (source.kind == SorvoSourceKind::http) {
    const QUrl url(text(source.location), QUrl::StrictMode);
    // Only the host goes on the card; path and query are left out. Text that is not a valid URL or
    // has no host, such as a bare word, is shown as typed.
    if (url.isValid() && !url.host().isEmpty()) return url.host();
    return text(source.location);
  }
  return lastPathComponent(source.location);
}

}  // namespace SorvoLabels

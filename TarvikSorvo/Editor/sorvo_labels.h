#pragma once

#include <string>

#include <QString>

#include "sorvo/pipeline.h"
#include "sorvo/rule.h"

// The one table of display texts for the engine's enumerations, and the
// short step and source texts every view shows. Pure functions of the model
// values: no state, never fail. Names and values from the pipeline come back
// as they are stored (no trimming, no escaping): put them on a widget through
// TarvikPlainText.
namespace SorvoLabels {

// "Choose columns", "Rename", "Trim spaces", "Filter", "To number", "Sort",
// "Remove duplicates", "Summarize".
QString title(SorvoOperation operation);
// The symbol name of an operation ("tablecells", "sum", ...), for TarvikSymbols.
QString symbol(SorvoOperation operation);
// "is", "is not", "contains", ">", "<", "is empty", "is not empty".
QString title(SorvoComparison comparison);
// "Count", "Sum", "Average", "Minimum", "Maximum".
QString title(SorvoAggregate aggregate);
// "File", "API", "SQLite".
QString shortTitle(SorvoSourceKind kind);
// "doc.text", "network", "externaldrive".
QString symbol(SorvoSourceKind kind);
// The format's name in upper case: "CSV", "JSON", "TSV".
QString title(SorvoFormat format);

// The one-line step summary shown on canvas cards and proposals, e.g.
// "status · is paid", "amount ↓", "Count rows by region, year".
QString canvasDetail(const SorvoRule& rule);

// The short text of a source: the URL's host, a SQLite table, a file's name,
// or "Add URL" / "Choose source" when there is no location yet.
QString displayLocation(const SorvoSource& source);

// The last component of `path` taken as a file path: trailing slashes are
// ignored ("/data/Results/" gives "Results"), a path of slashes only gives
// "/", a path without a slash is returned whole.
QString lastPathComponent(const std::string& path);

}  // namespace SorvoLabels

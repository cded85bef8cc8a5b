/*
 * Maps source kinds, formats and run statuses to their raw names and back, and source kinds to a
 * title and a symbol. Each pairing is a small constant table that nameOf searches by value and
 * lookup by name, so the two directions cannot drift apart. The pipeline JSON is written and read
 * with the raw names, so renaming one makes documents that hold the old name fail to decode.
 */
#include <array>
#include <utility>

#include "sorvo/pipeline.h"

namespace {

// The match is exact, so "CSV" does not find csv; unknown text gives nullopt and the caller
// decides what that means.
template <typename Enum, std::size_t N>
std::optional<Enum> lookup(const std::array<std::pair<Enum, std::string_view>, N>& table, std::string_view raw) {
  for (const auto& [value, name] : table)
    if (name == raw) return value;
  return std::nullopt;
}

// A value without a row gives an empty view and no error, so a new enumerator needs a row in every
// table of its type.
template <typename Enum, std::size_t N>
std::string_view nameOf(const std::array<std::pair<Enum, std::string_view>, N>& table, Enum value) {
  for (const auto& [v, name] : table)
    if (v == value) return name;
  return {};
}

constexpr std::array<std::pair<SorvoSourceKind, std::string_view>, 3> kKinds{{
    {SorvoSourceKind::file, "file"},
    {SorvoSourceKind::http, "http"},
    {SorvoSourceKind::sqlite, "sqlite"},
}};
constexpr std::array<std::pair<SorvoFormat, std::string_view>, 3> kFormats{{
    {SorvoFormat::csv, "csv"},
    {SorvoFormat::json, "json"},
    {SorvoFormat::tsv, "tsv"},
}};
constexpr std::array<std::pair<SorvoRunStatus, std::string_view>, 5> kStatuses{{
    {SorvoRunStatus::running, "running"},
    {SorvoRunStatus::succeeded, "succeeded"},
    {SorvoRunStatus::failed, "failed"},
    {SorvoRunStatus::canceled, "canceled"},
    {SorvoRunStatus::interrupted, "interrupted"},
}};
constexpr std::array<std::pair<SorvoSourceKind, std::string_view>, 3> kTitles{{
    {SorvoSourceKind::file, "Local file"},
    {SorvoSourceKind::http, "HTTP API"},
    {SorvoSourceKind::sqlite, "SQLite database"},
}};
constexpr std::array<std::pair<SorvoSourceKind, std::string_view>, 3> kSymbols{{
    {SorvoSourceKind::file, "doc.text"},
    {SorvoSourceKind::http, "network"},
    {SorvoSourceKind::sqlite, "externaldrive"},
}};

}  // namespace

namespace SorvoModelNames {

// The views point at string literals and stay valid for the whole run of the program.
std::string_view raw(SorvoSourceKind kind) { return nameOf(kKinds, kind); }
std::string_view raw(SorvoFormat format) { return nameOf(kFormats, format); }
std::string_view raw(SorvoRunStatus status) { return nameOf(kStatuses, status); }
std::optional<SorvoSourceKind> sourceKind(std::string_view raw) { return lookup(kKinds, raw); }
std::optional<SorvoFormat> format(std::string_view raw) { return lookup(kFormats, raw); }
std::optional<SorvoRunStatus> runStatus(std::string_view raw) { return lookup(kStatuses, raw); }
std::string_view title(SorvoSourceKind kind) { return nameOf(kTitles, kind); }
std::string_view symbol(SorvoSourceKind kind) { return nameOf(kSymbols, kind); }

}  // namespace SorvoModelNames

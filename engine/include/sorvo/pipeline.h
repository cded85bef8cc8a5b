#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sorvo/date.h"
#include "sorvo/json_writer.h"
#include "sorvo/rule.h"
#include "sorvo/schedule.h"
#include "sorvo/uuid.h"

// The saved data model: plain values, copied on assignment. Each type has one
// JSON form (toJSON / fromJSON), used by the library file and by "run.json".
// Dates are seconds since 2001-01-01 00:00:00 UTC.

enum class SorvoSourceKind { file, http, sqlite };
enum class SorvoFormat { csv, json, tsv };
enum class SorvoRunStatus { running, succeeded, failed, canceled, interrupted };

// Raw values are the case names; parsing is exact (case-sensitive, whole text).
namespace SorvoModelNames {
std::string_view raw(SorvoSourceKind kind);
std::string_view raw(SorvoFormat format);
std::string_view raw(SorvoRunStatus status);
std::optional<SorvoSourceKind> sourceKind(std::string_view raw);
std::optional<SorvoFormat> format(std::string_view raw);
std::optional<SorvoRunStatus> runStatus(std::string_view raw);
// "Local file", "HTTP API", "SQLite database".
std::string_view title(SorvoSourceKind kind);
// System symbol names: "doc.text", "network", "externaldrive".
std::string_view symbol(SorvoSourceKind kind);
inline constexpr std::array<SorvoSourceKind, 3> allSourceKinds{SorvoSourceKind::file, SorvoSourceKind::http,
                                                               SorvoSourceKind::sqlite};
inline constexpr std::array<SorvoFormat, 3> allFormats{SorvoFormat::csv, SorvoFormat::json, SorvoFormat::tsv};
}  // namespace SorvoModelNames

// Where a pipeline reads. The bearer token of an HTTP source is never part of
// the model; `credentialID` names the secret-store item holding it.
struct SorvoSource {
  SorvoSourceKind kind = SorvoSourceKind::file;
  std::string location;      // file path, database path or URL text
  std::string table;         // SQLite table name
  std::string arrayKey;      // JSON member holding the records; empty = top level
  SorvoFormat format = SorvoFormat::csv;
  std::string credentialID;  // secret-store item of an HTTP bearer token

  SorvoJSON::Value toJSON() const;
  // All six fields; texts by canonical equivalence.
  friend bool operator==(const SorvoSource& a, const SorvoSource& b);
};

// One run's record. Identified by `id`; no value equality.
struct SorvoRun {
  SorvoUUID id;
  double started = 0;
  std::optional<double> ended;
  SorvoRunStatus status = SorvoRunStatus::running;
  std::int64_t inputRows = 0;
  std::int64_t outputRows = 0;
  std::int64_t outputBytes = 0;
  std::optional<std::string> outputPath;
  std::optional<std::string> error;
  std::optional<std::string> definitionFingerprint;

  // A fresh random id, started now, the given status, everything else empty.
  explicit SorvoRun(SorvoRunStatus status);

  SorvoJSON::Value toJSON() const;
  // Strict decoding of one run object (the content of "run.json"). Throws
  // SorvoSystemError naming the member at fault.
  static SorvoRun fromJSON(std::string_view json);
};

// One saved pipeline. Identified by `id`; no value equality.
struct SorvoPipeline {
  SorvoUUID id;
  std::string name;
  SorvoSource source;
  std::vector<SorvoRule> rules;
  std::string destination;  // folder the result folders are published in
  SorvoFormat outputFormat = SorvoFormat::csv;
  bool includeProfile = true;
  SorvoSchedule schedule;
  std::optional<double> nextRun;
  std::optional<std::vector<std::string>> validatedSchema;
  std::optional<std::string> validatedFingerprint;
  std::vector<SorvoRun> history;  // newest first
  double created = 0;

  // A fresh random id, created now, no rules, CSV output, statistics on,
  // manual schedule, not validated, empty history.
  SorvoPipeline(std::string name, SorvoSource source, std::string destination);

  // The newest succeeded run (first in history order), if any.
  std::optional<SorvoRun> lastSuccess() const;

  // SHA-256 (64 lower-case hex digits) of the compact, sorted-key JSON of the
  // definition: source, rules, destination, output format, statistics switch.
  // Computed afresh on each call. Defined with the rest in fingerprint.h.
  std::string fingerprint() const;
  // validatedFingerprint equals fingerprint() and validatedSchema is present.
  bool isValidated() const;

  SorvoJSON::Value toJSON() const;
  // Strict decoding of one pipeline object; throws SorvoSystemError.
  static SorvoPipeline fromJSON(std::string_view json);
};

// The whole saved library. No value equality.
struct SorvoLibrary {
  std::int64_t version = 1;  // only 1 exists; the store checks it on load
  std::vector<SorvoPipeline> pipelines;

  // After a crash: every `running` run becomes `interrupted`, ended now, with
  // the message "The app stopped during this run. Check the output folder
  // before retrying."; a pipeline that had one becomes manual with no next
  // run. Never fails.
  void recoverInterrupted();
  void recoverInterrupted(double now);

  SorvoJSON::Value toJSON() const;
  // Strict decoding (the version is not checked here); throws SorvoSystemError.
  static SorvoLibrary fromJSON(std::string_view json);
};

/*
 * Picks the header's title and guidance by the stage's kind. Both functions are lookups without
 * state: the wording is fixed except for a rule stage, where it comes from the rule passed in, so
 * a caller has to ask again after the rule changes. The switches have no default, so a kind added
 * later needs its own case in both.
 */
#include "SorvoInspector/inspector_texts.h"

#include "Editor/sorvo_labels.h"

namespace SorvoInspectorTexts {

QString title(const SorvoStage& stage, const std::optional<SorvoRule>& rule) {
  switch (stage.kind()) {
    case SorvoStage::Kind::source: return QStringLiteral("Origin");
    case SorvoStage::Kind::profile: return QStringLiteral("Data overview");
    case SorvoStage::Kind::destination: return QStringLiteral("Destination");
    case SorvoStage::Kind::schedule: return QStringLiteral("Schedule");
    case SorvoStage::Kind::ai: return QStringLiteral("Edit with AI");
    // Without a rule the title falls back to "Step", so an empty optional is not dereferenced.
    case SorvoStage::Kind::rule: return rule ? SorvoLabels::title(rule->operation) : QStringLiteral("Step");
  }
  // Reached only by a kind that has no case above; the result is then a null string.
  return {};
}

QString guidance(const SorvoStage& stage, const std::optional<SorvoRule>& rule) {
  switch (stage.kind()) {
    case SorvoStage::Kind::source:
      // The limits are plain wording, not built from constants, so they have to be edited by hand
      // when a limit changes.
      return QStringLiteral(
          "Reads CSV, TSV, flat JSON, one HTTP response or a read-only SQLite table. Limit: 20 MB, 100,000 rows "
          "and 500 columns. Nested JSON and binary columns are unsupported. API pagination is not automatic. "
          "Optional bearer tokens stay in the keyring.");
    case SorvoStage::Kind::profile:
      return QStringLiteral(
          "Adds counts, missing and distinct values, duplicates, and numeric range/mean/median to the output. "
          "These describe the bounded result, not business meaning.");
    case SorvoStage::Kind::destination:
      return QStringLiteral(
          "Each run creates a new result folder. Existing files are preserved. CSV stores text; JSON retains "
          "typed values. Removing a pipeline keeps its published files.");
    case SorvoStage::Kind::schedule:
      return QStringLiteral(
          "Save to apply this schedule. Sorvo and this computer must be running and awake. After sleep, one "
          "overdue run resumes. Failed or interrupted runs pause the schedule for review. Times use your local "
          "time zone.");
    case SorvoStage::Kind::ai:
      return QStringLiteral(
          "Only column names, types, current rules and your instruction are shared. Raw rows and file paths are "
          "excluded. Local stays in LM Studio; cloud CLIs use your existing account and may incur provider "
          "charges. AI never applies or runs a proposal automatically.");
    case SorvoStage::Kind::rule:
      // Here the text follows the rule's contents, not just its operation.
      return rule ? QString::fromStdString(rule->summary()) : QStringLiteral("Select a step to edit it.");
  }
  return {};
}

}  // namespace SorvoInspectorTexts

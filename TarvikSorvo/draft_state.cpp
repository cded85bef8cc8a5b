/*
 * Finds the saved pipeline with the draft's id and compares the two field by field.
 */
#include "draft_state.h"

namespace {

// Two absent schemas are equal, but an absent one differs from an empty list.
bool sameOptionalSchema(const std::optional<std::vector<std::string>>& a,
                        const std::optional<std::vector<std::string>>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || *a == *b;
}

}  // namespace

bool sorvoDraftIsUnsaved(const SorvoPipeline& d, const SorvoLibrary& library) {
  const SorvoPipeline* saved = nullptr;
  for (const auto& pipeline : library.pipelines) {
    if (pipeline.id == d.id) {
      saved = &pipeline;
      break;
    }
  }
  if (!saved) return true;
  // A new saved field must be added here too, otherwise an edit to it alone would not count as a
  // change.
  return d.name != saved->name || !(d.source == saved->source) || d.rules != saved->rules ||
         d.destination != saved->destination || d.outputFormat != saved->outputFormat ||
         d.includeProfile != saved->includeProfile || !(d.schedule == saved->schedule) ||
         !sameOptionalSchema(d.validatedSchema, saved->validatedSchema) ||
         d.validatedFingerprint != saved->validatedFingerprint;
}

/*
 * Collects matches in one pass, binding each pipeline by reference so the stored addresses are
 * those of the library's own elements.
 */
#include "home_filter.h"

#include "sorvo/text.h"

std::vector<const SorvoPipeline*> sorvoFiltered(const SorvoLibrary& library, std::string_view search) {
  std::vector<const SorvoPipeline*> kept;
  kept.reserve(library.pipelines.size());
  for (const SorvoPipeline& pipeline : library.pipelines) {
    if (search.empty() || SorvoText::localizedCaseInsensitiveContains(pipeline.name, search)) {
      kept.push_back(&pipeline);
    }
  }
  return kept;
}

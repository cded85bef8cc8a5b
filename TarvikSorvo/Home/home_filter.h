#pragma once

#include <string_view>
#include <vector>

#include "sorvo/pipeline.h"

// The pipelines the sidebar and the dashboard list for a search text, in
// library order. An empty search keeps every pipeline; otherwise a name is
// kept when it holds the search under the engine's localized,
// case-insensitive containment (the filter rule's test). The text is never
// trimmed, so one space is a search. The pointers point into `library` and
// live until it changes.
std::vector<const SorvoPipeline*> sorvoFiltered(const SorvoLibrary& library, std::string_view search);

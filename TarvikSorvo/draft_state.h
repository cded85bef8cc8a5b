#pragma once

#include "sorvo/pipeline.h"

// Whether `draft` differs from what `library` holds for its id: a draft the
// library does not hold at all was never saved and counts as changed. Any
// saved field that differs counts, the recorded validation included.
bool sorvoDraftIsUnsaved(const SorvoPipeline& draft, const SorvoLibrary& library);

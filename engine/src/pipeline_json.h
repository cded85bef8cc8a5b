#pragma once

// Strict decoders of the saved data model over simdjson's DOM. Each throws
// SorvoSystemError naming the member at fault; null reads as absent only for
// optional members; unknown members are ignored.

#include <simdjson.h>

#include "sorvo/pipeline.h"

namespace SorvoModelDecode {

SorvoSource source(simdjson::dom::element e);
SorvoSchedule schedule(simdjson::dom::element e);
SorvoRun run(simdjson::dom::element e);
SorvoPipeline pipeline(simdjson::dom::element e);
SorvoLibrary library(simdjson::dom::element e);

}  // namespace SorvoModelDecode

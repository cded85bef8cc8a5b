#pragma once

#include <simdjson.h>

#include "sorvo/rule.h"

// Strict decoding of one rule object; throws SorvoSystemError.
SorvoRule decodeRule(simdjson::dom::element e);

#pragma once

// Strict decoding of one rule document, shared by the saved library, the
// planning proposals and anything else that reads rules.

#include <simdjson.h>

#include "sorvo/rule.h"

// All ten members are required; a missing member, a value of the wrong JSON
// type, a bad UUID or an enumeration text that is not a raw value throws
// SorvoSystemError. Extra members are ignored; the id comes from the document.
SorvoRule decodeRule(simdjson::dom::element e);

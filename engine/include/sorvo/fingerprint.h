#pragma once

#include <string>
#include <string_view>

#include "sorvo/pipeline.h"

// The definition fingerprint: what decides what a run reads, computes and
// writes. Stored fingerprints are compared as text with fresh ones, so the
// byte form of the definition is part of the library's format.
namespace SorvoFingerprint {

// Compact sorted-key JSON of {"destination","format","profile","rules",
// "source"}, slashes escaped. Empty if the writer refuses the content.
std::string definition(const SorvoPipeline& pipeline);
// SHA-256 of definition(), as 64 lower-case hex digits.
std::string of(const SorvoPipeline& pipeline);
// Stored fingerprint present and equal to of(pipeline), and a stored schema
// present (an empty list counts).
bool isValidated(const SorvoPipeline& pipeline);

// SHA-256 of `bytes` in lower-case hex.
std::string sha256Hex(std::string_view bytes);

}  // namespace SorvoFingerprint

/*
 * Reduces a pipeline's definition to the SHA-256 of its compact JSON, in hex, and uses it to tell
 * whether a stored validation still applies. The stored fingerprint and schema are not among the
 * hashed fields, so recording them does not upset the match.
 */
#include "sorvo/fingerprint.h"

#include <exception>

#include "sha256.h"

namespace SorvoFingerprint {

std::string definition(const SorvoPipeline& pipeline) {
  SorvoJSON::Array rules;
  rules.reserve(pipeline.rules.size());
  for (const auto& rule : pipeline.rules) rules.push_back(rule.toJSON());
  // Renaming a key or adding a field changes the hashed text, so fingerprints stored earlier stop
  // matching.
  const auto value = SorvoJSON::Value::object({
      {"source", pipeline.source.toJSON()},
      {"rules", SorvoJSON::Value::array(std::move(rules))},
      {"destination", SorvoJSON::Value::string(pipeline.destination)},
      {"format", SorvoJSON::Value::string(std::string(SorvoModelNames::raw(pipeline.outputFormat)))},
      {"profile", SorvoJSON::Value::boolean(pipeline.includeProfile)},
  });
  try {
    return SorvoJSON::write(value, SorvoJSON::Layout::compact);
  } catch (const std::exception&) {
    return {};  // a definition the writer refuses hashes as empty input
  }
}

std::string sha256Hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (const std::uint8_t byte : SorvoSHA256::digest(bytes)) {
    // High half first: 0x3f becomes "3f", and 32 digest bytes give 64 characters.
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0x0f]);
  }
  return out;
}

std::string of(const SorvoPipeline& pipeline) { return sha256Hex(definition(pipeline)); }

bool isValidated(const SorvoPipeline& pipeline) {
  if (!pipeline.validatedFingerprint) return false;
  if (*pipeline.validatedFingerprint != of(pipeline)) return false;
  // A matching fingerprint is not enough; the schema must be there too.
  return pipeline.validatedSchema.has_value();
}

}  // namespace SorvoFingerprint

std::string SorvoPipeline::fingerprint() const { return SorvoFingerprint::of(*this); }
bool SorvoPipeline::isValidated() const { return SorvoFingerprint::isValidated(*this); }

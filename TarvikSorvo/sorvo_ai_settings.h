#pragma once

#include <array>
#include <string>
#include <string_view>

#include "sorvo/lm_studio_client.h"
#include "tarvik/defaults.h"

// The stored AI settings: keys and defaults in the user's settings store
// (tarvikSharedDefaults()). The settings window edits the six listed in
// kSorvoAIFields; the AI side panel reads the same keys with the same
// defaults, so what is typed in one is what the next request uses. Every
// value is a JSON string.
inline constexpr std::string_view kSorvoLMEndpointKey = "sorvoLMEndpoint";
inline constexpr std::string_view kSorvoLMModelKey = "sorvoLMModel";
inline constexpr std::string_view kSorvoCodexModelKey = "sorvoCodexModel";
inline constexpr std::string_view kSorvoClaudeModelKey = "sorvoClaudeModel";
inline constexpr std::string_view kSorvoCodexPathKey = "sorvoCodexPath";
inline constexpr std::string_view kSorvoClaudePathKey = "sorvoClaudePath";
// Written only by the AI side panel's provider picker; the settings window
// never touches it.
inline constexpr std::string_view kSorvoAIProviderKey = "sorvoAIProvider";

inline constexpr std::string_view kSorvoLMModelDefault = "google/gemma-4-e4b";
inline constexpr std::string_view kSorvoAIProviderDefault = "lmStudio";

struct SorvoAIField {
  std::string_view key;
  std::string_view defaultValue;
};

inline constexpr std::array<SorvoAIField, 6> kSorvoAIFields{{
    {kSorvoLMEndpointKey, SorvoAI::defaultEndpoint},
    {kSorvoLMModelKey, kSorvoLMModelDefault},
    {kSorvoCodexModelKey, ""},
    {kSorvoClaudeModelKey, ""},
    {kSorvoCodexPathKey, ""},
    {kSorvoClaudePathKey, ""},
}};

inline constexpr SorvoAIField kSorvoAIProviderField{kSorvoAIProviderKey, kSorvoAIProviderDefault};

// The stored text of `field`, or its default when nothing is stored or the
// stored value is not a JSON string (which is left as it is).
inline std::string sorvoAISetting(const TarvikDefaults& defaults, const SorvoAIField& field) {
  if (auto text = defaults.getString(field.key)) return *text;
  return std::string(field.defaultValue);
}

#pragma once

#include <array>
#include <optional>
#include <string_view>

// Who answers a planning request. The raw value (the case name) is the
// provider's stored and JSON form.
enum class SorvoProvider { lmStudio, codex, claude };

namespace SorvoProviderNames {

// "lmStudio", "codex", "claude".
std::string_view raw(SorvoProvider provider);
// "LM Studio · Local", "Codex CLI · Cloud", "Claude CLI · Cloud" (U+00B7).
std::string_view title(SorvoProvider provider);
// Exact match of a raw value; nullopt for any other text.
std::optional<SorvoProvider> provider(std::string_view raw);

// Declaration order, the order of the provider picker.
inline constexpr std::array<SorvoProvider, 3> allCases{SorvoProvider::lmStudio, SorvoProvider::codex,
                                                       SorvoProvider::claude};

}  // namespace SorvoProviderNames

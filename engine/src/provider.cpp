/*
 * Converts a provider to its raw name or display title, and finds a provider by raw name. The
 * lookup compares against raw itself, so both directions agree; the match is exact, so "Claude"
 * gives nullopt.
 */
#include "sorvo/provider.h"

namespace SorvoProviderNames {

std::string_view raw(SorvoProvider provider) {
  switch (provider) {
    case SorvoProvider::lmStudio:
      return "lmStudio";
    case SorvoProvider::codex:
      return "codex";
    case SorvoProvider::claude:
      return "claude";
  }
  // Reached only by a value outside the cases above.
  return "lmStudio";
}

std::string_view title(SorvoProvider provider) {
  switch (provider) {
    case SorvoProvider::lmStudio:
      return "LM Studio \u00B7 Local";
    case SorvoProvider::codex:
      return "Codex CLI \u00B7 Cloud";
    case SorvoProvider::claude:
      return "Claude CLI \u00B7 Cloud";
  }
  return "LM Studio \u00B7 Local";
}

std::optional<SorvoProvider> provider(std::string_view text) {
  for (const auto candidate : allCases)
    if (raw(candidate) == text) return candidate;
  return std::nullopt;
}

}  // namespace SorvoProviderNames

#pragma once

#include <QString>

#include <array>
#include <optional>

// The editor's three workspace tabs, in their order. The raw value is both
// the tab's identity and its segment title.
enum class SorvoWorkspaceTab { flow, data, history };

namespace SorvoWorkspaceTabs {

inline constexpr std::array<SorvoWorkspaceTab, 3> allCases{SorvoWorkspaceTab::flow, SorvoWorkspaceTab::data,
                                                           SorvoWorkspaceTab::history};

// "Flow", "Data", "History".
QString rawValue(SorvoWorkspaceTab tab);
// Exactly one of the three raw values (case-sensitive) gives its tab; any
// other text gives none.
std::optional<SorvoWorkspaceTab> fromRawValue(const QString& text);

}  // namespace SorvoWorkspaceTabs

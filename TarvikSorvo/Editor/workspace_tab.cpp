/*
 * Turns each workspace tab into its fixed text and back; the way back compares against rawValue
 * for every entry of allCases, so both directions share one table.
 */
#include "Editor/workspace_tab.h"

namespace SorvoWorkspaceTabs {

QString rawValue(SorvoWorkspaceTab tab) {
  switch (tab) {
    case SorvoWorkspaceTab::flow: return QStringLiteral("Flow");
    case SorvoWorkspaceTab::data: return QStringLiteral("Data");
    case SorvoWorkspaceTab::history: return QStringLiteral("History");
  }
  return {};
}

std::optional<SorvoWorkspaceTab> fromRawValue(const QString& text) {
  for (SorvoWorkspaceTab tab : allCases) {
    if (rawValue(tab) == text) return tab;
  }
  return std::nullopt;
}

}  // namespace SorvoWorkspaceTabs

#pragma once

#include <array>
#include <optional>
#include <string_view>

// The suite's usage events this application sends. The wire name is the
// event's identity on the service; declaration order is the suite's order.
enum class TarvikEvent {
  appOpened,         // "app.opened"
  updateFound,       // "update.found"
  updateDownloaded,  // "update.downloaded"
  updateInstalled,   // "update.installed"
  updateFailed,      // "update.failed"
  appUncleanExit,    // "app.uncleanexit"
};

inline constexpr std::array<TarvikEvent, 6> kAllTarvikEvents = {
    TarvikEvent::appOpened,     TarvikEvent::updateFound,  TarvikEvent::updateDownloaded,
    TarvikEvent::updateInstalled, TarvikEvent::updateFailed, TarvikEvent::appUncleanExit,
};

// The event's wire name.
std::string_view rawValue(TarvikEvent event);
// The event whose wire name equals `wireName` exactly (case-sensitive).
std::optional<TarvikEvent> tarvikEvent(std::string_view wireName);

/*
 * Maps events to their wire names and back; the reverse lookup searches kAllTarvikEvents through
 * rawValue(), so each spelling stands in one place.
 */
#include "tarvik/event.h"

std::string_view rawValue(TarvikEvent event) {
  switch (event) {
    case TarvikEvent::appOpened: return "app.opened";
    case TarvikEvent::updateFound: return "update.found";
    case TarvikEvent::updateDownloaded: return "update.downloaded";
    case TarvikEvent::updateInstalled: return "update.installed";
    case TarvikEvent::updateFailed: return "update.failed";
    case TarvikEvent::appUncleanExit: return "app.uncleanexit";
  }
  // Only a value outside the cases above gets here, giving an empty name.
  return {};
}

std::optional<TarvikEvent> tarvikEvent(std::string_view wireName) {
  for (const auto event : kAllTarvikEvents) {
    if (rawValue(event) == wireName) return event;
  }
  return std::nullopt;
}

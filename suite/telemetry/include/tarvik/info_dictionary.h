#pragma once

#include <functional>
#include <map>
#include <string>

// The application's build information: text keys to text values, fixed when
// the program is built. Keys keep their customary names ("CFBundleVersion",
// "SUFeedURL", "TarvikCorvelEndpoint", ...). A setting left empty at build
// time is absent from the table, so a consumer that tests for a key's
// presence (the review-build marker) sees it only when it was set.
//
// Every consumer takes the table as an argument; tests pass literal maps.
using InfoDictionary = std::map<std::string, std::string, std::less<>>;

// The table of this build, generated from the CMake cache variables
// SORVO_BUNDLE_IDENTIFIER, SORVO_BUNDLE_NAME, SORVO_BUNDLE_DISPLAY_NAME,
// SORVO_BUILD_NUMBER, SORVO_UPDATE_FEED_URL, SORVO_UPDATE_PUBLIC_KEY,
// SORVO_TELEMETRY_ENDPOINT, SORVO_TELEMETRY_KEY, SORVO_PRIVACY_URL,
// SORVO_MIC_DROP_PROCESS_NAME and SORVO_REVIEW_BUILD; the marketing version is the project version.
const InfoDictionary& buildInfoDictionary();

// The value under `key`, or the empty text when the key is absent.
std::string infoValue(const InfoDictionary& info, const std::string& key);

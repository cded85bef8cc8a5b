#pragma once

#include <optional>
#include <stop_token>
#include <string>

#include "tarvik_updater/appcast.h"
#include "tarvik_updater/https_fetch.h"
#include "tarvik_updater/signature.h"

namespace FeedCheck {

inline constexpr std::uint64_t kMaxSignatureBytes = 1024;

// Fetches the feed and its detached signature (the feed's address followed
// by ".sig", base64), checks the signature over the exact bytes with `key`
// and only then parses them. Returns the newest usable item above
// `currentBuild`, or nothing. Throws UpdaterError (feedUnavailable,
// feedSignatureInvalid, feedInvalid or installationCanceled).
std::optional<AppcastItem> newestUpdate(const std::string& feedURL, const UpdateSignature::PublicKey& key,
                                        const std::string& currentBuild, const HttpsFetch::Options& options,
                                        std::stop_token stop);

}  // namespace FeedCheck

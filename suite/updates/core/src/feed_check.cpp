/*
 * Fetches the feed, then its signature from the same address with .sig added, and returns the
 * newest item above currentBuild, or nothing when there is none. The signature covers the exact
 * bytes received, so feed must reach verify unchanged. Failures come out as UpdaterError.
 */
#include "tarvik_updater/feed_check.h"

#include "tarvik_updater/update_error.h"

namespace FeedCheck {

std::optional<AppcastItem> newestUpdate(const std::string& feedURL, const UpdateSignature::PublicKey& key,
                                        const std::string& currentBuild, const HttpsFetch::Options& options,
                                        std::stop_token stop) {
  const std::string feed = HttpsFetch::get(feedURL, Appcast::kMaxFeedBytes, options, stop, UpdaterCode::feedUnavailable);
  const std::string signature =
      HttpsFetch::get(feedURL + ".sig", kMaxSignatureBytes, options, stop, UpdaterCode::feedUnavailable);
  // Nothing of the feed is read before its signature holds.
  if (!UpdateSignature::verify(key, feed, signature))
    throw UpdaterError(UpdaterCode::feedSignatureInvalid, "The update feed’s signature is not valid.");
  return Appcast::newest(Appcast::parse(feed), currentBuild);
}

}  // namespace FeedCheck

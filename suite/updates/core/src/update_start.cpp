/*
 * Decides from the application's info values whether it is a review copy, is configured for
 * updates, or keeps the default verdict. The feed address and key are filled in together, and only
 * after both have passed their checks.
 */
#include "tarvik_updater/update_start.h"

#include <curl/curl.h>

#include <memory>

namespace UpdateStart {

bool isHTTPSAddress(const std::string& address) {
  // The scheme is compared as written: a parser would fold "HTTPS" to
  // lower case and let it pass.
  if (address.rfind("https://", 0) != 0) return false;
  // The unsigned type keeps bytes above 0x7F from turning negative and being taken for control
  // characters.
  for (unsigned char c : address)
    if (c <= 0x20 || c == 0x7F) return false;
  // The parser below is lenient about "https:///path"; the authority must
  // name a host itself.
  std::string_view authority = std::string_view(address).substr(8);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (authority.empty() || authority.front() == ':') return false;
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) return false;
  char* host = nullptr;
  if (curl_url_get(url.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || host == nullptr) return false;
  const bool hasHost = host[0] != '\0';
  // curl allocated this string, so it is released here, after its last use.
  curl_free(host);
  return hasHost;
}

Decision decide(const InfoDictionary& info) {
  Decision decision;
  const std::string id = infoValue(info, "CFBundleIdentifier");
  const std::string suffix = ".review";
  const bool reviewId = id.size() >= suffix.size() && id.compare(id.size() - suffix.size(), suffix.size(), suffix) == 0;
  // This comes before the feed is read, so a review copy gets no feed address even if it names
  // one.
  if (!infoValue(info, "TarvikReviewLibrary").empty() || reviewId) {
    decision.verdict = Verdict::review;
    return decision;
  }
  const std::string feed = infoValue(info, "SUFeedURL");
  if (!isHTTPSAddress(feed)) return decision;
  const auto key = UpdateSignature::publicKey(infoValue(info, "SUPublicEDKey"));
  if (!key) return decision;
  decision.verdict = Verdict::configured;
  decision.feedURL = feed;
  decision.publicKey = *key;
  return decision;
}

}  // namespace UpdateStart

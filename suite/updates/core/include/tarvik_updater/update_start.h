#pragma once

#include <string>

#include "tarvik/info_dictionary.h"
#include "tarvik_updater/signature.h"

// Whether this build may update itself, decided once from the build table.
namespace UpdateStart {

enum class Verdict {
  review,        // a review build: updates are off
  notPublished,  // no valid feed address or key: updates stay unavailable
  configured,    // feed and key are valid
};

struct Decision {
  Verdict verdict = Verdict::notPublished;
  std::string feedURL;  // set when configured
  UpdateSignature::PublicKey publicKey{};
};

// A review build carries "TarvikReviewLibrary" with any non-empty value, or
// an application id ending exactly ".review". Otherwise "SUFeedURL" must be
// an absolute address whose scheme is exactly "https" with a host, and
// "SUPublicEDKey" strict base64 of a 32-byte key. An empty value counts as
// absent.
Decision decide(const InfoDictionary& info);

// True for "https://host[...]" as above: the scheme text exactly "https", a
// non-empty host, no white space or control characters.
bool isHTTPSAddress(const std::string& address);

}  // namespace UpdateStart

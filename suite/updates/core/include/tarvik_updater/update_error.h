#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// The updater's one error type: a domain, a code and one sentence for the
// user. Every failure of the update layer carries the layer's own domain;
// the service reads the domain and code to pick its status line, so an
// error of another domain is never mistaken for one of ours.
struct UpdaterError : std::runtime_error {
  UpdaterError(std::string errorDomain, int errorCode, const std::string& description)
      : std::runtime_error(description), domain(std::move(errorDomain)), code(errorCode) {}
  UpdaterError(int errorCode, const std::string& description);

  std::string domain;
  int code;
};

inline constexpr std::string_view kUpdaterErrorDomain = "TarvikUpdaterErrorDomain";

// The layer's codes. The three the service tells apart keep their long-known
// values; the others are grouped by the step that failed.
namespace UpdaterCode {
inline constexpr int noUpdate = 1001;             // the feed holds nothing newer
inline constexpr int notStartable = 1002;         // the updater may not run here
inline constexpr int feedUnavailable = 2001;      // the feed or its signature could not be fetched
inline constexpr int feedSignatureInvalid = 2002;  // the feed's signature does not match its bytes
inline constexpr int feedInvalid = 2003;          // the feed is not a well-formed update feed
inline constexpr int downloadFailed = 3001;       // the archive could not be fetched or stored
inline constexpr int archiveLengthInvalid = 3002;  // the archive is not as long as announced
inline constexpr int archiveSignatureInvalid = 3003;
inline constexpr int archiveUnsafe = 3004;        // an entry that may not be unpacked
inline constexpr int archiveIncomplete = 3005;    // no usable program in the archive
inline constexpr int installFailed = 4001;        // the unpacked version could not be put in place
inline constexpr int installationCanceled = 4007;  // the user canceled the download or install
inline constexpr int installationDeferred = 4008;  // the user chose Later at the ready prompt
}  // namespace UpdaterCode

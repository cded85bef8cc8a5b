#pragma once

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// One HTTP exchange with a server on this machine through libcurl: no proxy
// (the environment's http_proxy included), no cookies, no automatic
// redirects, http only.
struct LoopbackRequest {
  std::string url;
  std::optional<std::string> postBody;  // GET when absent
  std::vector<std::string> headers;     // "Name: value"
  long idleSeconds = 0;                 // fails after this long without progress
  long totalSeconds = 0;                // 0: no overall limit
  std::size_t bodyLimit = 0;            // more bytes than this stop the transfer
};

struct LoopbackReply {
  long status = 0;
  std::string body;
  bool tooLarge = false;     // the body passed bodyLimit; `body` is incomplete
  std::string redirectURL;   // the absolute target of a 3xx reply, if any
};

// Throws SorvoSystemError with libcurl's description for transport failures
// and SorvoCancelled when `stop` is requested while the request runs.
LoopbackReply sorvo_loopback_exchange(const LoopbackRequest& request, std::stop_token stop);

// True for an absolute http URL whose host is localhost, 127.0.0.1 or ::1.
bool sorvo_is_loopback_http(const std::string& url);

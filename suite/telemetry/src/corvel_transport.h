#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "tarvik/corvel_client.h"
#include "tarvik/corvel_configuration.h"

namespace TarvikInternal {

// One POST of `body` (compact JSON) to the configuration's endpoint plus
// `path`: HTTPS only, certificate and host name verified, no redirects, no
// cookies, no transport output. True exactly for an HTTP 2xx answer; the
// answer's body is not used. `abort` ends the transfer early (and answers
// false) once it becomes true.
bool postJSON(const CorvelConfiguration& configuration, const CorvelTransportOptions& options,
              std::string_view path, const std::string& body, const std::atomic<bool>& abort);

}  // namespace TarvikInternal

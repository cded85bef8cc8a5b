#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tarvik/info_dictionary.h"

// Where and how to reach the telemetry service. Only `make` builds one, so
// a configuration is always valid: an "https" endpoint with a host and no
// user, password, query or fragment, and a non-empty key without control
// characters (it goes into a request header).
//
// The key is a secret: it is sent in the "Authorization" header and must
// never be logged, shown or written anywhere else.
class CorvelConfiguration {
 public:
  // Nothing when either value is refused. The scheme is tested on the text
  // as given ("https://" exactly; "HTTPS://" and "http://" are refused).
  // The key is kept exactly as given, not trimmed.
  static std::optional<CorvelConfiguration> make(std::string_view endpoint, std::string_view key);
  // From the build table's "TarvikCorvelEndpoint" and "TarvikCorvelKey".
  static std::optional<CorvelConfiguration> fromInfo(const InfoDictionary& info);

  const std::string& endpoint() const { return endpoint_; }
  const std::string& key() const { return key_; }

  // The endpoint with `path` appended as a path component: "/base" and
  // "/base/" both give "/base/v1/events" for "v1/events".
  std::string url(std::string_view path) const;

  friend bool operator==(const CorvelConfiguration&, const CorvelConfiguration&) = default;

 private:
  CorvelConfiguration(std::string endpoint, std::string key)
      : endpoint_(std::move(endpoint)), key_(std::move(key)) {}
  std::string endpoint_;
  std::string key_;
};

#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Bearer tokens of HTTP sources, kept in the desktop's Secret Service (the
// keyring) as one item per source credential id. Tokens never enter the
// saved library and there is no file fallback: without a Secret Service
// every call fails.
//
// Items carry two attributes: "service" (this application's id followed by
// ".http", fixed when the program is built) and "account" (the credential
// id). Calls block until the Secret Service answers, which may include an
// unlock prompt, so callers use them off the main thread.
namespace SorvoCredentials {

inline constexpr std::string_view service = SORVO_APP_ID ".http";

// The stored token, or none when no item exists or its bytes are not UTF-8.
// Throws SorvoError "Could not read this API token from the keyring." on
// any other failure.
std::optional<std::string> get(const std::string& id);

// Stores or replaces the token; an empty token removes the item (a missing
// item is no error). Throws SorvoError "Could not remove token from the
// keyring.", "Could not store token in the keyring." or "Could not update
// token in the keyring.".
void set(const std::string& token, const std::string& id);

}  // namespace SorvoCredentials

// The model's access to tokens; tests pass a store of their own. Both
// functions may be called from any thread and throw like SorvoCredentials.
struct SorvoTokenStore {
  std::function<std::optional<std::string>(const std::string& id)> get;
  std::function<void(const std::string& token, const std::string& id)> set;

  static SorvoTokenStore keyring() { return {SorvoCredentials::get, SorvoCredentials::set}; }
};

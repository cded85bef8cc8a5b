/*
 * Reads, writes and removes tokens through blocking libsecret calls. Every call passes the same
 * schema and the same two attributes, so a token stored by set() is the one get() finds. Library
 * errors are freed here and become SorvoError with fixed texts, which leaves out the keyring's own
 * message.
 */
#include "sorvo_credentials.h"

#include <libsecret/secret.h>

#include <memory>
#include <string>

#include "sorvo/error.h"

namespace {

// The schema name takes part in matching because no flag turns that off, so a changed name would
// no longer find tokens already stored. The null entry ends the attribute list.
const SecretSchema* tokenSchema() {
  static const SecretSchema schema = {
      SORVO_APP_ID ".token",
      SECRET_SCHEMA_NONE,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

// A string_view promises no terminating zero, so the C calls get their pointer from this lasting
// copy.
const std::string& serviceName() {
  static const std::string name(SorvoCredentials::service);
  return name;
}

// unique_ptr skips the deleter for a null pointer, so a call that set no error needs no special
// case.
struct ErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct ValueUnref {
  void operator()(SecretValue* v) const { secret_value_unref(v); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

// Looks the item up; `found` tells whether one exists. Throws the read error.
std::optional<std::string> lookup(const std::string& id, bool& found) {
  GError* raw = nullptr;
  ValuePtr value(secret_password_lookup_binary_sync(tokenSchema(), nullptr, &raw, "service",
                                                   serviceName().c_str(), "account", id.c_str(), nullptr));
  ErrorPtr error(raw);
  if (error) throw SorvoError("Could not read this API token from the keyring.");
  // Set before the text check: an item with invalid bytes yields no token but still counts as
  // existing.
  found = value != nullptr;
  if (!value) return std::nullopt;
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  // With an explicit length, validation also rejects zero bytes inside the token.
  if (!bytes || !g_utf8_validate(bytes, static_cast<gssize>(length), nullptr)) return std::nullopt;
  return std::string(bytes, length);
}

}  // namespace

namespace SorvoCredentials {

std::optional<std::string> get(const std::string& id) {
  bool found = false;
  return lookup(id, found);
}

void set(const std::string& token, const std::string& id) {
  // GLib requires the error pointer to be null before the call.
  GError* raw = nullptr;
  if (token.empty()) {
    // FALSE without an error means there was nothing to remove.
    secret_password_clear_sync(tokenSchema(), nullptr, &raw, "service", serviceName().c_str(), "account",
                               id.c_str(), nullptr);
    ErrorPtr error(raw);
    if (error) throw SorvoError("Could not remove token from the keyring.");
    return;
  }
  // The Secret Service replaces an item with the same attributes in one
  // call; the lookup only decides which message a failure gets.
  bool exists = false;
  // A failed lookup must not prevent the store attempt. It counts as no item, so a later failure
  // says "store", not "update".
  try {
    lookup(id, exists);
  } catch (const SorvoError&) {
    exists = false;
  }
  const std::string label = "Tarvik Sorvo API token";
  const gboolean stored = secret_password_store_sync(
      tokenSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), token.c_str(), nullptr, &raw, "service",
      serviceName().c_str(), "account", id.c_str(), nullptr);
  ErrorPtr error(raw);
  if (!stored || error) {
    throw SorvoError(exists ? "Could not update token in the keyring." : "Could not store token in the keyring.");
  }
}

}  // namespace SorvoCredentials

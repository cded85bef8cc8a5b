/*
 * Decodes strict base64 and checks Ed25519 signatures through OpenSSL. Keys and signatures pass
 * through the same decoder and are then held to their raw sizes, 32 and 64 bytes, before OpenSSL
 * sees them. Malformed input gives an empty optional or false.
 */
#include "tarvik_updater/signature.h"

#include <openssl/evp.h>

#include <memory>

namespace {

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The result is a view into the caller's text and must not outlive it. Only the ends are trimmed;
// whitespace inside is left for decodeBase64 to refuse.
std::string_view trimmed(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

namespace UpdateSignature {

std::optional<std::string> decodeBase64(std::string_view text) {
  // Empty text passes and decodes to an empty string; the callers' size checks turn that away.
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int v[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + static_cast<std::size_t>(k)];
      // Padding counts only in the last two places of the final group. In "Z===" the first '=' is
      // at k = 1, so it reaches sextet and is refused.
      if (c == '=' && last && k >= 2) {
        v[k] = 0;
        ++padding;
        continue;
      }
      if (padding > 0) return std::nullopt;  // data after padding
      v[k] = sextet(c);
      if (v[k] < 0) return std::nullopt;
    }
    // "Zg==" gives 25, 32, 0, 0 and the group 0x660000: the top byte is 'f' and the 16 bits below
    // it are zero.
    const unsigned group = (static_cast<unsigned>(v[0]) << 18) | (static_cast<unsigned>(v[1]) << 12) |
                           (static_cast<unsigned>(v[2]) << 6) | static_cast<unsigned>(v[3]);
    // Bits past the data must be zero, or two texts would decode alike.
    if (padding == 2 && (group & 0xFFFF) != 0) return std::nullopt;
    if (padding == 1 && (group & 0xFF) != 0) return std::nullopt;
    out.push_back(static_cast<char>((group >> 16) & 0xFF));
    if (padding < 2) out.push_back(static_cast<char>((group >> 8) & 0xFF));
    if (padding < 1) out.push_back(static_cast<char>(group & 0xFF));
  }
  return out;
}

std::optional<PublicKey> publicKey(std::string_view base64) {
  const auto bytes = decodeBase64(base64);
  if (!bytes || bytes->size() != 32) return std::nullopt;
  PublicKey key;
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>((*bytes)[i]);
  return key;
}

bool verify(const PublicKey& key, std::string_view message, std::string_view signatureBase64) {
  const auto signature = decodeBase64(trimmed(signatureBase64));
  if (!signature || signature->size() != 64) return false;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), EVP_PKEY_free);
  if (!pkey) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // The digest is null because Ed25519 does its own hashing, which is also why the message goes in
  // with one call.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  // Only 1 means a match; failures can be 0 or negative, so the result must not be used as a plain
  // truth value.
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature->data()), signature->size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

}  // namespace UpdateSignature

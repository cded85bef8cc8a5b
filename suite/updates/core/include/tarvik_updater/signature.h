#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The maker's Ed25519 signatures over the feed and each archive.
namespace UpdateSignature {

using PublicKey = std::array<std::uint8_t, 32>;

// Standard base64 with padding, strictly: every character must belong to
// the alphabet (no spaces or line breaks), the length is a multiple of
// four and the unused bits of the last group are zero.
std::optional<std::string> decodeBase64(std::string_view text);
// The key of the build table: strict base64 of exactly 32 bytes.
std::optional<PublicKey> publicKey(std::string_view base64);

// True when `signatureBase64` (strict base64 of 64 bytes, allowing white
// space around it as a signature file's line break) is the key's Ed25519
// signature of exactly `message`.
bool verify(const PublicKey& key, std::string_view message, std::string_view signatureBase64);

}  // namespace UpdateSignature

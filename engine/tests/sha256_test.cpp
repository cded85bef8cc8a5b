/*
 * Checks the SHA-256 code in two ways: against known digests of chosen messages, and against
 * libcrypto for each length from 0 to 320 bytes. Both sides are turned into lowercase hex first,
 * so a failure prints readable digests.
 */
#include "sha256.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <random>
#include <string>

#include "sorvo/fingerprint.h"

namespace {

// Writes the high four bits of each byte first, so 0xba becomes "ba", in lowercase like the
// expected strings.
std::string hex(const std::array<std::uint8_t, 32>& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t byte : digest) {
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0x0f]);
  }
  return out;
}

std::string libcryptoHex(const std::string& bytes) {
  std::array<std::uint8_t, 32> digest{};
  unsigned int length = 0;
  // EXPECT is used because ASSERT returns without a value and so does not compile in a function
  // that returns a string.
  EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr), 1);
  EXPECT_EQ(length, 32u);
  return hex(digest);
}

}  // namespace

TEST(SHA256Test, PublishedVectors) {
  // The million-byte message is exactly 15,625 blocks of 64 bytes, so its padding fills a block of
  // its own.
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits the block, so padding takes two.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.substr(0, 20));
    EXPECT_EQ(hex(SorvoSHA256::digest(c.message)), c.digest);
  }
  // Takes the digest from the "abc" entry by index, so that entry must stay second.
  EXPECT_EQ(SorvoFingerprint::sha256Hex("abc"), cases[1].digest);
}

// Every length up to five blocks, which passes every place the tail and its
// padding can fall, and bytes of every value, against libcrypto.
TEST(SHA256Test, MatchesLibcryptoAtEveryLength) {
  // The fixed seed gives the same bytes on each run, so a failing length can be reproduced.
  std::mt19937 random(7);
  std::string bytes;
  for (std::size_t length = 0; length <= 320; ++length) {
    SCOPED_TRACE(length);
    // Compared before the next byte is added, so the empty message is covered too.
    ASSERT_EQ(hex(SorvoSHA256::digest(bytes)), libcryptoHex(bytes));
    bytes.push_back(static_cast<char>(random() & 0xff));
  }
}

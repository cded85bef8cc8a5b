/*
 * Checks that the decoder accepts one spelling per value and that verify depends on the exact
 * message, key and signature. Keys are made afresh on each run.
 */
#include <gtest/gtest.h>

#include "tarvik_updater/signature.h"
#include "update_test_support.h"

TEST(UpdateSignature, DecodesStrictBase64Only) {
  struct Case {
    const char* text;
    std::optional<std::string> bytes;
  };
  // Empty text is valid and gives an empty string, not a missing value. "Zh==" gives the group
  // 0x661000, whose low 16 bits are not zero.
  const Case cases[] = {
      {"", std::string()},        {"Zg==", std::string("f")}, {"Zm8=", std::string("fo")},
      {"Zm9v", std::string("foo")}, {"Zh==", std::nullopt},    // unused bits set
      {"Zg=", std::nullopt},      {"Zg", std::nullopt},       {"Z===", std::nullopt},
      {"Zg==Zm9v", std::nullopt}, {"Zm9v\n", std::nullopt},   {"Zm 9", std::nullopt},
      {"Zm-v", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(UpdateSignature::decodeBase64(c.text), c.bytes) << c.text;
}

TEST(UpdateSignature, VerifiesTheExactBytesWithTheKey) {
  TestSigningKey maker;
  // Its signatures are well formed, so they can only fail for belonging to another key.
  TestSigningKey other;
  const auto key = UpdateSignature::publicKey(maker.publicKeyBase64());
  ASSERT_TRUE(key);
  const std::string message = "<rss>feed</rss>";
  const std::string signature = maker.sign(message);
  EXPECT_TRUE(UpdateSignature::verify(*key, message, signature));
  EXPECT_TRUE(UpdateSignature::verify(*key, message, signature + "\n"));  // a signature file's line break
  EXPECT_FALSE(UpdateSignature::verify(*key, message + " ", signature));
  EXPECT_FALSE(UpdateSignature::verify(*key, message, other.sign(message)));
  // Four characters fewer still decode, but to 61 bytes instead of 64.
  EXPECT_FALSE(UpdateSignature::verify(*key, message, signature.substr(4)));
  EXPECT_FALSE(UpdateSignature::verify(*key, message, ""));
}

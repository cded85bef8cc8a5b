/*
 * Checks the verdict UpdateStart::decide gives for a build's info dictionary. Each table row
 * starts from a fresh copy of the valid dictionary, changes one entry and compares the verdict, so
 * a failure points at that entry. The first test covers the marks of a review build, the second
 * the feed address and the public key.
 */
#include <gtest/gtest.h>

#include "tarvik_updater/update_start.h"

namespace {

const std::string kKey32 = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";  // 32 bytes

// Both tests need this dictionary to be accepted as it stands; otherwise a row that expects a
// refusal could pass for another reason.
InfoDictionary published() {
  return {{"CFBundleIdentifier", "com.tarvik.sorvo"},
          {"SUFeedURL", "https://updates.example/sorvo/feed.xml"},
          {"SUPublicEDKey", kKey32}};
}

}  // namespace

TEST(UpdateStart, ReviewBuilds) {
  struct Case {
    const char* what;
    InfoDictionary changes;
    UpdateStart::Verdict verdict;
  };
  // A non-empty marker means review whatever it says, even "false". The identifier counts only
  // with the exact lower-case ending, so ".Review" and ".reviewer" stay configured.
  const Case cases[] = {
      {"marker true", {{"TarvikReviewLibrary", "1"}}, UpdateStart::Verdict::review},
      {"marker false", {{"TarvikReviewLibrary", "false"}}, UpdateStart::Verdict::review},
      {"marker empty counts as absent", {{"TarvikReviewLibrary", ""}}, UpdateStart::Verdict::configured},
      {"id .review", {{"CFBundleIdentifier", "com.tarvik.sorvo.review"}}, UpdateStart::Verdict::review},
      {"id .Review", {{"CFBundleIdentifier", "com.tarvik.sorvo.Review"}}, UpdateStart::Verdict::configured},
      {"id .reviewer", {{"CFBundleIdentifier", "com.tarvik.sorvo.reviewer"}}, UpdateStart::Verdict::configured},
      {"other review key", {{"TarvikReviewSomething", "1"}}, UpdateStart::Verdict::configured},
  };
  for (const Case& c : cases) {
    InfoDictionary info = published();
    for (const auto& [k, v] : c.changes) info[k] = v;
    EXPECT_EQ(UpdateStart::decide(info).verdict, c.verdict) << c.what;
  }
  // A review build wins over a missing feed.
  EXPECT_EQ(UpdateStart::decide({{"TarvikReviewLibrary", "0"}}).verdict, UpdateStart::Verdict::review);
}

TEST(UpdateStart, FeedAndKeyMustBeValid) {
  struct Case {
    const char* key;
    std::string value;
    bool configured;
  };
  // Keys of 31, 32 and 33 bytes all encode to 44 base64 characters, so the length of the text
  // can't tell them apart; the decoded size has to be right.
  const Case cases[] = {
      {"SUFeedURL", "https://updates.example/feed.xml", true},
      {"SUFeedURL", "https://127.0.0.1:8443/feed.xml", true},
      {"SUFeedURL", "http://updates.example/feed.xml", false},
      {"SUFeedURL", "HTTPS://updates.example/feed.xml", false},
      {"SUFeedURL", "https:///feed.xml", false},
      {"SUFeedURL", "https://", false},
      {"SUFeedURL", "updates.example/feed.xml", false},
      {"SUFeedURL", "https://updates.example/a b", false},
      {"SUFeedURL", "", false},
      {"SUPublicEDKey", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg==", false},      // 31 bytes
      {"SUPublicEDKey", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8g", false},      // 33 bytes
      {"SUPublicEDKey", "AAECAwQFBgcICQoLDA0ODxAREhMU\nFRYXGBkaGxwdHh8=", false},   // line break
      {"SUPublicEDKey", " AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=", false},    // space
      {"SUPublicEDKey", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8", false},      // no padding
      {"SUPublicEDKey", "", false},
  };
  for (const Case& c : cases) {
    InfoDictionary info = published();
    info[c.key] = c.value;
    const auto decision = UpdateStart::decide(info);
    // Compares only configured or not; a refused row doesn't pin down which other verdict came
    // back.
    EXPECT_EQ(decision.verdict == UpdateStart::Verdict::configured, c.configured) << c.key << "=" << c.value;
  }
  const auto ok = UpdateStart::decide(published());
  EXPECT_EQ(ok.feedURL, "https://updates.example/sorvo/feed.xml");
  // Index 31 is the last byte of a 32-byte key, so this shows the key was decoded to its end.
  EXPECT_EQ(ok.publicKey[31], 31);
}

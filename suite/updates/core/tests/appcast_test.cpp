/*
 * Checks how Appcast::parse reads a feed and how Appcast::newest picks an item from it. The
 * helpers build feed text from small parts, so a test spells out only the attribute it is about.
 * Broken documents must throw feedInvalid, while a single unusable item must not spoil the rest of
 * the feed.
 */
#include <gtest/gtest.h>

#include "tarvik_updater/appcast.h"
#include "tarvik_updater/update_error.h"

namespace {

// 63 bytes fill 84 characters, and the last byte takes "AA==", which makes 86 letters and two
// padding signs.
std::string signature64() { return std::string(86, 'A') + "=="; }  // 64 bytes

// An empty url stands for a default address made from the version, and an empty shortVersion
// leaves that attribute out. Values go in unescaped, so callers must pass text that is valid
// inside an XML attribute.
std::string item(const std::string& version, const std::string& url = "", const std::string& length = "1000",
                 const std::string& shortVersion = "") {
  const std::string address = url.empty() ? "https://updates.example/sorvo-" + version + ".tar.gz" : url;
  std::string attributes = "url=\"" + address + "\" length=\"" + length + "\" tarvik:version=\"" + version +
                           "\" tarvik:edSignature=\"" + signature64() + "\"";
  if (!shortVersion.empty()) attributes += " tarvik:shortVersionString=\"" + shortVersion + "\"";
  return "<item><title>Sorvo " + version + "</title><description>Fixes &amp; more &lt;b&gt;</description>"
         "<enclosure " + attributes + " type=\"application/octet-stream\"/></item>";
}

std::string feed(const std::string& items) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<rss version=\"2.0\" xmlns:tarvik=\"urn:tarvik:updates:1\"><channel><title>Sorvo</title>" +
         items + "</channel></rss>";
}

// Turns the thrown code into a value that a loop can compare; 0 means that parse returned
// normally. Other exception types are not caught and fail the test.
int failureCode(const std::string& xml) {
  try {
    Appcast::parse(xml);
  } catch (const UpdaterError& error) {
    return error.code;
  }
  return 0;
}

}  // namespace

TEST(Appcast, ReadsItemsAsText) {
  const auto items = Appcast::parse(feed(item("46", "", "1234", "1.3")));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].versionString, "46");
  EXPECT_EQ(items[0].displayVersionString, "1.3");
  EXPECT_EQ(items[0].title, "Sorvo 46");
  // The feed holds this text escaped; it must come back decoded once, with <b> as plain
  // characters.
  EXPECT_EQ(items[0].notes, "Fixes & more <b>");
  EXPECT_EQ(items[0].archiveURL, "https://updates.example/sorvo-46.tar.gz");
  EXPECT_EQ(items[0].archiveLength, 1234u);
  EXPECT_EQ(items[0].archiveSignature, signature64());
  // Without a short version the build number is shown.
  EXPECT_EQ(Appcast::parse(feed(item("47")))[0].displayVersionString, "47");
}

TEST(Appcast, RefusesDocumentTypesEntitiesAndOtherDocuments) {
  // Expanding b would give only 16 characters, so this case does not depend on a size limit.
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
      "<rss><channel><title>&b;</title></channel></rss>";
  const std::string external =
      "<?xml version=\"1.0\"?><!DOCTYPE rss SYSTEM \"file:///etc/passwd\"><rss><channel/></rss>";
  for (const std::string& bad : {laughs, external, std::string("<feed/>"), std::string("<rss><channel>"),
                                 std::string(""), std::string("<rss>&undefined;</rss>")})
    EXPECT_EQ(failureCode(bad), UpdaterCode::feedInvalid) << bad;
  // A channel without items is a valid feed, not an error.
  EXPECT_EQ(failureCode(feed("")), 0);
}

TEST(Appcast, NewestUsableItemAboveTheRunningBuild) {
  struct Case {
    const char* what;
    std::string items;
    const char* expected;  // nullptr: none
  };
  const Case cases[] = {
      {"newest of several", item("46") + item("50") + item("48"), "50"},
      {"only older or equal", item("44") + item("45"), nullptr},
      {"numeric, not text order", item("9") + item("100"), "100"},
      // Bad addresses fail at the download, where they are refused.
      {"http archive offered", item("50", "http://updates.example/a.tar") + item("46"), "50"},
      {"bad version skipped", item("5x") + item("46"), "46"},
      {"zero length skipped", item("50", "", "0"), nullptr},
      {"length past the cap skipped", item("50", "", "99999999999"), nullptr},
      {"length not a number skipped", item("50", "", "12a"), nullptr},
  };
  for (const Case& c : cases) {
    // The running build is 45 in each case. Skipped items may be dropped by either call, but
    // neither may throw, since that would end the test.
    const auto best = Appcast::newest(Appcast::parse(feed(c.items)), "45");
    if (c.expected == nullptr) {
      EXPECT_FALSE(best) << c.what;
    } else {
      // ASSERT leaves the test here when there is no item, before the next line dereferences it.
      ASSERT_TRUE(best) << c.what;
      EXPECT_EQ(best->versionString, c.expected) << c.what;
    }
  }
}

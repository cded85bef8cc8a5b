// GLib before Qt: Qt's "signals" keyword would break GLib's headers.
#include <libsecret/secret.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sorvo/error.h"
#include "sorvo/uuid.h"
#include "sorvo_credentials.h"
#include "support/app_private_bus.h"

namespace {

// What any other Secret Service client sees: items found by the two
// attributes alone, whatever schema name they were stored under.
const SecretSchema* attributesOnly() {
  // Static because callers get a pointer to it. The flag leaves the schema name out of the match,
  // and the null entry ends the attribute list.
  static const SecretSchema schema = {
      "org.example.any",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

const std::string kService(SorvoCredentials::service);

// Returns -1 when the search itself fails, so an unreachable service cannot pass for "no items" in
// a test that expects 0.
int itemCount(const std::string& account) {
  GError* error = nullptr;
  // SECRET_SEARCH_ALL is what makes duplicates visible; without it the search yields one match at
  // most.
  GList* items = secret_password_search_sync(attributesOnly(), SECRET_SEARCH_ALL, nullptr, &error, "service",
                                             kService.c_str(), "account", account.c_str(), nullptr);
  if (error) {
    g_error_free(error);
    return -1;
  }
  const int count = static_cast<int>(g_list_length(items));
  // The caller owns both the list and a reference to each item, and this releases the two
  // together.
  g_list_free_full(items, g_object_unref);
  return count;
}

// Turns the outcome into text that can be compared. Only SorvoError is caught; another exception
// type passes through and fails the test.
std::string messageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const SorvoError& e) {
    return e.message();
  }
  return "(no error)";
}

// One private bus and one keyring daemon serve the whole suite. Stored items therefore outlive a
// test, and tests stay apart by using a fresh id for each account.
class CredentialsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    bus_ = new AppPrivateBus;
    // Has to happen before the first keyring call, because the session bus connection is kept once
    // it is made.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().toUtf8());
    keyring_ = new AppKeyringDaemon(bus_->address());
  }
  static void TearDownTestSuite() {
    // The daemon goes first, as it is a client of the bus.
    delete keyring_;
    delete bus_;
    keyring_ = nullptr;
    bus_ = nullptr;
  }
  void SetUp() override {
    // A fatal failure in SetUp skips the test body, so a missing daemon is reported once per test
    // and not as a string of keyring errors.
    ASSERT_TRUE(keyring_->ready()) << "gnome-keyring-daemon did not take its bus name";
  }

  static std::string freshID() { return SorvoUUID::random().text(); }

  static AppPrivateBus* bus_;
  static AppKeyringDaemon* keyring_;
};

AppPrivateBus* CredentialsTest::bus_ = nullptr;
AppKeyringDaemon* CredentialsTest::keyring_ = nullptr;

TEST_F(CredentialsTest, NeverStoredIdReadsAsNone) { EXPECT_EQ(SorvoCredentials::get(freshID()), std::nullopt); }

TEST_F(CredentialsTest, StoringTwiceKeepsOneItemWithTheLatestToken) {
  const std::string id = freshID();
  SorvoCredentials::set("first", id);
  // The accented letter and the tick take several bytes each in UTF-8, so this also checks that
  // such a token comes back unchanged.
  SorvoCredentials::set("sécond ✓", id);
  EXPECT_EQ(SorvoCredentials::get(id), "sécond ✓");
  EXPECT_EQ(itemCount(id), 1);
}

TEST_F(CredentialsTest, ItemsAreFoundByServiceAndAccountAttributes) {
  const std::string id = freshID();
  SorvoCredentials::set("token-1", id);
  GError* error = nullptr;
  gchar* found = secret_password_lookup_sync(attributesOnly(), nullptr, &error, "service", kService.c_str(),
                                             "account", id.c_str(), nullptr);
  // A lookup without a match returns null and sets no error, so the two checks tell a failed call
  // from a missing item.
  ASSERT_EQ(error, nullptr);
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found, "token-1");
  secret_password_free(found);
  EXPECT_EQ(kService, std::string(SORVO_APP_ID) + ".http");
}

TEST_F(CredentialsTest, EmptyTokenRemovesTheItemAndRemovingNothingSucceeds) {
  const std::string id = freshID();
  SorvoCredentials::set("secret", id);
  SorvoCredentials::set("", id);
  EXPECT_EQ(SorvoCredentials::get(id), std::nullopt);
  EXPECT_EQ(itemCount(id), 0);
  EXPECT_NO_THROW(SorvoCredentials::set("", id));
  // The line above removes an item that is already gone; this id never had one.
  EXPECT_NO_THROW(SorvoCredentials::set("", freshID()));
}

TEST_F(CredentialsTest, TokensOfDifferentSourcesStayApart) {
  const std::string a = freshID();
  const std::string b = freshID();
  SorvoCredentials::set("alpha", a);
  SorvoCredentials::set("beta", b);
  // Both items carry the same service attribute and differ only in the account, so a removal that
  // matched on the service alone would take "beta" too.
  SorvoCredentials::set("", a);
  EXPECT_EQ(SorvoCredentials::get(a), std::nullopt);
  EXPECT_EQ(SorvoCredentials::get(b), "beta");
}

TEST_F(CredentialsTest, StoredBytesThatAreNotUTF8ReadAsNone) {
  // The same item as the store's, written with raw bytes.
  static const SecretSchema sameSchema = {
      SORVO_APP_ID ".token",
      SECRET_SCHEMA_NONE,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  const std::string id = freshID();
  SorvoCredentials::set("placeholder", id);
  // The bytes 0xff and 0xfe never occur in valid UTF-8. The array has no terminator, so sizeof
  // gives exactly 3.
  const char bytes[] = {'\xff', '\xfe', 'a'};
  SecretValue* value = secret_value_new(bytes, sizeof bytes, "application/octet-stream");
  GError* error = nullptr;
  const gboolean stored =
      secret_password_store_binary_sync(&sameSchema, SECRET_COLLECTION_DEFAULT, "binary", value, nullptr, &error,
                                        "service", kService.c_str(), "account", id.c_str(), nullptr);
  // Released before the assertion, which would return early and leak it.
  secret_value_unref(value);
  ASSERT_TRUE(stored);
  // One item means that the raw bytes replaced the placeholder. With two, the read below might
  // have found the wrong one.
  EXPECT_EQ(itemCount(id), 1);
  EXPECT_EQ(SorvoCredentials::get(id), std::nullopt);
}

// Without a Secret Service every call fails with its own sentence. The
// session bus connection is cached per process, so this runs in a child
// of the test program pointed at a bus that does not exist.
TEST(CredentialsWithoutService, EveryCallFailsWithItsMessage) {
  // The variable marks the child. Without this branch the child would start a child of its own,
  // and so on.
  if (qEnvironmentVariableIsSet("SORVO_CREDENTIALS_CHILD")) {
    EXPECT_EQ(messageOf([] { SorvoCredentials::get("any"); }), "Could not read this API token from the keyring.");
    EXPECT_EQ(messageOf([] { SorvoCredentials::set("token", "any"); }), "Could not store token in the keyring.");
    EXPECT_EQ(messageOf([] { SorvoCredentials::set("", "any"); }), "Could not remove token from the keyring.");
    return;
  }
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("SORVO_CREDENTIALS_CHILD"), QStringLiteral("1"));
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/sorvo-bus"));
  child.setProcessEnvironment(env);
  // The filter keeps the child to this one test, which has no fixture. The suite setup above does
  // not run there and cannot replace the broken bus address with a working one.
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=CredentialsWithoutService.EveryCallFailsWithItsMessage")});
  ASSERT_TRUE(child.waitForFinished(60000));
  // A failed expectation in the child gives a nonzero exit code; its output is attached to show
  // which one.
  EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
}

}  // namespace

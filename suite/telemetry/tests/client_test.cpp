#include <gtest/gtest.h>

#include <simdjson.h>

#include <ctime>
#include <future>
#include <regex>
#include <set>

#include "support/telemetry_https_server_fixture.h"
#include "support/telemetry_temp_folder.h"
#include "tarvik/corvel_client.h"

namespace {

using namespace std::chrono_literals;

// The wire format test compares these values literally, so a change here has to be repeated there.
const AppSignalContext kContext{"com.example.app", "1.2+45", "Debian GNU/Linux 12 (bookworm)", "x86_64",
                                "up_to_16GB"};
constexpr const char* kKey = "test-key-1234";

// Waits for a callback-style client call; fails the test instead of
// hanging when the callback never comes.
template <typename T>
T await(std::future<T>& future) {
  if (future.wait_for(30s) != std::future_status::ready) {
    ADD_FAILURE() << "client callback did not arrive";
    // Gives the caller a value to go on with; the failure is already recorded, so the test fails
    // whatever the later checks say.
    return T();
  }
  return future.get();
}

void setConsent(CorvelClient& client, bool consent, std::optional<std::string> id, bool location) {
  std::promise<bool> done;
  auto f = done.get_future();
  // The value carries no result; await() only needs to see that the callback has run.
  client.setConsent(consent, std::move(id), location, [&done] { done.set_value(true); });
  await(f);
}

// Returning means the callback has run, not that the server has answered: tests call this while
// hold() keeps an answer back. To see the request itself they use waitForRequests().
void event(CorvelClient& client, TarvikEvent e) {
  std::promise<bool> done;
  auto f = done.get_future();
  client.event(e, [&done] { done.set_value(true); });
  await(f);
}

// Counts only the requests still waiting; the one in flight is no longer part of it.
std::size_t pending(CorvelClient& client) {
  std::promise<std::size_t> done;
  auto f = done.get_future();
  client.pendingCount([&done](std::size_t n) { done.set_value(n); });
  return await(f);
}

// Unlike event(), this comes back with the outcome of the request, since the result depends on the
// server's status.
bool feedback(CorvelClient& client, const std::string& message, bool bug = false) {
  std::promise<bool> done;
  auto f = done.get_future();
  client.feedback(message, bug, [&done](bool ok) { done.set_value(ok); });
  return await(f);
}

std::set<std::string> keysOf(simdjson::dom::object object) {
  std::set<std::string> keys;
  for (const auto field : object) keys.insert(std::string(field.key));
  return keys;
}

std::string installationOf(const std::string& body) {
  simdjson::dom::parser parser;
  std::string_view id;
  // simdjson carries an error through chained lookups, so broken JSON, missing metadata and a
  // missing identifier all end up here and show as "(none)" in a compared list.
  if (parser.parse(body)["metadata"]["installation_id"].get(id) != simdjson::SUCCESS) return "(none)";
  return std::string(id);
}

class CorvelClientTest : public ::testing::Test {
 protected:
  // The certificate has to be on disk before client() is called, which passes this path on as the
  // file of trusted certificates.
  void SetUp() override { caFile_ = certificate_.writePEM(folder_.path().string(), "trusted.pem"); }

  std::unique_ptr<CorvelClient> client(const std::string& path = "/base") {
    return std::make_unique<CorvelClient>(CorvelConfiguration::make(server_.base() + path, kKey), kContext,
                                          CorvelTransportOptions{caFile_, {}});
  }

  // Order matters: server_ is built from certificate_ and must come after it. Clients are locals
  // of the test bodies, so they are gone before these members are destroyed.
  TelemetryTempFolder folder_;
  TestCertificate certificate_{"IP:127.0.0.1"};
  TelemetryHttpsServer server_{certificate_};
  std::string caFile_;
};

TEST_F(CorvelClientTest, EventRequestCarriesTheExactWireFormat) {
  auto c = client("/base");
  setConsent(*c, true, "3F2504E0-4F89-41D3-9A0C-0305E82C3301", true);
  event(*c, TarvikEvent::appUncleanExit);
  ASSERT_TRUE(server_.waitForRequests(1));
  const auto request = server_.requests().at(0);
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/base/v1/events");
  EXPECT_EQ(request.authorization, std::string("Bearer ") + kKey);
  EXPECT_EQ(request.contentType, "application/json");
  // None of the values in this body contains one of these sequences, so a match can only come from
  // spacing between JSON tokens. A new value in kContext has to keep that true.
  for (const char* spacing : {"\n", "\": ", "\" :", ", \"", "{ "}) {
    EXPECT_EQ(request.body.find(spacing), std::string::npos) << "compact JSON: " << request.body;
  }

  simdjson::dom::parser parser;
  simdjson::dom::object body;
  ASSERT_EQ(parser.parse(request.body).get(body), simdjson::SUCCESS);
  // Comparing whole sets fails on an extra key as well as on a missing one, so no field can join
  // the body unnoticed.
  EXPECT_EQ(keysOf(body), (std::set<std::string>{"source", "release", "timestamp", "metadata", "name", "properties"}));
  EXPECT_EQ(std::string_view(body["source"]), "com.example.app");
  EXPECT_EQ(std::string_view(body["release"]), "1.2+45");
  EXPECT_EQ(std::string_view(body["name"]), "app.uncleanexit");
  EXPECT_TRUE(keysOf(body["properties"].get_object()).empty());

  const std::string timestamp{std::string_view(body["timestamp"])};
  EXPECT_TRUE(std::regex_match(timestamp, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"))) << timestamp;
  std::tm utc{};
  strptime(timestamp.c_str(), "%Y-%m-%dT%H:%M:%SZ", &utc);
  // timegm reads the fields as UTC, so a client that wrote local time would be off by its zone
  // offset, far more than the 120 seconds allowed for a slow run.
  EXPECT_LE(std::abs(std::difftime(timegm(&utc), std::time(nullptr))), 120.0);

  const simdjson::dom::object metadata = body["metadata"].get_object();
  EXPECT_EQ(keysOf(metadata),
            (std::set<std::string>{"os", "architecture", "memory_class", "installation_id", "location_opt_in"}));
  EXPECT_EQ(std::string_view(metadata["os"]), "Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(std::string_view(metadata["architecture"]), "x86_64");
  EXPECT_EQ(std::string_view(metadata["memory_class"]), "up_to_16GB");
  EXPECT_EQ(std::string_view(metadata["installation_id"]), "3F2504E0-4F89-41D3-9A0C-0305E82C3301");
  // Tells a JSON true from the string "true" or the number 1.
  EXPECT_TRUE(metadata["location_opt_in"].is_bool());
  EXPECT_EQ(bool(metadata["location_opt_in"]), true);
}

TEST_F(CorvelClientTest, FeedbackRequestCarriesNoIdentifierAndTheTrimmedMessage) {
  struct Case {
    std::string path;
    bool bug;
    std::string expectedPath;
    std::string category;
  };
  // The second and third rows expect the same path, so a trailing slash in the base address must
  // not lead to a double one; the first covers a base without any path.
  const Case kCases[] = {
      {"", true, "/v1/feedback", "bug"},
      {"/base", false, "/base/v1/feedback", "feedback"},
      {"/base/", false, "/base/v1/feedback", "feedback"},
  };
  std::size_t seen = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    auto cl = client(c.path);
    setConsent(*cl, true, "ID", true);  // consent must not add the identifier to feedback
    // The inner quotes have to survive escaping and parsing, while the blanks and breaks at both
    // ends must go.
    EXPECT_TRUE(feedback(*cl, "  Export \"fails\"\n\t", c.bug));
    // The server outlives the client made for each row, so its request count runs on and seen
    // grows with it.
    ASSERT_TRUE(server_.waitForRequests(++seen));
    const auto request = server_.requests().back();
    EXPECT_EQ(request.path, c.expectedPath);
    EXPECT_EQ(request.authorization, std::string("Bearer ") + kKey);
    EXPECT_EQ(request.contentType, "application/json");
    simdjson::dom::parser parser;
    simdjson::dom::object body;
    ASSERT_EQ(parser.parse(request.body).get(body), simdjson::SUCCESS);
    EXPECT_EQ(keysOf(body),
              (std::set<std::string>{"source", "release", "timestamp", "metadata", "message", "category"}));
    EXPECT_EQ(std::string_view(body["message"]), "Export \"fails\"");
    EXPECT_EQ(std::string_view(body["category"]), c.category);
    EXPECT_EQ(keysOf(body["metadata"].get_object()), (std::set<std::string>{"os", "architecture", "memory_class"}));
  }
}

TEST_F(CorvelClientTest, LocationFlagFollowsTheConsentAtQueueTime) {
  auto c = client();
  setConsent(*c, false, "ID", true);  // never true without consent
  setConsent(*c, true, "ID", true);
  event(*c, TarvikEvent::appOpened);
  setConsent(*c, true, "ID", false);
  event(*c, TarvikEvent::appOpened);
  // The two events differ only in the location choice in force when each was queued. Requests
  // arrive in queue order, so index 0 belongs to the first choice.
  ASSERT_TRUE(server_.waitForRequests(2));
  simdjson::dom::parser parser;
  const auto requests = server_.requests();
  EXPECT_EQ(bool(parser.parse(requests[0].body)["metadata"]["location_opt_in"]), true);
  EXPECT_EQ(bool(parser.parse(requests[1].body)["metadata"]["location_opt_in"]), false);
}

TEST_F(CorvelClientTest, OnlyA2xxAnswerCountsAndRedirectsAreNotFollowed) {
  struct Case {
    int status;
    bool accepted;
  };
  // 299 is the upper end of the accepted range; the redirects just above it must count as
  // refusals, like the client and server errors.
  constexpr Case kCases[] = {{200, true}, {202, true}, {204, true}, {299, true}, {301, false},
                             {302, false}, {307, false}, {400, false}, {401, false}, {500, false}};
  auto c = client();
  std::size_t seen = 0;
  for (const auto& kase : kCases) {
    SCOPED_TRACE(kase.status);
    server_.setStatus(kase.status);
    // The answer is in when this returns, so the request is already recorded and can be counted
    // without waiting.
    EXPECT_EQ(feedback(*c, "hello"), kase.accepted);
    ++seen;
    // Exactly one request: a redirect's target is never asked.
    ASSERT_EQ(server_.requests().size(), seen);
    EXPECT_EQ(server_.requests().back().path, "/base/v1/feedback");
  }
}

TEST_F(CorvelClientTest, FeedbackLengthIsCountedInUTF16UnitsAfterTrimming) {
  const std::string smile = "\xf0\x9f\x98\x80";  // U+1F600, two UTF-16 units
  const std::string eAcute = "\xc3\xa9";         // U+00E9, one unit, two bytes
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  struct Case {
    const char* name;
    std::string message;
    bool accepted;
    std::string sent;
  };
  // The limit is 2000 units after trimming, not bytes or scalars. 1000 smiles are 4000 bytes but
  // 1000 x 2 = 2000 units and pass; 1999 letters and one smile make 1999 + 2 = 2001 and fail; 2000
  // accented letters are 4000 bytes yet 2000 units and pass.
  const Case kCases[] = {
      {"empty", "", false, ""},
      {"only blanks and breaks", " \t\r\n \xc2\xa0\xe3\x80\x80", false, ""},
      {"2000 ASCII", std::string(2000, 'a'), true, std::string(2000, 'a')},
      {"2001 ASCII", std::string(2001, 'a'), false, ""},
      {"2000 after trimming", "  \n" + std::string(2000, 'a') + " \n", true, std::string(2000, 'a')},
      {"1000 astral = 2000 units", repeat(smile, 1000), true, repeat(smile, 1000)},
      {"1999 + astral = 2001 units", std::string(1999, 'a') + smile, false, ""},
      {"2000 two-byte letters", repeat(eAcute, 2000), true, repeat(eAcute, 2000)},
      {"wide spaces trimmed", "\xe2\x80\x83hi\xe2\x80\xa8", true, "hi"},
      {"inner breaks kept", "a\n\nb", true, "a\n\nb"},
      {"invalid UTF-8", "abc\xff", false, ""},
  };
  auto c = client();
  std::size_t expectedRequests = 0;
  for (const auto& kase : kCases) {
    SCOPED_TRACE(kase.name);
    EXPECT_EQ(feedback(*c, kase.message), kase.accepted);
    // One server sees all rows, so the expected count adds up over the accepted ones and stays put
    // for a refused one.
    if (kase.accepted) ++expectedRequests;
    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), expectedRequests) << "a refused message makes no request";
    if (kase.accepted) {
      simdjson::dom::parser parser;
      EXPECT_EQ(std::string_view(parser.parse(requests.back().body)["message"]), kase.sent);
    }
  }
}

TEST_F(CorvelClientTest, NoRequestWithoutConsentIdentifierOrConfiguration) {
  auto c = client();
  event(*c, TarvikEvent::appOpened);  // no consent yet
  setConsent(*c, true, std::nullopt, true);
  event(*c, TarvikEvent::appOpened);  // no identifier
  setConsent(*c, false, "ID", true);
  event(*c, TarvikEvent::appOpened);  // withdrawn
  // Zero shows that the three events were discarded, not kept back until consent arrives.
  EXPECT_EQ(pending(*c), 0u);

  // Without a configuration the calls still have to run their callbacks, or the helpers would time
  // out; events vanish and feedback reports false.
  CorvelClient unconfigured(std::nullopt, kContext, CorvelTransportOptions{caFile_, {}});
  setConsent(unconfigured, true, "ID", true);
  event(unconfigured, TarvikEvent::appOpened);
  EXPECT_EQ(pending(unconfigured), 0u);
  EXPECT_FALSE(feedback(unconfigured, "hello"));

  // One allowed event afterwards is the only request the server ever sees.
  setConsent(*c, true, "ID", false);
  event(*c, TarvikEvent::appOpened);
  ASSERT_TRUE(server_.waitForRequests(1));
  EXPECT_EQ(pending(*c), 0u);
  EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(CorvelClientTest, BurstKeepsTheNewest64WaitingBehindTheOneInFlight) {
  auto c = client();
  // Keeps the first answer back, so that the events after it have to queue.
  server_.hold();
  setConsent(*c, true, "ID-0", false);
  event(*c, TarvikEvent::appOpened);
  ASSERT_TRUE(server_.waitForRequests(1));  // ID-0 is out of the queue now

  // Each event keeps the identifier in force when it was queued, which makes ID-n a label for the
  // n-th event. 65 events compete for 64 places: ID-1 is pushed out, and ID-2 to ID-65 remain.
  for (int i = 1; i <= 65; ++i) {
    setConsent(*c, true, "ID-" + std::to_string(i), false);  // consent again keeps the queue
    event(*c, TarvikEvent::appOpened);
  }
  EXPECT_EQ(pending(*c), CorvelClient::kQueueLimit);
  server_.release();

  // ID-0, which was already in flight, plus the 64 that waited.
  ASSERT_TRUE(server_.waitForRequests(65));
  std::vector<std::string> ids;
  for (const auto& r : server_.requests()) ids.push_back(installationOf(r.body));
  std::vector<std::string> expected = {"ID-0"};
  for (int i = 2; i <= 65; ++i) expected.push_back("ID-" + std::to_string(i));  // ID-1 was the oldest
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(pending(*c), 0u);
}

TEST_F(CorvelClientTest, WithdrawingConsentDuringASendDropsTheQueueAndANewWorkerCarriesOn) {
  auto c = client();
  server_.hold();
  setConsent(*c, true, "OLD", false);
  event(*c, TarvikEvent::appOpened);
  ASSERT_TRUE(server_.waitForRequests(1));
  event(*c, TarvikEvent::updateFound);  // waits behind the send in flight
  EXPECT_EQ(pending(*c), 1u);

  // Empties the queue but can't recall the request already at the server, so the OLD app.opened
  // still appears in the final list.
  setConsent(*c, false, std::nullopt, false);
  EXPECT_EQ(pending(*c), 0u);
  setConsent(*c, true, "NEW", false);
  // Queued under the new consent while the first send is still held, so the old send finishes only
  // after the new generation has work.
  event(*c, TarvikEvent::updateDownloaded);
  server_.release();

  ASSERT_TRUE(server_.waitForRequests(2));
  // Once the old worker's send has come back, the new generation still drains.
  event(*c, TarvikEvent::updateInstalled);
  ASSERT_TRUE(server_.waitForRequests(3));
  simdjson::dom::parser parser;
  std::vector<std::string> seen;
  for (const auto& r : server_.requests()) {
    seen.push_back(installationOf(r.body) + " " + std::string(std::string_view(parser.parse(r.body)["name"])));
  }
  // The missing update.found proves that withdrawal dropped the waiting event and that consent
  // given again didn't bring it back.
  EXPECT_EQ(seen, (std::vector<std::string>{"OLD app.opened", "NEW update.downloaded", "NEW update.installed"}));
  EXPECT_EQ(pending(*c), 0u);
}

TEST_F(CorvelClientTest, ClientGoesAwayPromptlyWhileARequestIsHeld) {
  // Time-outs far beyond the bound, so only an abort can end the request
  // in time.
  CorvelTransportOptions options{caFile_, {}};
  options.connectTimeout = 60s;
  options.totalTimeout = 60s;
  options.idleTimeout = 60s;
  auto c = std::make_unique<CorvelClient>(CorvelConfiguration::make(server_.base() + "/base", kKey), kContext, options);
  server_.hold();
  setConsent(*c, true, "ID", false);
  event(*c, TarvikEvent::appOpened);
  ASSERT_TRUE(server_.waitForRequests(1));
  // Started once the request is known to be at the server, so the bound covers only the teardown.
  const auto start = std::chrono::steady_clock::now();
  c.reset();  // must abort the request, not wait for the server
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "a quit would wait for the held request";
  server_.release();
}

TEST(CorvelClientTrustTest, OnlyAVerifiedCertificateForTheRightHostIsAccepted) {
  struct Case {
    const char* name;
    const char* serverName;    // subjectAltName of the server's certificate
    const char* trusted;       // which certificate the client trusts
    bool accepted;
  };
  // Each refused row differs from the first in one respect, either what the client trusts or the
  // name in the certificate, so a failure points at a single check.
  constexpr Case kCases[] = {
      {"trusted, right host", "IP:127.0.0.1", "server", true},
      {"system store only", "IP:127.0.0.1", "system", false},
      {"another certificate", "IP:127.0.0.1", "other", false},
      {"trusted, wrong host", "DNS:telemetry.invalid", "server", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Built anew for each row because the certificate's name varies; the request count therefore
    // starts at zero each time.
    TelemetryTempFolder folder;
    TestCertificate serverCert(c.serverName, "Sorvo test server");
    TestCertificate otherCert("IP:127.0.0.1", "Sorvo test other");
    TelemetryHttpsServer server(serverCert);
    CorvelTransportOptions options;
    // "system" matches neither condition and leaves caFile at its default, so the certificate made
    // here is unknown to the client.
    if (std::string_view(c.trusted) == "server") options.caFile = serverCert.writePEM(folder.path().string(), "s.pem");
    if (std::string_view(c.trusted) == "other") options.caFile = otherCert.writePEM(folder.path().string(), "o.pem");
    CorvelClient client(CorvelConfiguration::make(server.base(), kKey), kContext, options);
    EXPECT_EQ(feedback(client, "hello"), c.accepted);
    // A false result alone could also follow a request that was sent and refused. The zero count
    // shows that the client gave up before sending, so neither the key nor the message left it.
    EXPECT_EQ(server.requests().size(), c.accepted ? 1u : 0u) << "nothing reaches an unverified peer";
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <curl/curl.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "source_fetch.h"
#include "sorvo/connectors.h"
#include "sorvo/error.h"
#include "support/connector_payloads.h"
#include "support/http_server_fixture.h"

namespace {

constexpr char kEndpointMessage[] =
    "Enter an HTTPS endpoint, or HTTP on localhost. Put bearer credentials in the token field.";
constexpr char kUnsuccessfulMessage[] =
    "The endpoint did not return a successful response. Check its address and token. Redirects are not followed.";
constexpr char kTooLargeMessage[] = "The response exceeds the 20 MB run limit.";

SorvoSource httpSource(std::string url, SorvoFormat format = SorvoFormat::csv, std::string arrayKey = {}) {
  SorvoSource s;
  s.kind = SorvoSourceKind::http;
  s.location = std::move(url);
  s.format = format;
  s.arrayKey = std::move(arrayKey);
  return s;
}

std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const SorvoError& e) {
    return e.message();
  }
  return "(no SorvoError)";
}

// Serves a body whose length is announced, or streamed in chunks without one.
void serveBody(httplib::Response& res, const std::string& body, bool chunked) {
  if (!chunked) {
    res.set_content(body, "text/csv");
    return;
  }
  res.set_chunked_content_provider("text/csv", [&body](std::size_t offset, httplib::DataSink& sink) {
    if (offset >= body.size()) {
      sink.done();
      return true;
    }
    const std::size_t n = std::min<std::size_t>(65536, body.size() - offset);
    return sink.write(body.data() + offset, n);
  });
}

class HttpConnectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& s = server_.server();
    s.Get("/csv", [this](const httplib::Request& req, httplib::Response& res) {
      record(req);
      res.set_content("a,b\n1,2\n", "text/csv");
    });
    s.Get("/redirect301", [](const httplib::Request&, httplib::Response& res) {
      res.status = 301;
      res.set_header("Location", "/csv");
    });
    s.Get("/redirect302", [](const httplib::Request&, httplib::Response& res) {
      res.status = 302;
      res.set_header("Location", "/csv");
    });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    s.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("a\n1\n", "text/csv");
    });
    s.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    s.Get("/typed", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      res.set_content(typedBody_, typedContentType_);
    });
    ASSERT_TRUE(server_.start());
  }

  void record(const httplib::Request& req) {
    std::lock_guard lock(mutex_);
    ++requests_;
    accept_ = req.get_header_value("Accept");
    hasAuthorization_ = req.has_header("Authorization");
    authorization_ = req.get_header_value("Authorization");
  }

  int requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  HttpServerFixture server_;
  std::mutex mutex_;
  int requests_ = 0;
  std::string accept_;
  bool hasAuthorization_ = false;
  std::string authorization_;
  std::string typedBody_;
  std::string typedContentType_;
};

TEST(HttpEndpointTest, OnlyHttpsOrLoopbackHttpWithoutCredentialsPasses) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://example.com/data.csv", true},
      {"https://example.com:8443/a/b?x=1&y=2#top", true},
      {"https://10.1.2.3/x", true},
      {"http://localhost/x", true},
      {"http://localhost:8080/x", true},
      {"http://127.0.0.1:1/x", true},
      {"http://[::1]:9000/x?q", true},
      {"http://example.com/x", false},
      {"http://127.0.0.2/x", false},
      {"http://127.1/x", false},
      {"http://2130706433/x", false},
      {"http://[0:0:0:0:0:0:0:1]/x", false},
      {"http://LOCALHOST/x", false},
      {"HTTPS://example.com/x", false},
      {"ftp://localhost/x", false},
      {"file:///etc/passwd", false},
      {"https://user@example.com/x", false},
      {"https://user:secret@example.com/x", false},
      {"https://:secret@example.com/x", false},
      {"http://user@localhost/x", false},
      {"https://", false},
      {"https:///x", false},
      {"https:example.com", false},
      {"example.com/x", false},
      {"not a url", false},
      {"https://exa mple.com/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(SorvoFetch::isAllowedEndpoint(c.url), c.allowed);
  }
}

TEST_F(HttpConnectorTest, RefusedEndpointFailsBeforeAnyRequest) {
  const std::string port = std::to_string(server_.port());
  for (const std::string& url : {"http://127.1:" + port + "/csv", "ftp://127.0.0.1:" + port + "/csv",
                                "http://user:pw@127.0.0.1:" + port + "/csv"}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(errorOf([&] { SorvoConnectors::read(httpSource(url), std::nullopt); }), kEndpointMessage);
  }
  EXPECT_EQ(requests(), 0);
}

TEST_F(HttpConnectorTest, LoopbackFormsAreReadOverPlainHttp) {
  HttpServerFixture v6;
  v6.server().Get("/csv", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("a,b\n1,2\n", "text/csv");
  });
  const bool haveV6 = v6.start("::1");
  std::vector<std::string> urls = {server_.url("/csv"), server_.url("/csv", "localhost")};
  if (haveV6) urls.push_back(v6.url("/csv", "[::1]"));
  for (const auto& url : urls) {
    SCOPED_TRACE(url);
    const SorvoTable t = SorvoConnectors::read(httpSource(url), std::nullopt);
    EXPECT_EQ(t.columns, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(t.rows.size(), 1u);
  }
}

TEST_F(HttpConnectorTest, SendsAcceptAndOnlyANonEmptyBearerToken) {
  struct Case {
    const char* name;
    std::optional<std::string> bearer;
    bool sent;
    const char* authorization;
  };
  const Case cases[] = {
      {"absent", std::nullopt, false, ""},
      {"empty", std::string(), false, ""},
      {"plain", std::string("abc.123"), true, "Bearer abc.123"},
      {"blanks kept", std::string(" tok  en"), true, "Bearer  tok  en"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SorvoConnectors::read(httpSource(server_.url("/csv")), c.bearer);
    std::lock_guard lock(mutex_);
    EXPECT_EQ(accept_, "application/json, text/csv");
    EXPECT_EQ(hasAuthorization_, c.sent);
    EXPECT_EQ(authorization_, c.authorization);
  }
}

TEST_F(HttpConnectorTest, TokenThatWouldBreakTheHeaderIsRefusedBeforeAnyRequest) {
  for (const std::string& token : {std::string("abc\r\nX-Injected: 1"), std::string("abc\n"),
                                  std::string("a\0b", 3), std::string("\r")}) {
    const std::string message = errorOf([&] { SorvoConnectors::read(httpSource(server_.url("/csv")), token); });
    EXPECT_NE(message.find("bearer token"), std::string::npos) << message;
  }
  EXPECT_EQ(requests(), 0);
}

TEST_F(HttpConnectorTest, UnsuccessfulStatusesAndRedirectsFail) {
  for (const char* path : {"/redirect301", "/redirect302", "/missing", "/broken"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(errorOf([&] { SorvoConnectors::read(httpSource(server_.url(path)), std::nullopt); }),
              kUnsuccessfulMessage);
  }
  EXPECT_EQ(requests(), 0) << "a redirect was followed";
}

TEST_F(HttpConnectorTest, NoContentReachesTheReaderAsEmptyBytes) {
  for (const SorvoFormat format : {SorvoFormat::csv, SorvoFormat::json}) {
    const std::string direct = errorOf([&] {
      if (format == SorvoFormat::csv) SorvoTable::csv("", ',', SorvoTable::rowLimit);
      else SorvoTable::json("", "");
    });
    EXPECT_EQ(errorOf([&] { SorvoConnectors::read(httpSource(server_.url("/empty"), format), std::nullopt); }),
              direct);
  }
}

TEST_F(HttpConnectorTest, SourceFormatAloneDecidesTheReader) {
  struct Case {
    const char* name;
    SorvoFormat format;
    const char* arrayKey;
    std::string body;
    const char* contentType;
    SorvoTable expected;
  };
  const std::string json = R"([{"n":1.50,"t":"x","b":true,"z":null}])";
  const std::string nested = R"({"items":[{"k":"v"}],"other":[]})";
  const std::string tsv = "a\tb\nx,y\t2\n";
  const Case cases[] = {
      {"json served as csv", SorvoFormat::json, "", json, "text/csv", SorvoTable::json(json, "")},
      {"json with array key", SorvoFormat::json, "items", nested, "application/json", SorvoTable::json(nested, "items")},
      {"tsv", SorvoFormat::tsv, "", tsv, "application/json", SorvoTable::csv(tsv, '\t', SorvoTable::rowLimit)},
      {"csv ignores array key", SorvoFormat::csv, "items", "k\nv\n", "application/json",
       SorvoTable::csv("k\nv\n", ',', SorvoTable::rowLimit)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard lock(mutex_);
      typedBody_ = c.body;
      typedContentType_ = c.contentType;
    }
    EXPECT_EQ(SorvoConnectors::read(httpSource(server_.url("/typed"), c.format, c.arrayKey), std::nullopt),
              c.expected);
  }
}

TEST(HttpLimitTest, BodyOfExactlyTheLimitIsReadAndOneByteMoreFails) {
  static const std::string exact = csvOfSize(SorvoTable::byteLimit);
  static const std::string over = csvOfSize(SorvoTable::byteLimit + 1);
  HttpServerFixture server;
  server.server().Get("/exact", [](const httplib::Request&, httplib::Response& res) { serveBody(res, exact, false); });
  server.server().Get("/over", [](const httplib::Request&, httplib::Response& res) { serveBody(res, over, false); });
  server.server().Get("/exact-chunked",
                      [](const httplib::Request&, httplib::Response& res) { serveBody(res, exact, true); });
  server.server().Get("/over-chunked",
                      [](const httplib::Request&, httplib::Response& res) { serveBody(res, over, true); });
  ASSERT_TRUE(server.start());
  std::size_t exactRows = 0;
  csvOfSize(SorvoTable::byteLimit, &exactRows);

  struct Case {
    const char* path;
    bool accepted;
  };
  for (const Case c : {Case{"/exact", true}, Case{"/over", false}, Case{"/exact-chunked", true},
                       Case{"/over-chunked", false}}) {
    SCOPED_TRACE(c.path);
    if (c.accepted) {
      EXPECT_EQ(SorvoConnectors::read(httpSource(server.url(c.path)), std::nullopt).rows.size(), exactRows);
    } else {
      EXPECT_EQ(errorOf([&] { SorvoConnectors::read(httpSource(server.url(c.path)), std::nullopt); }),
                kTooLargeMessage);
    }
  }
}

TEST(HttpCancelTest, StopEndsAReadThatTheServerHoldsOpen) {
  std::atomic<bool> headSent{false};
  HttpServerFixture server;
  // Sends 64 KB of body, then keeps the response open without a byte more.
  server.server().Get("/hold-body", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/csv", [&](std::size_t offset, httplib::DataSink& sink) {
      if (offset == 0) {
        const std::string start = "a\n" + std::string(65534, 'x');
        headSent = true;
        return sink.write(start.data(), start.size());
      }
      while (!server.releasing() && sink.is_writable()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return false;
    });
  });
  // Never answers at all until the test ends.
  server.server().Get("/hold-head", [&](const httplib::Request&, httplib::Response& res) {
    headSent = true;
    while (!server.releasing()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    res.status = 500;
  });
  ASSERT_TRUE(server.start());

  for (const char* path : {"/hold-body", "/hold-head"}) {
    SCOPED_TRACE(path);
    headSent = false;
    std::stop_source stop;
    auto outcome = std::async(std::launch::async, [&] {
      try {
        SorvoConnectors::read(httpSource(server.url(path)), std::nullopt, stop.get_token());
        return std::string("returned a table");
      } catch (const SorvoCancelled&) {
        return std::string("cancelled");
      } catch (const std::exception& e) {
        return std::string("failed: ") + e.what();
      }
    });
    // Bounded, so a request that never reaches the server fails here with a
    // message instead of hanging until the suite's time-out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!headSent && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(headSent) << "the request never reached the server";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop.request_stop();
    // A guard against hanging, far above the prompt stop that is expected.
    ASSERT_EQ(outcome.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(outcome.get(), "cancelled");
  }
}

TEST(HttpTransportTest, UnreachableServerPassesLibcurlsTextOn) {
  int port = 0;
  {
    HttpServerFixture closed;
    ASSERT_TRUE(closed.start());
    port = closed.port();
  }
  try {
    SorvoConnectors::read(httpSource("http://127.0.0.1:" + std::to_string(port) + "/csv"), std::nullopt);
    FAIL() << "read succeeded";
  } catch (const SorvoSystemError& e) {
    // libcurl's own account of the failure: which address and port it could
    // not reach, and why, in its words.
    const std::string text = e.what();
    EXPECT_NE(text.find("Failed to connect to 127.0.0.1 port " + std::to_string(port)), std::string::npos) << text;
    EXPECT_NE(text.find(curl_easy_strerror(CURLE_COULDNT_CONNECT)), std::string::npos) << text;
  }
}

TEST_F(HttpConnectorTest, LoopbackReadNeverGoesThroughAProxyFromTheEnvironment) {
  std::atomic<int> proxied{0};
  HttpServerFixture proxy;
  proxy.server().set_pre_routing_handler([&](const httplib::Request&, httplib::Response& res) {
    ++proxied;
    res.set_content("a\nproxied\n", "text/csv");
    return httplib::Server::HandlerResponse::Handled;
  });
  ASSERT_TRUE(proxy.start());
  const char* names[] = {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"};
  for (const char* name : names) setenv(name, proxy.url("").c_str(), 1);
  const SorvoTable t = SorvoConnectors::read(httpSource(server_.url("/csv")), std::nullopt);
  for (const char* name : names) unsetenv(name);
  EXPECT_EQ(proxied.load(), 0);
  EXPECT_EQ(t.columns, (std::vector<std::string>{"a", "b"}));
}

}  // namespace

/*
 * Exercises the LM Studio client's localBase, models and chat, mostly against local HTTP servers
 * whose replies each test scripts. A test installs its handlers through the lambda given to
 * AIHttpServer, calls the client with that server's endpoint, and uses outcome to turn an expected
 * exception into a comparable string. Three kinds of failure are kept apart: SorvoError with a
 * fixed message, SorvoSystemError for a refused connection, and SorvoCancelled after a stop
 * request. Locals that handlers capture by reference are declared before the server, so they are
 * destroyed after it.
 */
#include "sorvo/lm_studio_client.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sorvo/error.h"
#include "support/ai_http_server.h"

namespace {

using namespace std::chrono_literals;

// The tests compare these messages in full, so a change of wording in the client has to be made
// here too.
constexpr const char* kNotLocal = "LM Studio must use a local address such as http://127.0.0.1:1234.";
constexpr const char* kNoModels = "Could not list LM Studio models. Start its local server and refresh.";
constexpr const char* kNoAnswer =
    "LM Studio did not return an answer. Check that its server is running and the model can be loaded.";

// "SorvoError: <text>", "system error", "cancelled" or "no error".
std::string outcome(const std::function<void()>& f) {
  // Only SorvoError keeps its text, since its messages have to be told apart. An exception of any
  // other type passes through and makes gtest fail the test.
  try {
    f();
  } catch (const SorvoError& e) {
    return std::string("SorvoError: ") + e.what();
  } catch (const SorvoSystemError&) {
    return "system error";
  } catch (const SorvoCancelled&) {
    return "cancelled";
  }
  return "no error";
}

std::string sorvoError(const char* message) { return std::string("SorvoError: ") + message; }

// Joined with nothing between them, head and tail form a complete reply with empty content. They
// take 35 and 5 bytes.
constexpr std::string_view kReplyHead = R"({"choices":[{"message":{"content":")";
constexpr std::string_view kReplyTail = R"("}}]})";

// A chat reply whose whole body is exactly `size` bytes.
std::string chatReplyOfSize(std::size_t size) {
  // The size must be at least 40, the length of head and tail; below that the unsigned subtraction
  // wraps round. For 1,048,576 the filler is 1,048,536 bytes.
  return std::string(kReplyHead) + std::string(size - kReplyHead.size() - kReplyTail.size(), 'a') +
         std::string(kReplyTail);
}

TEST(LMStudioEndpoint, OnlyPlainLoopbackAddressesPass) {
  struct Case {
    const char* endpoint;
    bool accepted;
  };
  // The port is judged by its value and not its digit count: 001234 passes, while a padded 65536
  // is one above the largest port. An empty port passes, but a bare "?" or "#" does not, nor does
  // a path longer than "/". The host must match as a whole, so a name that merely begins with
  // localhost is refused.
  const Case cases[] = {
      {"http://127.0.0.1:1234", true},
      {"http://127.0.0.1:1234/", true},
      {"http://localhost:8080", true},
      {"http://localhost", true},
      {"http://[::1]:1234", true},
      {"http://127.0.0.1:001234", true},
      {"http://localhost:00000000000080/", true},
      {"http://localhost:", true},
      {"http://localhost:00000000065536", false},
      {"https://127.0.0.1:1234", false},
      {"HTTP://127.0.0.1:1234", false},
      {"http://127.0.0.1:1234/v1", false},
      {"http://127.0.0.1:1234/v1/", false},
      {"http://user@127.0.0.1:1234", false},
      {"http://user:pw@127.0.0.1:1234", false},
      {"http://@127.0.0.1:1234", false},
      {"http://127.0.0.1:1234?", false},
      {"http://127.0.0.1:1234/?a=1", false},
      {"http://127.0.0.1:1234#", false},
      {"http://192.168.1.2:1234", false},
      {"http://example.com", false},
      {"http://127.0.0.2:1234", false},
      {"http://localhost.example.com", false},
      {"http://[::2]:1234", false},
      {"http://127.0.0.1:12ab", false},
      {"http://127.0.0.1:99999", false},
      {"127.0.0.1:1234", false},
      {" http://127.0.0.1:1234", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.endpoint);
    if (c.accepted) {
      // An accepted endpoint comes back exactly as given, with its trailing slash or zero padding.
      EXPECT_EQ(SorvoAI::localBase(c.endpoint), c.endpoint);
    } else {
      EXPECT_EQ(outcome([&] { SorvoAI::localBase(c.endpoint); }), sorvoError(kNotLocal));
    }
  }
}

TEST(LMStudioModels, DropsEmbeddingsSkipsEntriesWithoutIdAndSortsByCodePoint) {
  AIHttpServer server([](httplib::Server& s) {
    s.Get("/v1/models", [](const httplib::Request&, httplib::Response& res) {
      // "embedding" is matched inside the id in upper or lower case. An object whose id is absent
      // or a number is skipped without failing the list, and the repeated Qwen stays twice. Qwen
      // sorts before zeta because uppercase letters have lower code points.
      res.set_content(R"({"data":[{"id":"text-EMBEDDING-3"},{"id":"zeta"},{"id":"Qwen"},{"object":"model"},)"
                      R"({"id":7},{"id":"nomic-embedding"},{"id":"Qwen"}],"object":"list"})",
                      "application/json");
    });
  });
  EXPECT_EQ(SorvoAI::models(server.endpoint()), (std::vector<std::string>{"Qwen", "Qwen", "zeta"}));
  // The handler answers only /v1/models, so the trailing slash must not lead to a doubled one in
  // the request path.
  EXPECT_EQ(SorvoAI::models(server.endpoint() + "/"), (std::vector<std::string>{"Qwen", "Qwen", "zeta"}));
  // A zero-padded port reaches the same server.
  EXPECT_EQ(SorvoAI::models("http://127.0.0.1:00" + std::to_string(server.port())),
            (std::vector<std::string>{"Qwen", "Qwen", "zeta"}));
}

TEST(LMStudioModels, MemberGivenTwiceCountsWithItsLastValue) {
  AIHttpServer server([](httplib::Server& s) {
    s.Get("/v1/models", [](const httplib::Request&, httplib::Response& res) {
      // The later data array replaces the string. In the second entry the last id is 5, which is
      // no string, so the entry is dropped although "kept" came first.
      res.set_content(R"({"data":"none","data":[{"id":"first","id":"second"},{"id":"kept","id":5}]})",
                      "application/json");
    });
  });
  EXPECT_EQ(SorvoAI::models(server.endpoint()), std::vector<std::string>{"second"});
}

TEST(LMStudioModels, BadRepliesFailWithTheListMessage) {
  struct Case {
    const char* name;
    int status;
    std::string body;
  };
  // Status 201 fails even with a well-formed body. An entry that is not an object fails the whole
  // list, unlike an object without an id. The last body is valid JSON of 1,048,587 bytes (9 +
  // 1,048,576 + 2), so its size is the only ground for refusing it.
  const Case cases[] = {
      {"status 500", 500, R"({"data":[]})"},
      {"status 201", 201, R"({"data":[]})"},
      {"data missing", 200, R"({"models":[]})"},
      {"data not an array", 200, R"({"data":{}})"},
      {"an entry not an object", 200, R"({"data":[{"id":"a"},"b"]})"},
      {"top level an array", 200, R"([{"data":[]}])"},
      {"not JSON", 200, "<html>"},
      {"over 1 MiB", 200, R"({"data":[)" + std::string(1'048'576, ' ') + "]}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AIHttpServer server([&](httplib::Server& s) {
      s.Get("/v1/models", [&](const httplib::Request&, httplib::Response& res) {
        res.status = c.status;
        res.set_content(c.body, "application/json");
      });
    });
    EXPECT_EQ(outcome([&] { SorvoAI::models(server.endpoint()); }), sorvoError(kNoModels));
  }
}

TEST(LMStudioModels, FollowsRedirectsOnlyWhileTheyStayOnLoopback) {
  struct Case {
    const char* name;
    std::function<std::string(int port)> location;
    bool followed;
  };
  // The https case names the right host and port, so the scheme alone must stop it. The relative
  // target has to be resolved against the server that sent it.
  const Case cases[] = {
      {"to localhost", [](int port) { return "http://localhost:" + std::to_string(port) + "/real"; }, true},
      {"relative", [](int) { return std::string("/real"); }, true},
      {"to another machine", [](int) { return std::string("http://192.0.2.1/real"); }, false},
      {"to https", [](int port) { return "https://127.0.0.1:" + std::to_string(port) + "/real"; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The port is known only once the server exists, yet the handler needs it to build the
    // redirect. It therefore reads the atomic at request time, and the value must be stored before
    // the client's first call.
    std::atomic<int> port{0};
    AIHttpServer server([&](httplib::Server& s) {
      s.Get("/v1/models", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(c.location(port.load()), 302);
      });
      s.Get("/real", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"data":[{"id":"m"}]})", "application/json");
      });
    });
    port = server.port();
    if (c.followed) {
      EXPECT_EQ(SorvoAI::models(server.endpoint()), std::vector<std::string>{"m"});
    } else {
      EXPECT_EQ(outcome([&] { SorvoAI::models(server.endpoint()); }), sorvoError(kNoModels));
    }
  }
}

TEST(LMStudioModels, EnvironmentProxyIsNeverUsed) {
  AIHttpServer server([](httplib::Server& s) {
    s.Get("/v1/models", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"data":[{"id":"m"}]})", "application/json");
    });
  });
  // Nothing listens on this port, so a client that obeyed one of the variables would fail to
  // connect instead of listing "m".
  const std::string deadProxy = "http://127.0.0.1:" + std::to_string(closedLoopbackPort());
  ::setenv("http_proxy", deadProxy.c_str(), 1);
  ::setenv("HTTP_PROXY", deadProxy.c_str(), 1);
  ::setenv("ALL_PROXY", deadProxy.c_str(), 1);
  // The result is kept and checked only after the variables are removed. Since outcome catches the
  // client's known errors, a failure here does not leave the proxy set for later tests in the same
  // process.
  const auto result = outcome([&] { EXPECT_EQ(SorvoAI::models(server.endpoint()), std::vector<std::string>{"m"}); });
  ::unsetenv("http_proxy");
  ::unsetenv("HTTP_PROXY");
  ::unsetenv("ALL_PROXY");
  EXPECT_EQ(result, "no error");
}

TEST(LMStudioTransport, RefusedConnectionIsTheSystemError) {
  const std::string endpoint = "http://127.0.0.1:" + std::to_string(closedLoopbackPort());
  // A refused connection must not be reported with the list or answer message; those stand for a
  // server that replied badly.
  EXPECT_EQ(outcome([&] { SorvoAI::models(endpoint); }), "system error");
  EXPECT_EQ(outcome([&] { SorvoAI::chat(endpoint, "m", "prompt"); }), "system error");
  // The endpoint rule comes first.
  EXPECT_EQ(outcome([&] { SorvoAI::chat("http://10.0.0.1", "m", "prompt"); }), sorvoError(kNotLocal));
}

TEST(LMStudioChat, SendsTheFiveMembersAndReturnsTheContent) {
  std::mutex mutex;
  std::string path, contentType, body;
  AIHttpServer server([&](httplib::Server& s) {
    s.Post("/v1/chat/completions", [&](const httplib::Request& req, httplib::Response& res) {
      // Handlers run on a server thread, so the captured strings are written and later read under
      // this mutex.
      std::lock_guard lock(mutex);
      path = req.path;
      contentType = req.get_header_value("Content-Type");
      body = req.body;
      res.set_content(R"({"choices":[{"message":{"role":"assistant","content":"answer \/ é"}}]})",
                      "application/json");
    });
  });
  // The newline, quotes, slash and non-ASCII letter must survive escaping in the request; the body
  // is parsed below and compared with this same string.
  const std::string prompt = "line one\n\"quoted\" / é";
  EXPECT_EQ(SorvoAI::chat(server.endpoint() + "/", "qwen/qwen3", prompt), "answer / é");

  std::lock_guard lock(mutex);
  EXPECT_EQ(path, "/v1/chat/completions");
  EXPECT_EQ(contentType, "application/json");
  simdjson::dom::parser parser;
  simdjson::dom::object sent;
  // The reads below need a parsed object, so a failure here ends the test and prints the raw body.
  ASSERT_EQ(parser.parse(body).get_object().get(sent), simdjson::SUCCESS) << body;
  // Together with the five members read below, the count rules out an extra one.
  EXPECT_EQ(sent.size(), 5u);
  EXPECT_EQ(std::string_view(sent["model"].get_string()), "qwen/qwen3");
  EXPECT_EQ(double(sent["temperature"]), 0.1);
  // This conversion throws for a floating-point number, so the limit has to be sent as an integer.
  EXPECT_EQ(int64_t(sent["max_tokens"]), 3000);
  EXPECT_FALSE(bool(sent["stream"]));
  simdjson::dom::array messages = sent["messages"];
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(std::string_view(messages.at(0)["role"].get_string()), "user");
  EXPECT_EQ(std::string_view(messages.at(0)["content"].get_string()), prompt);
}

TEST(LMStudioChat, RepliesWithoutAnAnswerFail) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::optional<std::string> content;  // nullopt: fails
  };
  // The size limit covers the whole body and is inclusive: 1,048,576 bytes pass and one more
  // fails. In the case of a choice that is not an object, the first choice is usable, yet the bad
  // second one fails the reply.
  const Case cases[] = {
      {"empty content passes on", 200, R"({"choices":[{"message":{"content":""}}]})", ""},
      // With a member given twice the last one counts, as in a proposal.
      {"choices given twice", 200, R"({"choices":[],"choices":[{"message":{"content":"second"}}]})", "second"},
      {"message given twice", 200, R"({"choices":[{"message":{},"message":{"content":"second"}}]})", "second"},
      {"content given twice", 200, R"({"choices":[{"message":{"content":"first","content":"second"}}]})",
       "second"},
      {"content given twice, the last not a string", 200,
       R"({"choices":[{"message":{"content":"first","content":1}}]})", std::nullopt},
      {"exactly 1 MiB", 200, chatReplyOfSize(1'048'576), std::string(1'048'576 - kReplyHead.size() - kReplyTail.size(), 'a')},
      {"one byte over 1 MiB", 200, chatReplyOfSize(1'048'577), std::nullopt},
      {"status 500", 500, R"({"choices":[{"message":{"content":"x"}}]})", std::nullopt},
      {"no choices", 200, R"({"choices":[]})", std::nullopt},
      {"choices missing", 200, R"({"id":"x"})", std::nullopt},
      {"choice without message", 200, R"({"choices":[{"text":"x"}]})", std::nullopt},
      {"content not a string", 200, R"({"choices":[{"message":{"content":null}}]})", std::nullopt},
      {"a choice not an object", 200, R"({"choices":[{"message":{"content":"x"}},1]})", std::nullopt},
      {"not JSON", 200, "{", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AIHttpServer server([&](httplib::Server& s) {
      s.Post("/v1/chat/completions", [&](const httplib::Request&, httplib::Response& res) {
        res.status = c.status;
        res.set_content(c.body, "application/json");
      });
    });
    // This asks whether an answer is expected, not whether it has text, so the case with empty
    // content takes the success branch.
    if (c.content) {
      EXPECT_EQ(SorvoAI::chat(server.endpoint(), "m", "p"), *c.content);
    } else {
      EXPECT_EQ(outcome([&] { SorvoAI::chat(server.endpoint(), "m", "p"); }), sorvoError(kNoAnswer));
    }
  }
}

TEST(LMStudioChat, RedirectIsRefused) {
  std::atomic<int> followed{0};
  std::atomic<int> port{0};
  AIHttpServer server([&](httplib::Server& s) {
    s.Post("/v1/chat/completions", [&](const httplib::Request&, httplib::Response& res) {
      // Status 307 keeps the method and body, so a client that followed it would post the prompt
      // again. Unlike the model list, chat must refuse even a redirect that stays on loopback.
      res.set_redirect("http://127.0.0.1:" + std::to_string(port.load()) + "/elsewhere", 307);
    });
    s.Post("/elsewhere", [&](const httplib::Request&, httplib::Response& res) {
      ++followed;
      res.set_content(R"({"choices":[{"message":{"content":"x"}}]})", "application/json");
    });
  });
  port = server.port();
  EXPECT_EQ(outcome([&] { SorvoAI::chat(server.endpoint(), "m", "p"); }), sorvoError(kNoAnswer));
  // The error message alone would not show whether a second request went out; the counter does.
  EXPECT_EQ(followed.load(), 0);
}

TEST(LMStudioChat, CancellationEndsTheRequestInFlight) {
  std::atomic<bool> release{false};
  std::atomic<bool> arrived{false};
  AIHttpServer server([&](httplib::Server& s) {
    s.Post("/v1/chat/completions", [&](const httplib::Request&, httplib::Response& res) {
      arrived = true;
      // Holds the answer for up to 500 × 10 ms, about five seconds. The bound lets the handler
      // finish even if the test stops early and never sets release.
      for (int i = 0; i < 500 && !release; ++i) std::this_thread::sleep_for(10ms);
      res.set_content(R"({"choices":[{"message":{"content":"late"}}]})", "application/json");
    });
  });
  std::stop_source stop;
  // The async policy forces a separate thread. A deferred call would not start until its result
  // was asked for, and the request would never arrive in the loop below.
  auto result = std::async(std::launch::async, [&] {
    return outcome([&] { SorvoAI::chat(server.endpoint(), "m", "p", stop.get_token()); });
  });
  // Stopping only after the handler has the request makes this a test of cancelling in flight, not
  // before sending.
  for (int i = 0; i < 500 && !arrived; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(arrived.load());
  stop.request_stop();
  // The answer is held back for seconds; cancellation must not wait for it.
  ASSERT_EQ(result.wait_for(3s), std::future_status::ready);
  EXPECT_EQ(result.get(), "cancelled");
  // Lets the handler leave its loop at the next check, so the server's shutdown need not wait out
  // the rest of the hold.
  release = true;
}

}  // namespace

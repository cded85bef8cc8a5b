/*
 * Runs planning requests from start to finish against shell scripts that stand in for the
 * command-line tools and against a local HTTP server. The tests check what reaches the tool or
 * server, how its answer becomes a proposal, and which message comes out when a step fails. They
 * also pin the order of the steps: limits and model are checked before anything is contacted, and
 * a proposal is tried on the preview table before it is returned. Each test works in a folder of
 * its own, with PATH and HOME pointing into it.
 */
#include "sorvo/planning_request.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sorvo/error.h"
#include "sorvo/planning_prompt.h"
#include "sorvo/rules.h"
#include "support/ai_http_server.h"
#include "support/ai_error_text.h"
#include "support/ai_test_folder.h"
#include "support/rules_table_text.h"

namespace {

using namespace std::chrono_literals;
using ai_test::errorOf;
using rules_test::N;
using rules_test::T;

constexpr const char* kNoModel = "Choose a model in Settings \u2192 AI.";
constexpr const char* kInstruction = "Describe the change in up to 8,000 bytes.";
constexpr const char* kCodexMissing =
    "Install and sign in to Codex CLI \u00B7 Cloud, or choose its executable in Settings.";
constexpr const char* kClaudeMissing =
    "Install and sign in to Claude CLI \u00B7 Cloud, or choose its executable in Settings.";
constexpr const char* kCLIFailed =
    "The CLI could not complete the request. Check that it is installed and signed in, then try again.";

// A bare proposal, without the event or envelope in which the tools deliver theirs. It is used
// just where the answer must not be reached.
constexpr const char* kProposal = R"({"explanation":"Keep the city.","rules":[{"operation":"select","columns":["city"]}]})";

SorvoTable previewTable() { return SorvoTable({"city", "amount"}, {{T("Oslo"), N("2")}, {T("Bergen"), N("3")}}); }

// Sets an environment variable for the test's lifetime.
class ScopedEnv {
 public:
  // The old value is copied into a string because the pointer from getenv may no longer be valid
  // after setenv. The name is kept as a pointer, so it must outlive the object; the tests pass
  // literals.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  // A copy would restore the variable a second time, so copying is ruled out.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  // A variable that was not set before is removed again, not left empty. Objects for the same name
  // must end in reverse order of creation, as nested scopes do, so that each one puts back what it
  // found.
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A stand-in tool records its arguments (NUL-separated) and standard input,
// then prints `answer`.
std::string recordingTool(const AITestFolder& folder, const std::string& name, const std::string& answer,
                          const std::string& dir = "bin") {
  // Both records lie in the folder's root under the tool's name, whatever directory the script is
  // in. A second call of the same tool overwrites them.
  const std::string args = (folder.root() / (name + ".args")).string();
  const std::string input = (folder.root() / (name + ".stdin")).string();
  // The NUL after each argument keeps empty arguments and arguments with blanks apart. Quoting the
  // here-document marker stops the shell from expanding dollar signs and backslashes in the JSON.
  // The answer must not contain a line that reads just ANSWER, which would end it early.
  return folder.script(name,
                       "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + args + "'\ncat > '" + input +
                           "'\ncat <<'ANSWER'\n" + answer + "\nANSWER",
                       dir);
}

// Keeps empty arguments: "--tools", NUL, NUL gives "--tools" and "". Text after the last NUL is
// dropped, which loses nothing here because the recording ends each argument with one.
std::vector<std::string> splitNul(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\0') continue;
    parts.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  return parts;
}

// Points PATH and HOME into the test's folder, so that tools installed for the person running the
// tests are not picked up from there.
class PlanningRequestTest : public ::testing::Test {
 protected:
  PlanningRequestTest()
      : path_("PATH", (folder.root() / "bin").string()), home_("HOME", (folder.root() / "home").string()) {
    std::filesystem::create_directories(folder.root() / "bin");
    std::filesystem::create_directories(folder.root() / "home");
  }

  // Takes its arguments in another order than SorvoAI::propose, with the ones that seldom vary
  // last and defaulted. The table is the preview table and the list of current rules is empty.
  SorvoProposal propose(SorvoProvider provider, std::string_view model, std::string_view override = "",
                        std::string_view instruction = "Keep only the city", std::string_view endpoint = "",
                        std::stop_token stop = {}) {
    return SorvoAI::propose(provider, endpoint, model, instruction, previewTable(), {}, override, stop);
  }

  // Must stay declared before path_ and home_. Members are built in order of declaration and those
  // two need the folder's root; on destruction the variables are restored before the folder object
  // goes.
  AITestFolder folder;

 private:
  ScopedEnv path_, home_;
};

TEST_F(PlanningRequestTest, ToolsGetTheirExactArgumentsAndThePromptOnInput) {
  // Codex answers with one JSON event per line, and the proposal is in the agent message of a
  // completed item. Claude answers with a single object that has it in "result". In both, the
  // proposal is itself JSON inside a JSON string, hence the escaped quotes.
  const std::string codexEvents =
      std::string(R"({"type":"thread.started"})") + "\n" +
      R"({"type":"item.completed","item":{"type":"agent_message","text":"{\"explanation\":\"Keep the city.\",\"rules\":[{\"operation\":\"select\",\"columns\":[\"city\"]}]}"}})";
  const std::string claudeEnvelope =
      R"({"type":"result","is_error":false,"result":"{\"explanation\":\"Keep the city.\",\"rules\":[{\"operation\":\"select\",\"columns\":[\"city\"]}]}"})";
  const std::vector<std::string> codexHead = {"-c", "features.shell_tool=false", "-c", "features.exec_tool=false",
                                              "-c", "features.multi_agent=false", "exec", "--ignore-user-config",
                                              "--sandbox", "read-only", "--ephemeral", "--skip-git-repo-check",
                                              "--json"};
  // The empty text after "--tools" is an argument of its own and has to arrive as one.
  const std::vector<std::string> claudeHead = {"--safe-mode", "--restricted", "-p", "--output-format", "json",
                                               "--tools", "", "--strict-mcp-config", "--mcp-config",
                                               "{\"mcpServers\":{}}", "--no-session-persistence",
                                               "--disable-slash-commands"};
  // Takes the lists by value, so the heads stay unchanged for the rows that use them again.
  auto with = [](std::vector<std::string> list, std::vector<std::string> tail) {
    list.insert(list.end(), tail.begin(), tail.end());
    return list;
  };
  struct Case {
    const char* name;
    SorvoProvider provider;
    const char* tool;
    std::string answer;
    std::string model;
    std::vector<std::string> arguments;
  };
  // Codex needs "-" as its last argument, after the model if there is one; Claude gets none. Only
  // an empty model leaves out "--model", so a single blank is passed on as it stands.
  const Case cases[] = {
      {"codex without model", SorvoProvider::codex, "codex", codexEvents, "", with(codexHead, {"-"})},
      {"codex with model", SorvoProvider::codex, "codex", codexEvents, "gpt-5", with(codexHead, {"--model", "gpt-5", "-"})},
      {"claude without model", SorvoProvider::claude, "claude", claudeEnvelope, "", claudeHead},
      {"claude with a blank model", SorvoProvider::claude, "claude", claudeEnvelope, " ",
       with(claudeHead, {"--model", " "})},
  };
  const std::string expectedPrompt = SorvoAI::prompt("Keep only the city", previewTable(), {});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the script that an earlier row wrote under the same name.
    recordingTool(folder, c.tool, c.answer);
    std::optional<SorvoProposal> proposal;
    // Declared outside the macro so that the value outlives the statement. If the call throws, the
    // optional stays empty and the ASSERT below stops the test before it is dereferenced.
    EXPECT_NO_THROW(proposal = propose(c.provider, c.model));
    ASSERT_TRUE(proposal);
    EXPECT_EQ(proposal->explanation(), "Keep the city.");
    ASSERT_EQ(proposal->rules().size(), 1u);
    EXPECT_EQ(splitNul(folder.read(std::string(c.tool) + ".args")), c.arguments);
    // The tool's input must be the prompt and nothing else, not even an added line break.
    EXPECT_EQ(folder.read(std::string(c.tool) + ".stdin"), expectedPrompt);
  }
}


TEST_F(PlanningRequestTest, PromptLimitsFailBeforeAnythingIsContacted) {
  // The script leaves this file behind if it is ever run, and the server counts its requests.
  // Together they show whether anything was contacted.
  const auto marker = folder.root() / "contacted";
  const std::string tool = folder.script("tool", "touch '" + marker.string() + "'\necho '" + kProposal + "'");
  // Atomic because the handler runs on a thread of the server, not on the test's.
  std::atomic<int> requests{0};
  AIHttpServer server([&](httplib::Server& s) {
    s.Post("/v1/chat/completions", [&](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.set_content(R"({"choices":[{"message":{"content":"x"}}]})", "application/json");
    });
  });
  for (const auto provider : SorvoProviderNames::allCases) {
    SCOPED_TRACE(std::string(SorvoProviderNames::raw(provider)));
    for (const std::string& instruction : {std::string(" \n "), std::string(8'001, 'x')}) {
      // The empty model matters for LM Studio, which also refuses a request without one: the
      // message about the instruction has to come first.
      EXPECT_EQ(errorOf([&] { propose(provider, "", tool, instruction, server.endpoint()); }), kInstruction);
      EXPECT_EQ(errorOf([&] { propose(provider, "m", tool, instruction, server.endpoint()); }), kInstruction);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_EQ(requests.load(), 0);
}

TEST_F(PlanningRequestTest, LMStudioNeedsAModelBeforeTheEndpointIsLookedAt) {
  // The endpoint is not local either, so getting the message about the model shows which check
  // comes first. A single blank counts as a model, which lets the next call reach the check of the
  // endpoint.
  EXPECT_EQ(errorOf([&] { propose(SorvoProvider::lmStudio, "", "", "Keep", "https://example.com"); }), kNoModel);
  EXPECT_EQ(errorOf([&] { propose(SorvoProvider::lmStudio, " ", "", "Keep", "https://example.com"); }),
            "LM Studio must use a local address such as http://127.0.0.1:1234.");
}

TEST_F(PlanningRequestTest, LMStudioAnswerIsParsedAndDryRun) {
  // The handler writes the body on a thread of the server and the test reads it, so both take this
  // lock.
  std::mutex mutex;
  std::string body;
  AIHttpServer server([&](httplib::Server& s) {
    s.Post("/v1/chat/completions", [&](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      body = req.body;
      // The answer is wrapped in a Markdown code fence, which has to be removed before the
      // proposal can be parsed. In a raw string \n stays two characters, which JSON then reads as
      // a line break.
      res.set_content(std::string(R"({"choices":[{"message":{"content":"```json\n)") +
                          R"({\"explanation\":\"Keep the city.\",\"rules\":[{\"operation\":\"select\",\"columns\":[\"city\"]}]})" +
                          R"(\n```"}}]})",
                      "application/json");
    });
  });
  // The proposal selects city, a column that the preview table has, so the dry run succeeds.
  const auto proposal = propose(SorvoProvider::lmStudio, "qwen", "", "Keep only the city", server.endpoint());
  EXPECT_EQ(proposal.explanation(), "Keep the city.");
  ASSERT_EQ(proposal.rules().size(), 1u);
  EXPECT_EQ(proposal.rules()[0].columns, std::vector<std::string>{"city"});
  std::lock_guard lock(mutex);
  EXPECT_NE(body.find("\"model\":\"qwen\""), std::string::npos) << body;
}

TEST_F(PlanningRequestTest, MissingOrUnusableToolsNameTheProvider) {
  // A working tool on PATH is not searched for when an override is given.
  recordingTool(folder, "codex", kProposal);
  recordingTool(folder, "claude", kProposal);
  const auto plain = folder.root() / "plain";
  // A plain file created this way has no execute permission, which is the point of the second row.
  std::ofstream(plain) << "#!/bin/sh\n";
  struct Case {
    const char* name;
    SorvoProvider provider;
    std::string override;
    const char* message;
  };
  const Case cases[] = {
      {"override names a missing file", SorvoProvider::codex, (folder.root() / "nothing").string(), kCodexMissing},
      {"override not executable", SorvoProvider::claude, plain.string(), kClaudeMissing},
      {"override a folder", SorvoProvider::claude, folder.root().string(), kClaudeMissing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(errorOf([&] { propose(c.provider, "", c.override); }), c.message);
  }
  // These records would exist if one of the working tools on PATH had been run in place of the
  // override.
  EXPECT_FALSE(std::filesystem::exists(folder.root() / "codex.args"));
  EXPECT_FALSE(std::filesystem::exists(folder.root() / "claude.args"));

  // With the working tools gone, the lookup without an override has nothing left to find in the
  // test's folder.
  std::filesystem::remove(folder.root() / "bin" / "codex");
  std::filesystem::remove(folder.root() / "bin" / "claude");
  // Nothing on PATH or in ~/.local/bin; /usr/local/bin is outside the test's reach.
  if (!SorvoAI::executable("codex")) {
    EXPECT_EQ(errorOf([&] { propose(SorvoProvider::codex, ""); }), kCodexMissing);
  }
  if (!SorvoAI::executable("claude")) {
    EXPECT_EQ(errorOf([&] { propose(SorvoProvider::claude, ""); }), kClaudeMissing);
  }
}

TEST_F(PlanningRequestTest, OverrideIsUsedAsGiven) {
  // Neither the name nor the directory would turn up in a search for codex on PATH, so only the
  // given path can lead to this script.
  const std::string tool = recordingTool(folder, "my-codex", std::string(R"({"type":"item.completed","item":{"type":"agent_message","text":")") +
                                                                 R"({\"explanation\":\"ok\",\"rules\":[]})" + "\"}}",
                                         "elsewhere");
  EXPECT_EQ(propose(SorvoProvider::codex, "", tool).explanation(), "ok");
  EXPECT_TRUE(std::filesystem::exists(folder.root() / "my-codex.args"));
}

TEST_F(PlanningRequestTest, ExecutableSearchOrder) {
  const auto bin = folder.root() / "bin";
  const auto second = folder.root() / "second";
  const auto local = folder.root() / "home" / ".local" / "bin";
  std::filesystem::create_directories(bin / "claude");  // a folder is no executable
  std::ofstream(second / "codex") << "";                 // not executable
  folder.script("codex", "", "third");
  folder.script("codex", "", "home/.local/bin");
  folder.script("claude", "", "home/.local/bin");
  // Empty entries at the start, in the middle and at the end must be passed over. For codex the
  // executable in "third" wins over the one in ~/.local/bin, because PATH is searched first. For
  // claude PATH offers just a folder of that name, so the search falls back to ~/.local/bin.
  ScopedEnv path("PATH", "::" + bin.string() + "::" + second.string() + ":" + (folder.root() / "third").string() + ":");
  EXPECT_EQ(SorvoAI::executable("codex"), (folder.root() / "third" / "codex").string());
  EXPECT_EQ(SorvoAI::executable("claude"), (local / "claude").string());

  // A relative PATH entry gives an absolute path.
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(folder.root());
  std::optional<std::string> found;
  {
    ScopedEnv relative("PATH", "third");
    found = SorvoAI::executable("codex");
  }
  std::filesystem::current_path(old);
  EXPECT_EQ(found, (folder.root() / "third" / "codex").string());

  // A PATH entry through a link and ".." names the file the system resolves.
  folder.script("claude", "", "real");
  // The link leads to real/inner, so the system resolves "link/.." to real, where the script is.
  // Shortening the path as text would give the folder's root instead, which has no such file.
  std::filesystem::create_directories(folder.root() / "real" / "inner");
  std::filesystem::create_directory_symlink(folder.root() / "real" / "inner", folder.root() / "link");
  {
    ScopedEnv linked("PATH", (folder.root() / "link" / "..").string());
    const auto viaLink = SorvoAI::executable("claude");
    ASSERT_TRUE(viaLink);
    // Compares the files themselves, since the path found may be spelled differently from the
    // expected one.
    EXPECT_TRUE(std::filesystem::equivalent(*viaLink, folder.root() / "real" / "claude")) << *viaLink;
  }

  ScopedEnv none("PATH", "");
  if (!std::filesystem::exists("/usr/local/bin/sorvo-no-such-tool")) {
    EXPECT_EQ(SorvoAI::executable("sorvo-no-such-tool"), std::nullopt);
  }
}

TEST_F(PlanningRequestTest, DryRunFailureRefusesTheProposal) {
  // Well-formed, but the preview table has no region column, so the proposal can be parsed and
  // still not be applied.
  recordingTool(folder, "claude",
                R"({"type":"result","result":"{\"explanation\":\"x\",\"rules\":[{\"operation\":\"trim\",\"column\":\"region\"}]}"})");
  std::string engineMessage;
  try {
    // The expected message comes from the engine itself, with the same rule on the same table, so
    // its wording can change without touching this test.
    SorvoRules::apply(previewTable(), {SorvoRule::make(SorvoOperation::trim, "region")});
  } catch (const SorvoError& e) {
    engineMessage = e.what();
  }
  // Makes sure that apply really threw; otherwise the next check would compare with an empty text.
  ASSERT_FALSE(engineMessage.empty());
  EXPECT_EQ(errorOf([&] { propose(SorvoProvider::claude, ""); }), engineMessage);

  // An empty list of rules is a valid answer and passes the dry run.
  recordingTool(folder, "claude", R"({"type":"result","result":"{\"explanation\":\"Nothing to do.\",\"rules\":[]}"})");
  EXPECT_TRUE(propose(SorvoProvider::claude, "").rules().empty());
}

TEST_F(PlanningRequestTest, ToolAndParserErrorsPassThrough) {
  struct Case {
    const char* name;
    std::string body;
    const char* message;
  };
  // The first tool prints a proposal and then fails, so the exit status must outweigh the output.
  // The second ends normally and reports the error only inside its answer.
  const Case cases[] = {
      {"tool exits 1", std::string("echo '") + kProposal + "'\nexit 1", kCLIFailed},
      {"Claude reports an error", R"(echo '{"type":"result","is_error":true,"result":"quota"}')",
       "Claude could not complete this request. Check CLI sign-in and model availability."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Reading all input first keeps the tool from ending while the prompt is still being written
    // to it.
    folder.script("claude", "cat >/dev/null\n" + c.body, "bin");
    EXPECT_EQ(errorOf([&] { propose(SorvoProvider::claude, ""); }), c.message);
  }
}

TEST_F(PlanningRequestTest, CancellationReachesTheRunningTool) {
  const auto marker = folder.root() / "started";
  // The marker is made after the input has been read to its end, so it also shows that the prompt
  // was delivered. With exec, sleep takes the place of the shell and no child process is left to
  // outlive it.
  folder.script("codex", "cat >/dev/null\ntouch '" + marker.string() + "'\nexec sleep 30", "bin");
  std::stop_source stop;
  // The call blocks until the tool ends, so it runs on a second thread while this one asks for the
  // stop.
  auto result = std::async(std::launch::async, [&] {
    return errorOf([&] { propose(SorvoProvider::codex, "", "", "Keep", "", stop.get_token()); });
  });
  // Waits up to five seconds, 500 times 10 ms, so that the stop meets a tool that is already
  // running.
  for (int i = 0; i < 500 && !std::filesystem::exists(marker); ++i) std::this_thread::sleep_for(10ms);
  stop.request_stop();
  // Ten seconds is well short of the tool's 30, so a result in time cannot come from the sleep
  // running out.
  ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(result.get(), "cancelled");
  EXPECT_TRUE(folder.leftovers().empty());
}

}  // namespace

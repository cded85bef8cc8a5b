#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Settings/lm_studio_controls.h"
#include "support/app_wait.h"
#include "support/lm_studio_stand_in.h"

namespace {

using Strings = std::vector<std::string>;

const QString kNoTool = QStringLiteral("Open LM Studio and enable its local server in Developer settings.");
const QString kListFailure = QStringLiteral("Could not list LM Studio models. Start its local server and refresh.");
const QString kRefreshPrefix = QStringLiteral("Start LM Studio's local server, then refresh. ");

class LMStudioControlsTest : public testing::Test {
 protected:
  // The callback reads endpoint anew on each call, so a later assignment takes effect. That string
  // is declared further down and does not exist yet while controls is constructed, so the
  // constructor must not call back.
  SorvoLMStudioControls controls{[this] { return endpoint; }};
  LMStudioServer server;
  LMSToolStandIn tool;
  std::string endpoint = server.endpoint();

  // Waits for the running request or command to end.
  bool settled() {
    // Returns at once when nothing is running, so a test that must prove a run has started checks
    // busy() first.
    return appWaitFor([&] { return !controls.busy(); }, 20000);
  }
};

TEST_F(LMStudioControlsTest, RefreshCountsTheListedModelsOrSaysThereAreNone) {
  struct Case {
    const char* body;
    Strings models;
    const char* message;
  };
  // The first body names qwen before google and expects google first, so the list is sorted. An
  // embedding model is left out, which makes a list of just that one read like an empty list. The
  // count has no singular: one model gives "Found 1 models."
  const Case cases[] = {
      {R"({"data":[{"id":"qwen/qwen3-8b"},{"id":"google/gemma-4-e4b"}]})", {"google/gemma-4-e4b", "qwen/qwen3-8b"},
       "Found 2 models."},
      {R"({"data":[{"id":"only"}]})", {"only"}, "Found 1 models."},
      {R"({"data":[{"id":"text-embedding-nomic"}]})", {},
       "No language models available. Load an installed model in LM Studio."},
      {R"({"data":[]})", {}, "No language models available. Load an installed model in LM Studio."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    server.answer(200, c.body);
    controls.refresh();
    EXPECT_TRUE(controls.busy());
    ASSERT_TRUE(settled());
    EXPECT_EQ(controls.models(), c.models);
    EXPECT_EQ(controls.message(), c.message);
  }
}

TEST_F(LMStudioControlsTest, AFailedRefreshKeepsTheLastListAndPrefixesTheReason) {
  server.answer(200, R"({"data":[{"id":"a"},{"id":"b"}]})");
  controls.refresh();
  ASSERT_TRUE(settled());
  ASSERT_EQ(controls.models(), (Strings{"a", "b"}));

  struct Case {
    const char* what;
    int status;
    std::string body;
  };
  // The 500 carries a well-formed empty list, so ignoring the status would clear the models. The
  // last body is well-formed too: 1,048,576 letters plus 20 characters of JSON around them make
  // 1,048,596 bytes, so its size alone has to refuse it.
  const Case cases[] = {
      {"server error", 500, R"({"data":[]})"},
      {"not JSON", 200, "<html>LM Studio</html>"},
      {"no data array", 200, R"({"models":["a"]})"},
      {"over 1 MiB", 200, R"({"data":[{"id":")" + std::string(1'048'576, 'x') + R"("}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server.answer(c.status, c.body);
    controls.refresh();
    ASSERT_TRUE(settled());
    EXPECT_EQ(controls.message(), kRefreshPrefix + kListFailure);
    EXPECT_EQ(controls.models(), (Strings{"a", "b"}));
  }

  // An address that is not this machine is refused before any request.
  const int before = server.requests();
  endpoint = "http://example.com:1234";
  controls.refresh();
  ASSERT_TRUE(settled());
  EXPECT_EQ(controls.message(), kRefreshPrefix + "LM Studio must use a local address such as http://127.0.0.1:1234.");
  EXPECT_EQ(server.requests(), before);
  EXPECT_EQ(controls.models(), (Strings{"a", "b"}));
}

TEST_F(LMStudioControlsTest, AServerThatNeverAnswersEndsInTheTransportError) {
  server.hold();
  controls.refresh();
  ASSERT_TRUE(settled());
  // The wording of the reason is left open, so the test asks only for the prefix and some text
  // after it.
  EXPECT_TRUE(controls.message().startsWith(kRefreshPrefix)) << controls.message().toStdString();
  EXPECT_GT(controls.message().size(), kRefreshPrefix.size());
  EXPECT_TRUE(controls.models().empty());
}

TEST_F(LMStudioControlsTest, BothCommandsPassTheirExactArgumentsAndEndReady) {
  struct Case {
    const char* what;
    std::function<void()> press;
    Strings argv;
  };
  // A shell would take the & and < as operators and split at the blank and the tab. Arriving as
  // one argument shows that the identifier is passed on unparsed.
  const std::string odd = "a&b <b>\ttab";
  const Case cases[] = {
      {"start", [&] { controls.startServer(); }, {"server", "start", "--port", "1234", "--bind", "127.0.0.1"}},
      {"load", [&] { controls.loadModel(odd); }, {"load", odd, "--context-length", "8192", "-y"}},
      {"load, not trimmed", [&] { controls.loadModel(" m "); }, {"load", " m ", "--context-length", "8192", "-y"}},
  };
  tool.install();
  server.answer(200, R"({"data":[{"id":"m"}]})");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, a command that never ran could pass on the arguments left by the case before.
    std::filesystem::remove(tool.argvFile());
    c.press();
    EXPECT_TRUE(controls.busy());
    EXPECT_EQ(controls.message(), "Preparing local AI…");
    ASSERT_TRUE(settled());
    EXPECT_EQ(tool.argv(), c.argv);
    EXPECT_EQ(controls.message(), "Local AI is ready.");
    EXPECT_EQ(controls.models(), (Strings{"m"}));
  }
}

TEST_F(LMStudioControlsTest, ReadyAlsoWithAnEmptyListAndTheListFailureAfterARun) {
  tool.install();
  server.answer(200, R"({"data":[]})");
  controls.startServer();
  ASSERT_TRUE(settled());
  // An empty list that follows a plain refresh gives "No language models available" instead.
  EXPECT_EQ(controls.message(), "Local AI is ready.");

  server.answer(503, "{}");
  controls.startServer();
  ASSERT_TRUE(settled());
  EXPECT_EQ(controls.message(), kListFailure);  // no refresh prefix after a tool run
}

TEST_F(LMStudioControlsTest, TheServerAddressIsReadOnlyAfterTheToolHasFinished) {
  tool.install(tool.waitForGo());
  server.answer(200, R"({"data":[{"id":"late"}]})");
  endpoint = "http://example.com";  // would be refused if read now
  controls.startServer();
  // The tool has started but is held until go(), so the address changes while the command is still
  // running. Read any earlier, the remote address would end the run in the refusal message.
  ASSERT_TRUE(appWaitFor([&] { return tool.ran(); }));
  endpoint = server.endpoint();
  tool.go();
  ASSERT_TRUE(settled());
  EXPECT_EQ(controls.message(), "Local AI is ready.");
  EXPECT_EQ(controls.models(), (Strings{"late"}));
}

TEST_F(LMStudioControlsTest, AFailingToolEndsInItsMessageWithoutListing) {
  struct Case {
    const char* script;
    const char* message;
  };
  // The second script kills its own shell, so it ends by a signal and not by an exit code. In the
  // third, exec puts sleep in the shell's place, so stopping that process leaves no child behind.
  // The last writes 1,048,577 bytes, one more than 1 MiB.
  const Case cases[] = {
      {"exit 3", "The CLI could not complete the request. Check that it is installed and signed in, then try again."},
      {"kill -9 $$", "The CLI could not complete the request. Check that it is installed and signed in, then try again."},
      {"exec sleep 60", "The provider took too long. Try a smaller request or a faster model."},
      {"head -c 1048577 /dev/zero", "The provider response exceeded the size limit."},
  };
  controls.setToolTimeout(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    tool.install(c.script);
    const int before = server.requests();
    controls.startServer();
    ASSERT_TRUE(settled());
    EXPECT_EQ(controls.message(), c.message);
    EXPECT_EQ(server.requests(), before);
  }
}

TEST_F(LMStudioControlsTest, WithoutAToolNothingRunsAndNothingIsBusy) {
  QSignalSpy changes(&controls, &SorvoLMStudioControls::changed);
  for (const auto& press : {std::function<void()>([&] { controls.startServer(); }),
                            std::function<void()>([&] { controls.loadModel("m"); })}) {
    press();
    EXPECT_FALSE(controls.busy());
    EXPECT_EQ(controls.message(), kNoTool);
  }
  // One signal for each press, the second included, although its message equals the first.
  EXPECT_EQ(changes.count(), 2);
  // A file that is not executable is no tool either.
  tool.install();
  ::chmod((tool.bin() / "lms").c_str(), 0644);
  controls.startServer();
  EXPECT_EQ(controls.message(), kNoTool);
  EXPECT_FALSE(tool.ran());
  EXPECT_EQ(server.requests(), 0);
}

TEST_F(LMStudioControlsTest, TheToolIsFoundInLMStudiosOwnFolderUnderHome) {
  EXPECT_EQ(sorvoLMSTool(), std::nullopt);
  const auto own = tool.install("exit 0", tool.home() / ".lmstudio/bin/lms");
  EXPECT_EQ(sorvoLMSTool(), own.string());
  controls.startServer();
  ASSERT_TRUE(settled());
  EXPECT_TRUE(tool.ran());
  // One on the search path comes first.
  const auto onPath = tool.install();
  // Both copies exist now, so the result shows the order of the search.
  EXPECT_EQ(sorvoLMSTool(), onPath.string());
}

TEST_F(LMStudioControlsTest, AnEmptyOrOptionLikeIdentifierRunsNothing) {
  // With a tool in place, only the identifier can stop the command. One that starts with a dash
  // would otherwise reach the tool as an option.
  tool.install();
  for (const char* id : {"", "-", "--help", "-y"}) {
    SCOPED_TRACE(id);
    controls.loadModel(id);
    EXPECT_FALSE(controls.busy());
    EXPECT_EQ(controls.message(), "Choose a model identifier first.");
  }
  EXPECT_FALSE(tool.ran());
}

}  // namespace

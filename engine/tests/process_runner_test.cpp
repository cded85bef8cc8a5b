/*
 * Runs small shell scripts through SorvoProcess and checks what comes back: the tool's output, or
 * the exact message of the error it raises. The fixture's run() writes a script into a test folder
 * and starts it with default limits; tests that need arguments, a stop token or a special path
 * call SorvoProcess directly. Tests that look at a living tool start the run on another thread,
 * wait for a file the tool writes, inspect the process, then request a stop and collect the
 * result. Several tests finish by checking that no work folder or open descriptor remains.
 */
#include "sorvo/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sorvo/error.h"
#include "support/ai_error_text.h"
#include "support/ai_test_folder.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using ai_test::errorOf;

// These texts are compared whole with what errorOf returns, so a change of wording in the runner
// must be repeated here.
constexpr const char* kSpawnFailed = "Could not start the selected CLI. Check its executable path.";
constexpr const char* kTimedOut = "The provider took too long. Try a smaller request or a faster model.";
constexpr const char* kTooLarge = "The provider response exceeded the size limit.";
constexpr const char* kFailed =
    "The CLI could not complete the request. Check that it is installed and signed in, then try again.";

// Waits until `path` exists and is not empty, or about five seconds passed.
bool waitForFile(const std::filesystem::path& path) {
  for (int i = 0; i < 500; ++i) {
    std::error_code ec;
    // On failure file_size returns the largest unsigned value, which is also above zero, so a
    // missing file counts as ready unless ec is checked too.
    if (std::filesystem::file_size(path, ec) > 0 && !ec) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// Gone, or a zombie waiting for a reaper that is not ours.
bool processDead(pid_t pid) {
  for (int i = 0; i < 300; ++i) {
    // Signal 0 delivers nothing and only tests whether the pid can be signalled.
    if (::kill(pid, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name stands in parentheses and may itself hold spaces or ')', so the last ')' is
    // the reliable mark. In "123 (sleep) Z" it is at index 10 and the state letter at 12. An empty
    // line, from a process that vanished in between, finds no mark and the loop probes again.
    const auto close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

class ProcessRunnerTest : public ::testing::Test {
 protected:
  std::string run(const std::string& body, std::string_view input = "", double timeout = 10,
                  std::size_t limit = 1'048'576) {
    return SorvoProcess::run(folder.script("tool", body), {}, input, timeout, limit);
  }

  AITestFolder folder;
};

TEST_F(ProcessRunnerTest, OutputLimitCountsBothStreamsAndAllowsExactlyTheLimit) {
  struct Case {
    const char* name;
    int out, err;  // bytes written to each stream
    bool fits;
  };
  constexpr std::size_t kLimit = 40'000;  // more than two reads of the buffer
  const Case cases[] = {
      {"all on output, exactly the limit", 40'000, 0, true},
      {"all on output, one byte more", 40'001, 0, false},
      {"split, exactly the limit", 25'000, 15'000, true},
      {"split, one byte more", 25'000, 15'001, false},
      {"only the error stream over", 0, 40'001, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // tr turns the zero bytes into letters, so the byte counts stay exact and the two streams can
    // be told apart. With 25,000 and 15,001 neither stream passes 40,000 alone; only their sum,
    // 40,001, does.
    const std::string body = "head -c " + std::to_string(c.out) + " /dev/zero | tr '\\0' x\n" + "head -c " +
                             std::to_string(c.err) + " /dev/zero | tr '\\0' y >&2\n";
    if (c.fits) {
      // Only the x's are expected back: error stream bytes use up the limit but are not part of
      // the result.
      EXPECT_EQ(run(body, "", 10, kLimit), std::string(static_cast<std::size_t>(c.out), 'x'));
    } else {
      EXPECT_EQ(errorOf([&] { run(body, "", 10, kLimit); }), kTooLarge);
    }
  }
}

TEST_F(ProcessRunnerTest, LastBytesWrittenWhileExitingStillCountTowardTheLimit) {
  // The tool writes past the limit and exits at once, so the bytes are still
  // in the pipe when the runner sees the exit.
  EXPECT_EQ(errorOf([&] { run("printf 123456789", "", 10, 8); }), kTooLarge);
  EXPECT_EQ(run("printf 12345678", "", 10, 8), "12345678");
}

TEST_F(ProcessRunnerTest, EndingsMapToTheirResults) {
  struct Case {
    const char* name;
    const char* body;
    const char* result;  // the output, or the message
    bool fails;
  };
  // In the last row \377 can never occur in UTF-8, and \342\202 is a three-byte character cut
  // short; each becomes one U+FFFD, the bytes EF BF BD. The expected literal is split before "b"
  // because a hex escape would otherwise swallow that letter as another digit.
  const Case cases[] = {
      {"exit 0", "printf 'answer'", "answer", false},
      {"only the error stream, exit 0", "echo oops >&2", "", false},
      {"exit 1 with an answer", "printf 'answer'; exit 1", kFailed, true},
      {"killed by SIGKILL", "kill -KILL $$", kFailed, true},
      {"killed by SIGTERM", "kill -TERM $$", kFailed, true},
      {"invalid UTF-8 is repaired", "printf 'a\\377b\\342\\202'", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fails) {
      EXPECT_EQ(errorOf([&] { run(c.body); }), c.result);
    } else {
      EXPECT_EQ(run(c.body), c.result);
    }
  }
}

TEST_F(ProcessRunnerTest, InputArrivesWholeInPieces) {
  std::string input;
  // The size ends this loop, not i. The text is larger than a default Linux pipe holds, and cat
  // writes while it reads, so the runner must feed input and drain output in turn or both sides
  // would block.
  for (int i = 0; input.size() < 200'000; ++i) input += "line " + std::to_string(i) + " é\n";
  EXPECT_EQ(run("exec cat", input), input);
}

TEST_F(ProcessRunnerTest, ToolClosingItsInputEarlyEndsFeedingWithoutError) {
  const std::string input(500'000, 'i');
  // The shell closes its standard input while most of the 500,000 bytes are still unsent, so
  // feeding meets a broken pipe; the output must be returned all the same.
  EXPECT_EQ(run("exec 0<&-\necho done", input), "done\n");
}

TEST_F(ProcessRunnerTest, ArgumentsAreGivenUnchanged) {
  // The brackets make an empty argument visible as [], and the quoted "$@" keeps "two words" in
  // one piece.
  const auto tool = folder.script("tool", "for a in \"$@\"; do printf '[%s]' \"$a\"; done");
  EXPECT_EQ(SorvoProcess::run(tool, {"-p", "", "two words", "{\"a\":{}}"}, "", 10, 1000),
            "[-p][][two words][{\"a\":{}}]");
}

TEST_F(ProcessRunnerTest, ChildGetsItsEnvironmentAndPrivateFolder) {
  ::setenv("CLAUDECODE", "1", 1);
  ::setenv("CLAUDE_CODE_SAFE_MODE", "0", 1);
  const std::string oldPath = std::getenv("PATH");
  // ${CLAUDECODE-unset} prints "unset" only when the variable is absent; one that is present but
  // empty would give an empty line.
  const auto tool = folder.script("tool",
                                  "echo \"$PATH\"\necho \"${CLAUDECODE-unset}\"\necho \"$CLAUDE_CODE_SAFE_MODE\"\n"
                                  "echo \"$CLAUDE_CODE_DISABLE_BACKGROUND_TASKS\"\npwd\nstat -c %a .",
                                  "bin");
  const auto output = SorvoProcess::run(tool, {}, "", 10, 10'000);
  ::unsetenv("CLAUDECODE");
  ::unsetenv("CLAUDE_CODE_SAFE_MODE");

  std::vector<std::string> lines;
  std::istringstream stream(output);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  // The indexing below needs all six lines. Both variables are already cleared here, so the early
  // return of a failed assertion does not leave them set for later tests.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], (folder.root() / "bin").string() + ":/usr/local/bin:/usr/bin:/bin:" + oldPath);
  EXPECT_EQ(lines[1], "unset");
  // The parent had set this one to 0, so a 1 shows that the runner's value replaces an inherited
  // one.
  EXPECT_EQ(lines[2], "1");
  EXPECT_EQ(lines[3], "1");
  EXPECT_EQ(lines[4].rfind((folder.root() / "tmp" / "tarvik-sorvo-ai-").string(), 0), 0u) << lines[4];
  EXPECT_EQ(lines[4].size(), (folder.root() / "tmp" / "tarvik-sorvo-ai-").string().size() + 36);
  EXPECT_EQ(lines[5], "700");
  EXPECT_TRUE(folder.leftovers().empty());
}

TEST_F(ProcessRunnerTest, ChildHoldsOnlyTheStandardDescriptors) {
  // A descriptor this process leaves inheritable must still not reach the tool.
  const int stray = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(stray, 3);
  const auto pidFile = folder.root() / "pid";
  std::stop_source stop;
  // run() blocks until the tool ends, so it needs its own thread. The future is declared after the
  // stop source and the path it refers to, so on an early return its destructor waits for the run
  // before those are destroyed.
  auto result = std::async(std::launch::async, [&] {
    return errorOf([&] {
      SorvoProcess::run("/bin/sh", {"-c", "echo $$ > " + pidFile.string() + "; exec sleep 30"}, "", 30, 1000,
                        stop.get_token());
    });
  });
  ASSERT_TRUE(waitForFile(pidFile));
  const std::string pid = [&] {
    std::string text = folder.read("pid");
    return text.substr(0, text.find('\n'));
  }();
  // Wait for the exec so we look at the tool itself, not the shell before it.
  std::string cmdline;
  // exec keeps the pid, so the number the shell wrote is now sleep's. Arguments in cmdline are
  // separated by zero bytes, so reading up to the first one yields the program name.
  for (int i = 0; i < 500 && cmdline.rfind("sleep", 0) != 0; ++i) {
    std::ifstream in("/proc/" + pid + "/cmdline");
    std::getline(in, cmdline, '\0');
    std::this_thread::sleep_for(10ms);
  }
  std::set<std::string> fds;
  // The listing must be taken before the stop request, while the process still exists.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + pid + "/fd"))
    fds.insert(entry.path().filename());
  stop.request_stop();
  EXPECT_EQ(result.get(), "cancelled");
  ::close(stray);
  EXPECT_EQ(fds, (std::set<std::string>{"0", "1", "2"}));
}

TEST_F(ProcessRunnerTest, DeadlineEndsTheRunEvenWhenTheToolIgnoresTermination) {
  struct Case {
    const char* name;
    const char* body;
    std::size_t input;
    double timeout;
    bool ignoresTerm;
  };
  // A million bytes cannot fit in the pipe, so the first case reaches its deadline with input
  // still pending. In the second, sleep inherits the ignored SIGTERM from the shell, so only
  // SIGKILL ends it: 1.0 s plus 0.5 s gives the 1500 ms lower bound below.
  const Case cases[] = {
      {"never reads a large input", "exec sleep 30", 1'000'000, 0.05, false},
      // The longer timeout lets the shell set its trap before SIGTERM comes.
      {"ignores SIGTERM", "trap '' TERM\nsleep 30", 0, 1.0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto started = Clock::now();
    EXPECT_EQ(errorOf([&] { run(c.body, std::string(c.input, 'i'), c.timeout); }), kTimedOut);
    const auto took = Clock::now() - started;
    // SIGKILL follows half a second after SIGTERM; nothing waits for the 30 s.
    if (c.ignoresTerm) {
      EXPECT_GE(took, 1500ms);
    }
    EXPECT_LT(took, 10s);
  }
  EXPECT_TRUE(folder.leftovers().empty());
}

TEST_F(ProcessRunnerTest, GrandchildrenInTheGroupEndWithTheRun) {
  // The tool leaves a background process behind and exits successfully.
  const auto pidFile = folder.root() / "grandchild";
  // The background sleep sends its streams to /dev/null, so it does not hold the tool's pipes
  // open.
  EXPECT_EQ(run("sleep 30 >/dev/null 2>&1 &\necho $! > " + pidFile.string() + "\necho ok"), "ok\n");
  const pid_t grandchild = std::stoi(folder.read("grandchild"));
  EXPECT_TRUE(processDead(grandchild));
}

TEST_F(ProcessRunnerTest, CancellationEndsTheRunQuicklyAndRemovesTheFolder) {
  const auto marker = folder.root() / "started";
  std::stop_source stop;
  auto result = std::async(std::launch::async, [&] {
    return errorOf([&] {
      SorvoProcess::run(folder.script("tool", "pwd > " + marker.string() + "\nexec sleep 30"), {}, "", 30, 1000,
                        stop.get_token());
    });
  });
  ASSERT_TRUE(waitForFile(marker));
  const std::string workFolder = folder.read("started").substr(0, folder.read("started").find('\n'));
  // Seeing the folder while the tool runs gives meaning to the later check that it is gone.
  EXPECT_TRUE(std::filesystem::is_directory(workFolder));
  const auto cancelled = Clock::now();
  stop.request_stop();
  EXPECT_EQ(result.get(), "cancelled");
  // Well before the timeout: the flag is polled every round and the tool dies on SIGTERM.
  EXPECT_LT(Clock::now() - cancelled, 5s);
  EXPECT_FALSE(std::filesystem::exists(workFolder));
  EXPECT_TRUE(folder.leftovers().empty());
}

TEST_F(ProcessRunnerTest, AlreadyCancelledCreatesNothing) {
  std::stop_source stop;
  stop.request_stop();
  const auto marker = folder.root() / "ran";
  EXPECT_EQ(errorOf([&] {
              SorvoProcess::run(folder.script("tool", "touch " + marker.string()), {}, "", 10, 1000,
                                stop.get_token());
            }),
            "cancelled");
  // The same rule through the other entry point: a control cancelled before execute() is called.
  ProcessControl control;
  control.cancel();
  EXPECT_EQ(errorOf([&] { SorvoProcess::execute(control, "/bin/true", {}, "", 10, 1000); }), "cancelled");
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_TRUE(folder.leftovers().empty());
}

TEST_F(ProcessRunnerTest, UnstartableExecutableFailsAndLeavesNothingOpen) {
  const auto plain = folder.root() / "plain";
  std::ofstream(plain) << "#!/bin/sh\necho hi\n";  // not executable
  // Three ways to fail at the start: no such file, a file without execute permission, and a
  // folder.
  const std::string cases[] = {(folder.root() / "missing").string(), plain.string(), folder.root().string()};
  const auto before = openDescriptors();
  for (const auto& path : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(errorOf([&] { SorvoProcess::run(path, {}, "input", 10, 1000); }), kSpawnFailed);
  }
  EXPECT_EQ(openDescriptors(), before);
  EXPECT_TRUE(folder.leftovers().empty());
}

TEST_F(ProcessRunnerTest, NoDescriptorLeaksOnAnyEnding) {
  // One baseline covers four endings in a row: success, a non-zero exit, too much output and a
  // timeout with input still unsent.
  const auto before = openDescriptors();
  EXPECT_EQ(run("exec cat", "hello"), "hello");
  EXPECT_EQ(errorOf([&] { run("exit 3"); }), kFailed);
  EXPECT_EQ(errorOf([&] { run("printf 123456789", "", 10, 4); }), kTooLarge);
  EXPECT_EQ(errorOf([&] { run("exec sleep 30", std::string(200'000, 'i'), 0.05); }), kTimedOut);
  EXPECT_EQ(openDescriptors(), before);
  EXPECT_TRUE(folder.leftovers().empty());
}

TEST_F(ProcessRunnerTest, RelativeExecutablePathIsResolvedBeforeTheFolderChange) {
  const auto tool = folder.script("tool", "echo relative");
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(folder.root());
  std::string output;
  // The current folder belongs to the whole process, so it must be restored; EXPECT_NO_THROW
  // catches an exception that would otherwise skip the next line.
  EXPECT_NO_THROW(output = SorvoProcess::run("./tool", {}, "", 10, 1000));
  std::filesystem::current_path(old);
  EXPECT_EQ(output, "relative\n");
}

TEST_F(ProcessRunnerTest, PathThroughALinkAndDotDotRunsTheFileTheSystemResolves) {
  // "link/.." is the parent of the link's target, not the folder holding the
  // link: a textual clean-up of the path would start another program.
  folder.script("tool", "echo resolved", "real");
  folder.script("tool", "echo textual");
  std::filesystem::create_directories(folder.root() / "real" / "inner");
  std::filesystem::create_directory_symlink(folder.root() / "real" / "inner", folder.root() / "link");
  // The system follows link to real/inner, then ".." to real, and finds the script printing
  // "resolved". Dropping "link/.." as text would leave the tool in the root, which prints
  // "textual".
  const auto tricky = (folder.root() / "link" / ".." / "tool").string();
  EXPECT_EQ(SorvoProcess::run(tricky, {}, "", 10, 1000), "resolved\n");

  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(folder.root());
  std::string output;
  // The same path given relative, so making it absolute must also leave "link/.." in place.
  EXPECT_NO_THROW(output = SorvoProcess::run("link/../tool", {}, "", 10, 1000));
  std::filesystem::current_path(old);
  EXPECT_EQ(output, "resolved\n");
}

}  // namespace

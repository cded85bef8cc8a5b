#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

extern char** environ;

namespace {

// Reads one line from `fd`, waiting at most `ms` for it to arrive.
std::string readLine(int fd, int ms) {
  std::string line;
  char c;
  while (true) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return line + "<time-out>";
    const ssize_t n = ::read(fd, &c, 1);
    if (n <= 0 || c == '\n') return line;
    line.push_back(c);
  }
}

}  // namespace

// The new program starts only once the old process has ended: the probe
// holds a lock for its whole life, like the single-instance lock, and the
// new program reports whether it could take it.
TEST(Relaunch, TheNewProgramStartsOnlyAfterTheOldProcessEnded) {
  char pattern[] = "/tmp/sorvo-relaunch-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path folder = pattern;
  const fs::path lock = folder / "instance.lock";
  const fs::path report = folder / "report";
  ASSERT_EQ(::mkfifo(report.c_str(), 0600), 0);
  const fs::path program = folder / "new-version";
  std::ofstream(program) << "#!/bin/sh\n"
                         << "if flock -n '" << lock.string() << "' true; then r=after; else r=overlap; fi\n"
                         << "echo \"$r $1\" > '" << report.string() << "'\n";
  fs::permissions(program, fs::perms::owner_all);

  const int reader = ::open(report.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  int input[2];
  int output[2];
  ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  const std::string probe = SORVO_RELAUNCH_PROBE;
  std::string lockArg = lock.string();
  std::string programArg = program.string();
  char* argv[] = {const_cast<char*>(probe.c_str()), lockArg.data(), programArg.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, probe.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  ::close(output[1]);

  EXPECT_EQ(readLine(output[0], 20000), "armed");
  // Had the new program started already, it would have found the lock
  // taken and reported an overlap by now or at the latest below.
  ::close(input[1]);  // the old process ends
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(readLine(reader, 20000), "after --relaunched");
  ::close(reader);
  ::close(output[0]);
  fs::remove_all(folder);
}

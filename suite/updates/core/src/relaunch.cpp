#include "tarvik_updater/relaunch.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace Relaunch {

bool afterExit(const std::string& program, const std::vector<std::string>& arguments) {
  // Everything the helper needs is made before forking: between fork and
  // exec only async-signal-safe calls are allowed.
  std::vector<std::string> words;
  words.push_back(program);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int ends[2];
  // Close-on-exec: programs this process starts later must not hold the
  // write end, or the helper would wait for them too.
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    return false;
  }
  if (child == 0) {
    const pid_t helper = ::fork();
    if (helper != 0) ::_exit(helper < 0 ? 1 : 0);
    ::setsid();
    ::close(ends[1]);
    if (ends[0] != 3) {
      ::dup2(ends[0], 3);
      ::close(ends[0]);
    }
    ::syscall(SYS_close_range, 4U, ~0U, 0U);
    char byte;
    while (true) {
      const ssize_t n = ::read(3, &byte, 1);
      if (n == 0) break;
      if (n < 0 && errno != EINTR) break;
    }
    ::close(3);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(ends[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ::close(ends[1]);
    return false;
  }
  // The write end stays open for the rest of the process on purpose: its
  // closing, when the process ends, is the helper's signal.
  return true;
}

}  // namespace Relaunch

#include "sorvo/process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sorvo/error.h"
#include "sorvo/uuid.h"
#include "utf8_repair.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kRound = 15ms;
constexpr auto kKillGrace = 500ms;

constexpr const char* kPipesFailed = "Could not create provider pipes.";
constexpr const char* kSpawnFailed = "Could not start the selected CLI. Check its executable path.";
constexpr const char* kTimedOut = "The provider took too long. Try a smaller request or a faster model.";
constexpr const char* kTooLarge = "The provider response exceeded the size limit.";
constexpr const char* kFailed =
    "The CLI could not complete the request. Check that it is installed and signed in, then try again.";

// An owned descriptor, closed on every exit.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }
  int get() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// The private working folder; removed with everything in it on every exit.
class WorkFolder {
 public:
  WorkFolder() {
    // temp_directory_path honours TMPDIR; its failure is a filesystem_error.
    const auto base = std::filesystem::temp_directory_path();
    path_ = (base / ("tarvik-sorvo-ai-" + SorvoUUID::random().text())).string();
    // mkdir fails if the name exists, so a planted folder or link is never used.
    if (::mkdir(path_.c_str(), 0700) != 0) {
      const int error = errno;
      throw std::system_error(error, std::generic_category(), path_);
    }
    created_ = true;
    ::chmod(path_.c_str(), 0700);  // in case the umask took owner bits away
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  ~WorkFolder() {
    if (!created_) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);  // never follows links
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool created_ = false;
};

// Moves a pipe end above the standard descriptors, so that when this process
// runs with 0–2 closed the child's dup2 steps cannot overwrite each other.
bool keepAboveStandard(int& fd) {
  if (fd > 2) return true;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  fd = moved;
  return moved >= 0;
}

struct Pipe {
  Descriptor read, write;
};

bool makePipe(Pipe& p) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  const bool ok0 = keepAboveStandard(ends[0]);
  const bool ok1 = keepAboveStandard(ends[1]);
  p.read.reset(ends[0]);
  p.write.reset(ends[1]);
  return ok0 && ok1;
}

bool setNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Environment of the child: ours, with PATH led by the tool's own folder and
// the usual system folders, the two Claude settings forced on and CLAUDECODE
// removed. Entries are "KEY=value".
std::vector<std::string> childEnvironment(const std::string& executableFolder) {
  std::vector<std::string> env;
  const char* oldPath = ::getenv("PATH");
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const auto key = text.substr(0, text.find('='));
    if (key == "PATH" || key == "CLAUDE_CODE_SAFE_MODE" || key == "CLAUDE_CODE_DISABLE_BACKGROUND_TASKS" ||
        key == "CLAUDECODE")
      continue;
    env.emplace_back(text);
  }
  env.push_back("PATH=" + executableFolder + ":/usr/local/bin:/usr/bin:/bin:" + (oldPath ? oldPath : ""));
  env.emplace_back("CLAUDE_CODE_SAFE_MODE=1");
  env.emplace_back("CLAUDE_CODE_DISABLE_BACKGROUND_TASKS=1");
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// The spawned child and its process group. Whatever way the run ends, the
// whole group is killed and the child reaped before this goes away.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ <= 0) return;
    killGroup(SIGKILL);
    reap();
  }
  void start(pid_t pid) { pid_ = pid; }
  void killGroup(int signal) const { ::kill(-pid_, signal); }
  // Exited (or died) but not yet reaped: the group id stays reserved until
  // reap(), so signals to the group can never reach a stranger.
  bool exited() const {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid_;
  }
  int reap() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = 0;
    return status;
  }

 private:
  pid_t pid_ = 0;
};

// Keeps SIGPIPE blocked on this thread for the run, so a child that stops
// reading gives EPIPE instead of ending the application (Linux has no
// per-descriptor switch for it). A SIGPIPE raised by our own write is taken
// off the pending set before the old mask comes back.
class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    ::pthread_sigmask(SIG_BLOCK, &pipeOnly, &old_);
  }
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;
  ~SigpipeGuard() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  void consumeOwn() {
    if (wasPending_) return;
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    const timespec zero{0, 0};
    while (::sigtimedwait(&pipeOnly, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }

 private:
  sigset_t old_;
  bool wasPending_ = false;
};

enum class Pending { none, cancelled, timedOut, tooLarge };

// Output and error bytes of the child. Only standard output is kept, and
// only while both streams together stay within the limit, so memory never
// grows past the limit whatever the child writes.
class Collector {
 public:
  // The limit is kept below SIZE_MAX so that limit + 1 can mark "over".
  explicit Collector(std::size_t limit)
      : limit_(std::min(limit, std::numeric_limits<std::size_t>::max() - 1)), buffer_(SorvoProcess::bufferSize) {}

  bool overLimit() const { return total_ > limit_; }
  std::string& output() { return output_; }

  // Reads one stream: until it has nothing more, or one buffer when
  // `oneBuffer`, or until the limit is passed. A stream at its end is closed.
  void read(Descriptor& fd, bool keep, bool oneBuffer) {
    while (fd.open()) {
      const ssize_t n = ::read(fd.get(), buffer_.data(), buffer_.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n <= 0) {
        fd.reset();
        return;
      }
      const auto count = static_cast<std::size_t>(n);
      total_ = count > limit_ - std::min(total_, limit_) ? limit_ + 1 : total_ + count;
      if (!overLimit() && keep) output_.append(buffer_.data(), count);
      if (oneBuffer || overLimit()) return;
    }
  }

 private:
  std::size_t limit_;
  std::size_t total_ = 0;  // saturates at limit + 1
  std::string output_;
  std::vector<char> buffer_;
};

}  // namespace

namespace SorvoProcess {

std::string run(const std::string& executable, const std::vector<std::string>& arguments,
                std::string_view input, double timeout, std::size_t outputLimit, std::stop_token stop) {
  sorvo_check_cancel(stop);  // checkpoint: before anything is created
  ProcessControl control;
  std::stop_callback onStop(stop, [&control] { control.cancel(); });
  return execute(control, executable, arguments, input, timeout, outputLimit);
}

std::string execute(ProcessControl& control, const std::string& executable,
                    const std::vector<std::string>& arguments, std::string_view input, double timeout,
                    std::size_t outputLimit) {
  if (control.cancelled()) throw SorvoCancelled();

  // The child starts in the working folder, so a relative path must be
  // resolved against ours first. Only our folder is put in front: cleaning
  // up ".." by text would skip a link the system follows and start another
  // file than the one the caller checked.
  std::error_code pathError;
  auto absolute = std::filesystem::absolute(executable, pathError);
  const std::string program = pathError ? executable : absolute.string();

  WorkFolder folder;

  Pipe in, out, err;
  if (!makePipe(in) || !makePipe(out) || !makePipe(err)) throw SorvoError(kPipesFailed);

  std::vector<std::string> argText;
  argText.reserve(arguments.size() + 1);
  argText.push_back(program);
  argText.insert(argText.end(), arguments.begin(), arguments.end());
  auto argv = pointers(argText);
  auto envText = childEnvironment(std::filesystem::path(program).parent_path().string());
  auto envp = pointers(envText);

  // Every pipe end is close-on-exec and everything from 3 up is closed in the
  // child, so it holds only 0–2; signal dispositions and the mask start clean.
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  int setup = posix_spawn_file_actions_adddup2(&actions, in.read.get(), 0);
  setup |= posix_spawn_file_actions_adddup2(&actions, out.write.get(), 1);
  setup |= posix_spawn_file_actions_adddup2(&actions, err.write.get(), 2);
  setup |= posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  setup |= posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
  setup |= posix_spawnattr_setflags(&attributes,
                                    POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  setup |= posix_spawnattr_setpgroup(&attributes, 0);
  setup |= posix_spawnattr_setsigdefault(&attributes, &all);
  setup |= posix_spawnattr_setsigmask(&attributes, &none);

  SigpipeGuard sigpipe;
  Child child;
  pid_t pid = 0;
  const int spawned =
      setup != 0 ? setup : ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) throw SorvoError(kSpawnFailed);
  child.start(pid);

  in.read.reset();
  out.write.reset();
  err.write.reset();
  setNonBlocking(in.write.get());
  setNonBlocking(out.read.get());
  setNonBlocking(err.read.get());

  const auto start = Clock::now();
  const double seconds = timeout > 0 ? std::min(timeout, 1e9) : 0.0;
  const auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  Pending pending = Pending::none;
  Clock::time_point killAt{};
  std::size_t written = 0;
  Collector collected(outputLimit);

  const auto fail = [&](Pending why) {
    pending = why;
    child.killGroup(SIGTERM);
    killAt = Clock::now() + kKillGrace;
  };

  for (;;) {
    const auto now = Clock::now();
    if (pending == Pending::none) {
      if (control.cancelled())
        fail(Pending::cancelled);
      else if (now >= deadline)
        fail(Pending::timedOut);
    }
    if (pending != Pending::none && now >= killAt) child.killGroup(SIGKILL);

    if (in.write.open()) {
      while (written < input.size()) {
        const std::size_t piece = std::min(bufferSize, input.size() - written);
        const ssize_t n = ::write(in.write.get(), input.data() + written, piece);
        if (n > 0) {
          written += static_cast<std::size_t>(n);
          break;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n < 0 && errno == EPIPE) sigpipe.consumeOwn();
        written = input.size();  // the child stopped reading: feeding ends
      }
      if (written >= input.size()) in.write.reset();  // the child sees end of file
    }

    const bool oneBuffer = pending != Pending::none;
    collected.read(out.read, true, oneBuffer);
    if (collected.overLimit() && pending == Pending::none) fail(Pending::tooLarge);
    collected.read(err.read, false, oneBuffer);
    if (collected.overLimit() && pending == Pending::none) fail(Pending::tooLarge);

    if (child.exited()) break;

    // Sleep one round, waking early when a stream has data or room.
    pollfd fds[3];
    nfds_t count = 0;
    if (in.write.open()) fds[count++] = {in.write.get(), POLLOUT, 0};
    if (out.read.open()) fds[count++] = {out.read.get(), POLLIN, 0};
    if (err.read.open()) fds[count++] = {err.read.get(), POLLIN, 0};
    ::poll(fds, count, static_cast<int>(kRound.count()));
  }

  // No descendant of the tool outlives the run.
  child.killGroup(SIGTERM);
  child.killGroup(SIGKILL);
  in.write.reset();
  // The final drain is bounded by the limit too: the last bytes a tool writes
  // while it exits count like any other.
  collected.read(out.read, true, false);
  collected.read(err.read, false, false);
  if (collected.overLimit() && pending == Pending::none) pending = Pending::tooLarge;
  const int status = child.reap();
  out.read.reset();
  err.read.reset();

  switch (pending) {
    case Pending::cancelled:
      throw SorvoCancelled();
    case Pending::timedOut:
      throw SorvoError(kTimedOut);
    case Pending::tooLarge:
      throw SorvoError(kTooLarge);
    case Pending::none:
      break;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return sorvo_utf8_repaired(collected.output());
  throw SorvoError(kFailed);
}

}  // namespace SorvoProcess

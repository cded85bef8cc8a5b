/*
 * Starts a PulseAudio child process in a temporary folder, steers it with pactl and ends it again.
 * The constructor prepares the folders and the cookie path, then start() launches the server,
 * reads its log until start-up is reported and picks the default source. The server and pactl get
 * the same environment(), and both use the socket named native in the folder root. restart() runs
 * stop() and start() over the same folder, so address() does not change.
 */
#include "support/private_pulse_server.h"

#include <signal.h>

#include <QDeadlineTimer>
#include <QDir>

namespace {

constexpr int kStartMs = 10000;
constexpr int kToolMs = 10000;

}  // namespace

PrivatePulseServer::PrivatePulseServer() {
  // Without a temp folder nothing is launched and running() stays false.
  if (!dir_.isValid()) return;
  const QDir root(dir_.path());
  for (const char* name : {"runtime", "state", "home"}) root.mkpath(QString::fromLatin1(name));
  QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // libpulse in this process reads its cookie from here instead of the
  // user's home (the server lets anonymous clients in anyway).
  qputenv("PULSE_COOKIE", root.filePath(QStringLiteral("cookie")).toUtf8());
  start();
}

bool PrivatePulseServer::restart() {
  stop();
  return start();
}

bool PrivatePulseServer::start() {
  const QDir root(dir_.path());
  ready_ = false;
  // The wait below searches the whole log, so the start-up line of an earlier run would end it at
  // once if it stayed here.
  log_.clear();
  server_.setProcessEnvironment(environment());
  server_.setProgram(QStringLiteral("pulseaudio"));
  server_.setArguments({
      QStringLiteral("-n"),
      QStringLiteral("--daemonize=no"),
      QStringLiteral("--exit-idle-time=-1"),
      QStringLiteral("--use-pid-file=no"),
      QStringLiteral("--system=no"),
      QStringLiteral("--high-priority=no"),
      QStringLiteral("--realtime=no"),
      QStringLiteral("--log-target=stderr"),
      QStringLiteral("--log-level=info"),
      QStringLiteral("-L"),
      QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(root.filePath(QStringLiteral("native"))),
      QStringLiteral("-L"),
      QStringLiteral("module-null-source source_name=tarvik_test_mic description='Tarvik Test Mic'"),
      QStringLiteral("-L"),
      QStringLiteral("module-null-source source_name=tarvik_other_mic description='Tarvik Other Mic'"),
  });
  server_.setProcessChannelMode(QProcess::MergedChannels);
  server_.start();
  if (!server_.waitForStarted(kStartMs)) return false;
  // The server announces the end of its start-up on its log; wait for that
  // line, woken by each piece of output, for a bounded time.
  const QDeadlineTimer deadline(kStartMs);
  while (!log_.contains(QLatin1String("Daemon startup complete.")) && !deadline.hasExpired()) {
    // The remaining time shrinks with each round, so a chatty server cannot stretch the wait past
    // 10 seconds; a false result means silence until then or an ended process.
    if (!server_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) break;
    log_ += QString::fromUtf8(server_.readAll());
  }
  if (!log_.contains(QLatin1String("Daemon startup complete."))) return false;
  // pactl has to connect for this to succeed, so it also proves that the socket answers.
  ready_ = pactl({QStringLiteral("set-default-source"), QStringLiteral("tarvik_test_mic")});
  return ready_;
}

PrivatePulseServer::~PrivatePulseServer() {
  // A process held by SIGSTOP does not act on the terminate signal until it continues; without
  // this, stop() would wait its full 10 seconds and then have to kill.
  resume();
  stop();
}

QString PrivatePulseServer::address() const {
  return QStringLiteral("unix:") + QDir(dir_.path()).filePath(QStringLiteral("native"));
}

QProcessEnvironment PrivatePulseServer::environment() const {
  // Only what the server and pactl need: nothing of the user's session, so
  // no session bus is reached or started and no default server is used.
  const QDir root(dir_.path());
  QProcessEnvironment env;
  env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH", QStringLiteral("/usr/bin:/bin")));
  env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("home/.config")));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
  env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), root.filePath(QStringLiteral("runtime")));
  env.insert(QStringLiteral("PULSE_STATE_PATH"), root.filePath(QStringLiteral("state")));
  env.insert(QStringLiteral("PULSE_COOKIE"), root.filePath(QStringLiteral("cookie")));
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
  return env;
}

bool PrivatePulseServer::pactl(const QStringList& arguments, QString* output) {
  // Takes in what the server logged meanwhile, so its pipe never fills.
  if (server_.state() == QProcess::Running && server_.waitForReadyRead(0)) log_ += QString::fromUtf8(server_.readAll());
  QProcess tool;
  tool.setProcessEnvironment(environment());
  tool.setProcessChannelMode(QProcess::MergedChannels);
  tool.start(QStringLiteral("pactl"), QStringList{QStringLiteral("--server=") + address()} + arguments);
  // Also false when pactl could not be started, in which case the kill has nothing to do. The
  // caller's output is left untouched on this path.
  if (!tool.waitForFinished(kToolMs)) {
    tool.kill();
    tool.waitForFinished(kToolMs);
    return false;
  }
  // Filled before the exit code is checked, so a failing pactl still hands over its error text,
  // merged in from stderr.
  if (output) *output = QString::fromUtf8(tool.readAll());
  return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

void PrivatePulseServer::stop() {
  if (server_.state() == QProcess::NotRunning) return;
  server_.terminate();
  if (!server_.waitForFinished(kStartMs)) {
    server_.kill();
    server_.waitForFinished(kStartMs);
  }
}

void PrivatePulseServer::pause() {
  // The state check matters: processId() is 0 when nothing runs, and kill() with pid 0 signals the
  // caller's whole process group, the test included.
  if (server_.state() == QProcess::Running) ::kill(static_cast<pid_t>(server_.processId()), SIGSTOP);
}

void PrivatePulseServer::resume() {
  if (server_.state() == QProcess::Running) ::kill(static_cast<pid_t>(server_.processId()), SIGCONT);
}

#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real PulseAudio server for one test: a child process with its own
// runtime, state and home folders in a fresh temp folder, a private socket
// there, no default script (so it loads only what it is told), no exit on
// idle, and two null sources: "tarvik_test_mic" (the default, "Tarvik Test
// Mic") and "tarvik_other_mic" ("Tarvik Other Mic"). Works as root.
class PrivatePulseServer {
 public:
  PrivatePulseServer();
  ~PrivatePulseServer();
  PrivatePulseServer(const PrivatePulseServer&) = delete;
  PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

  // True once the server said its start-up was complete and took the
  // default source; `log()` holds what it said otherwise.
  bool running() const { return ready_; }
  const QString& log() const { return log_; }
  // The address libpulse and pactl take ("unix:/…/native").
  QString address() const;

  // Runs pactl against this server (bounded); true when it exited with 0.
  bool pactl(const QStringList& arguments, QString* output = nullptr);

  // Ends the server and awaits it.
  void stop();
  // Starts it again on the same socket, as a restarted session does.
  bool restart();
  // Stops and resumes the server process, so it holds its socket but
  // answers nothing.
  void pause();
  void resume();

 private:
  bool start();
  QProcessEnvironment environment() const;

  QTemporaryDir dir_;
  QProcess server_;
  QString log_;
  bool ready_ = false;
};

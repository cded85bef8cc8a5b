// A small program that uses the telemetry library the way the application
// does, so tests can end it cleanly, with SIGTERM or with SIGKILL.
//
//   telemetry_child session <settings file> <app id> <mode>
//     start the session record (usage on) and print "unclean=0|1", then
//     mode "finish": finish and exit 0;
//     mode "wait":   print "ready" and wait for SIGTERM, SIGINT or SIGHUP,
//                    which ends the process in order (finish, exit 0).
//   telemetry_child dump <settings file> <key>...
//     print one line per key: "<key>=<type>:<value>" or "<key>=absent".
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tarvik/defaults.h"
#include "tarvik/telemetry_session.h"

namespace {

int runSession(const char* file, const char* app, const std::string& mode) {
  // Termination signals are taken by sigwait below, never by a default
  // action that would skip finishing the record.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  TarvikDefaults defaults(file);
  TelemetrySession session(defaults, app);
  std::printf("unclean=%d\n", session.start(true) ? 1 : 0);
  if (mode == "wait") {
    std::printf("ready\n");
    std::fflush(stdout);
    int received = 0;
    sigwait(&signals, &received);
  }
  session.finish();
  std::fflush(stdout);
  return 0;
}

int runDump(const char* file, int count, char** keys) {
  TarvikDefaults defaults(file);
  for (int i = 0; i < count; ++i) {
    const auto value = defaults.value(keys[i]);
    std::printf("%s=", keys[i]);
    if (!value) {
      std::printf("absent\n");
    } else if (const auto* b = std::get_if<bool>(&*value)) {
      std::printf("bool:%s\n", *b ? "true" : "false");
    } else if (const auto* n = std::get_if<std::int64_t>(&*value)) {
      std::printf("integer:%lld\n", static_cast<long long>(*n));
    } else if (const auto* d = std::get_if<double>(&*value)) {
      std::printf("double:%.17g\n", *d);
    } else if (const auto* s = std::get_if<std::string>(&*value)) {
      std::printf("string:%s\n", s->c_str());
    } else {
      std::printf("other:%s\n", std::get<TarvikDefaults::Other>(*value).json.c_str());
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "session") == 0) return runSession(argv[2], argv[3], argv[4]);
  if (argc >= 3 && std::strcmp(argv[1], "dump") == 0) return runDump(argv[2], argc - 3, argv + 3);
  std::fprintf(stderr, "usage: telemetry_child session FILE APP finish|wait | dump FILE KEY...\n");
  return 2;
}

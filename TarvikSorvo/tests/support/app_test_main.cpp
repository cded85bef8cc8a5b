// The test program's entry: one QApplication under the offscreen platform
// for every test, with the XDG folders in a temp folder so that nothing a
// test starts touches the user's settings, data or runtime files.
#include <QApplication>

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  char pattern[] = "/tmp/sorvo-app-tests-XXXXXX";
  if (!qEnvironmentVariableIsSet("SORVO_TEST_HOME")) {
    const char* home = mkdtemp(pattern);
    if (!home) return 2;
    qputenv("SORVO_TEST_HOME", home);
  }
  const std::string home = qgetenv("SORVO_TEST_HOME").toStdString();
  for (const char* name : {"config", "data", "cache", "runtime"}) ::mkdir((home + "/" + name).c_str(), 0700);
  qputenv("XDG_CONFIG_HOME", (home + "/config").c_str());
  qputenv("XDG_DATA_HOME", (home + "/data").c_str());
  qputenv("XDG_CACHE_HOME", (home + "/cache").c_str());
  qputenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str());
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}

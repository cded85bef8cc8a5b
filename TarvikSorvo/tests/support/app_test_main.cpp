// The test program's entry: one QApplication under the offscreen platform
// for every test, with the XDG folders in a temp folder so that nothing a
// test starts touches the user's settings, data or runtime files.
#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "support/app_child.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  constexpr const char* kChild = "--sorvo-app-child=";
  if (argc > 1 && std::strncmp(argv[1], kChild, std::strlen(kChild)) == 0) {
    return appChildMain(argv[1] + std::strlen(kChild), argc, argv);
  }
  char pattern[] = "/tmp/sorvo-app-tests-XXXXXX";
  const bool ownHome = !qEnvironmentVariableIsSet("SORVO_TEST_HOME");
  if (ownHome) {
    const char* made = mkdtemp(pattern);
    if (!made) return 2;
    qputenv("SORVO_TEST_HOME", made);
  }
  const std::string home = qgetenv("SORVO_TEST_HOME").toStdString();
  for (const char* name : {"config", "data", "cache", "runtime"}) ::mkdir((home + "/" + name).c_str(), 0700);
  qputenv("XDG_CONFIG_HOME", (home + "/config").c_str());
  qputenv("XDG_DATA_HOME", (home + "/data").c_str());
  qputenv("XDG_CACHE_HOME", (home + "/cache").c_str());
  qputenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str());
  testing::InitGoogleTest(&argc, argv);
  int result = 0;
  {
    QApplication app(argc, argv);
    result = RUN_ALL_TESTS();
  }
  if (ownHome) QDir(QString::fromStdString(home)).removeRecursively();
  return result;
}

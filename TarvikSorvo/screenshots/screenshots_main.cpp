// sorvo-screenshots: the application itself, started on a fixture, taking
// the registered screenshots of one fixture in one appearance. It is its
// own program so that nothing of this reaches the product binary.
//
//   sorvo-screenshots --out DIR --appearance light|dark --fixture library|read-only [--only WINDOW,...]
//
// Run it through scripts/screenshots, which gives it a private X display
// with a window manager, a private session bus and temporary XDG folders:
// it writes into the XDG data and config homes it is given.

#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "sorvo/file_io.h"
#include "shot_driver.h"
#include "sorvo_app.h"
#include "tarvik/defaults.h"
#include "tarvik_ui/appearance.h"
#include "tarvik_ui/shared_defaults.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: sorvo-screenshots --out DIR --appearance light|dark --fixture library|read-only "
               "[--only WINDOW,...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  SorvoShotRun run;
  QString fixture;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const QString value = QString::fromLocal8Bit(argv[i + 1]);
    if (flag == "--out") {
      run.folder = value;
    } else if (flag == "--appearance") {
      run.appearance = value;
    } else if (flag == "--fixture") {
      fixture = value;
    } else if (flag == "--only") {
      run.only = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
    } else {
      return usage();
    }
  }
  if (argc % 2 == 0 || run.folder.isEmpty() ||
      (run.appearance != QLatin1String("light") && run.appearance != QLatin1String("dark"))) {
    return usage();
  }
  if (fixture == QLatin1String("library")) {
    run.fixture = SorvoShotFixture::library;
  } else if (fixture == QLatin1String("read-only")) {
    run.fixture = SorvoShotFixture::readOnly;
  } else {
    return usage();
  }

  // The appearance is the fixture's stored choice, read at start as a
  // user's would be.
  if (!tarvikSharedDefaults().setString(kAppearanceKey, run.appearance.toStdString())) {
    std::fprintf(stderr, "screenshots: could not store the appearance\n");
    return 1;
  }
  if (run.fixture == SorvoShotFixture::readOnly) {
    // A library file that is not JSON: the model keeps it and starts read-only.
    try {
      const std::filesystem::path folder = sorvoDataFolder();
      SorvoFiles::makeFolders(folder, 0700);
      SorvoFiles::writeAtomically(folder / "library.json", "{ not a library", 0600);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "screenshots: %s\n", e.what());
      return 1;
    }
  }

  SorvoAppOptions options;
  SorvoShotDriver* driver = nullptr;
  options.ready = [&driver, &run](SorvoAppParts& parts) {
    driver = new SorvoShotDriver(parts, run, &parts.model);
    QTimer::singleShot(0, driver, &SorvoShotDriver::start);
  };
  return sorvoRunApplication(argc, argv, std::move(options));
}

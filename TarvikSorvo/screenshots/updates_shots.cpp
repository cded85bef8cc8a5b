// The "Update Settings" window, as this build shows it (no feed: "not
// published") and as a published build shows it, and the update dialog's
// questions.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "sorvo_delegate.h"
#include "sorvo_shot.h"
#include "tarvik_updates/app_updates.h"

namespace {

// A published build installed per user in a temp folder, so the window
// shows its switches enabled. Nothing is fetched: no check is started.
// Made once and kept until the process ends: its windows must not outlive
// the application object in a static's destructor.
AppUpdates& publishedService() {
  // Both objects live on the heap behind static pointers, so leaving the process runs no
  // destructor for the folder or the service.
  static QTemporaryDir* folder = new QTemporaryDir;
  static AppUpdates* service = nullptr;
  // The first call builds the install and later calls return the same service, so the close
  // handler below reaches the window that the open handler showed.
  if (!service) {
    const QString root = folder->path() + QStringLiteral("/install");
    QDir().mkpath(root + QStringLiteral("/versions/2/bin"));
    const QString program = root + QStringLiteral("/versions/2/bin/tarvik-sorvo");
    // Opening for writing creates the file, which stays empty. Only its path and its owner execute
    // bit are set up here; nothing in this function runs it.
    QFile file(program);
    file.open(QIODevice::WriteOnly);
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    file.close();
    // The link target is relative and resolves from the folder holding the link: current leads to
    // versions/2, so current/bin/tarvik-sorvo reaches the file created above.
    QFile::link(QStringLiteral("versions/2"), root + QStringLiteral("/current"));
    // The build's own values are the starting point. Feed, key, install location and cache are
    // then replaced, and the last two point into the temp folder.
    AppUpdatesEnvironment env = AppUpdatesEnvironment::forBuild();
    env.info["SUFeedURL"] = "https://127.0.0.1:9/feed.xml";
    env.info["SUPublicEDKey"] = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
    env.install.userInstallFolder = root;
    env.install.executable = root + QStringLiteral("/current/bin/tarvik-sorvo");
    env.cacheFolder = (folder->path() + QStringLiteral("/cache")).toStdString();
    service = new AppUpdates(env);
    // This is the busy test, which SorvoDelegate answers from its model. No model belongs to this
    // service, so it reports idle every time.
    service->start([] { return false; });
  }
  return *service;
}

// The three dialog shots share one driver, so dismiss() in a close handler acts on the driver that
// opened the dialog. release() gives up ownership, which leaves no destructor to run after the
// application object is gone.
UpdaterUserDriver* dialogDriver() {
  static UpdaterUserDriver* driver = makeStandardUserDriver(QStringLiteral("Tarvik Sorvo")).release();
  return driver;
}

// Version 1.3 with build 46 is one build above the "1.0 (45)" given as the installed version in
// the found shot. The last line of the notes carries a tag so that the picture shows how markup is
// displayed.
AppcastItem sampleItem() {
  AppcastItem item;
  item.versionString = "46";
  item.displayVersionString = "1.3";
  item.notes = "Faster previews of large CSV files.\nSchedules resume after sleep.\n<b>Shown as plain text.</b>";
  return item;
}

// Registrations are namespace-scope objects, constructed during static initialisation. Their
// lambdas must therefore fetch services and windows when called, not when registered.
const SorvoShotRegistration updateSettingsNotPublished({
    .window = QStringLiteral("update-settings"),
    .state = QStringLiteral("not-published"),
    .open =
        [](SorvoShotScene& scene, SorvoShotSettled settled) {
          scene.parts().delegate.updates().showPreferences();
          settled(scene.topLevel(QStringLiteral("updateSettingsWindow")));
        },
    .close = [](SorvoShotScene& scene) {
      // The window is hidden, not destroyed, and the pointer is tested because there may be no
      // window to hide.
      if (QWidget* window = scene.parts().delegate.updates().settingsWindow()) window->hide();
    },
});

const SorvoShotRegistration updateSettingsPublished({
    .window = QStringLiteral("update-settings"),
    .state = QStringLiteral("published"),
    .open =
        [](SorvoShotScene&, SorvoShotSettled settled) {
          AppUpdates& service = publishedService();
          service.showPreferences();
          // The window comes from this service directly, since the delegate in the scene owns a
          // different AppUpdates.
          settled(service.settingsWindow());
        },
    .close = [](SorvoShotScene&) {
      if (QWidget* window = publishedService().settingsWindow()) window->hide();
    },
});

const SorvoShotRegistration updateDialogFound({
    .window = QStringLiteral("update-dialog"),
    .state = QStringLiteral("found"),
    .open =
        [](SorvoShotScene& scene, SorvoShotSettled settled) {
          // The choice is ignored, so a button in this dialog starts no download.
          dialogDriver()->showUpdateFound(sampleItem(), "1.0 (45)", [](UpdaterUserDriver::Choice) {});
          settled(scene.topLevel(QStringLiteral("updateDialog")));
        },
    .close = [](SorvoShotScene&) { dialogDriver()->dismiss(); },
});

const SorvoShotRegistration updateDialogDownloading({
    .window = QStringLiteral("update-dialog"),
    .state = QStringLiteral("downloading"),
    .open =
        [](SorvoShotScene& scene, SorvoShotSettled settled) {
          // 3 << 20 is 3,145,728 and 8 << 20 is 8,388,608, a ratio of 37.5 percent.
          dialogDriver()->showDownloadProgress(3 << 20, 8 << 20, [] {});
          settled(scene.topLevel(QStringLiteral("updateDialog")));
        },
    .close = [](SorvoShotScene&) { dialogDriver()->dismiss(); },
});

const SorvoShotRegistration updateDialogReady({
    .window = QStringLiteral("update-dialog"),
    .state = QStringLiteral("ready"),
    .open =
        [](SorvoShotScene& scene, SorvoShotSettled settled) {
          dialogDriver()->showReadyToInstall(sampleItem(), [](UpdaterUserDriver::Choice) {});
          settled(scene.topLevel(QStringLiteral("updateDialog")));
        },
    .close = [](SorvoShotScene&) { dialogDriver()->dismiss(); },
});

}  // namespace

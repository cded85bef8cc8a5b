/*
 * Builds the whole application as local objects of one function, connects them and runs the event
 * loop. Requests to quit from the tray, the window and the updater meet in the quit controller,
 * while the tray and a second start both raise the window. Construction order matters: locals are
 * destroyed in reverse, so the window and tray go before the model they refer to, and the model
 * goes before the delegate, whose weak pointer then clears.
 */
#include "sorvo_app.h"

#include <QApplication>
#include <QDBusConnection>
#include <QStandardPaths>
#include <QTimer>

#include "app_icon.h"
#include "tarvik_ui/appearance.h"
#include "tarvik_ui/shared_defaults.h"
#include "main_window.h"
#include "quit_controller.h"
#include "single_instance.h"
#include "sorvo_delegate.h"
#include "suite_signals.h"
#include "tray_menu.h"
#include "wake_watcher.h"

std::filesystem::path sorvoDataFolder() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return std::filesystem::path(base.toStdString()) / "TarvikSorvo";
}

int sorvoRunApplication(int& argc, char** argv, SorvoAppOptions options) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tarvik Sorvo"));
  QApplication::setDesktopFileName(QStringLiteral(SORVO_APP_ID));
  QApplication::setWindowIcon(sorvoAppIcon());
  // Closing the window leaves the scheduler running; only a quit ends.
  QApplication::setQuitOnLastWindowClosed(false);

  // The delegate exists before the model because the quit controller needs it. Until setModel() it
  // reports busy and has nothing to shut down.
  SorvoDelegate delegate;
  SorvoQuitController quit(delegate);
  // Before anything slow: a signal during start-up must already be an
  // orderly quit, not the default termination.
  quit.installSignalHandlers();
  quit.setWillTerminate(SorvoSuiteSignals::finish);

  QString runtime = options.runtimeFolder;
  if (runtime.isEmpty()) runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  SorvoSingleInstance instance(runtime, QStringLiteral(SORVO_APP_ID));
  // This must come before the model is built. The model's constructor loads the library and saves
  // it again, which a second process must not do to a file in use.
  if (!instance.claim()) return 0;

  const std::filesystem::path folder = options.dataFolder.empty() ? sorvoDataFolder() : options.dataFolder;
  // The environment is moved out of the options here, so later code must not read
  // options.environment.
  SorvoModel model(folder, std::move(options.environment));
  delegate.setModel(&model);

  SorvoWakeWatcher wake;
  // The queued connection runs tick() from the event loop, not inside the watcher's signal.
  QObject::connect(&wake, &SorvoWakeWatcher::woke, &model, &SorvoModel::tick, Qt::QueuedConnection);

  // "appearance": "light" or "dark" force the palette of every window,
  // anything else follows the desktop.
  DefaultsAppearanceSetting appearanceSetting(tarvikSharedDefaults());
  TarvikAppearance appearance(appearanceSetting, QDBusConnection::sessionBus());
  appearance.start();

  SorvoTrayMenu tray(model);
  const bool hasTray = tray.show();
  SorvoMainWindow window(model);
  window.setTrayAvailable(hasTray);
  window.setUpdates(&delegate.updates());
  quit.setPromptParent(&window);

  auto openWindow = [&window] { window.bringForward(); };
  QObject::connect(&tray, &SorvoTrayMenu::openRequested, &window, openWindow);
  QObject::connect(&instance, &SorvoSingleInstance::raiseRequested, &window, openWindow);
  QObject::connect(&tray, &SorvoTrayMenu::quitRequested, &quit, [&quit] { quit.requestQuit(SorvoQuitOrigin::menu); });
  QObject::connect(&window, &SorvoMainWindow::quitRequested, &quit,
                   [&quit] { quit.requestQuit(SorvoQuitOrigin::menu); });
  QObject::connect(&delegate.updates(), &AppUpdates::relaunchRequested, &quit,
                   [&quit] { quit.requestQuit(SorvoQuitOrigin::relaunch); });

  if (options.showWindow) window.show();
  // The timer can fire only once events are processed, so the ready callback below is called
  // first.
  QTimer::singleShot(0, &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); });

  // The parts are references to locals and become invalid when this function returns.
  SorvoAppParts parts{model, delegate, quit, window, instance};
  if (options.ready) options.ready(parts);
  return QApplication::exec();
}

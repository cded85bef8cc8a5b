#pragma once

#include <QString>

#include <filesystem>
#include <functional>

#include "sorvo_model.h"

class SorvoDelegate;
class SorvoMainWindow;
class SorvoQuitController;
class SorvoSingleInstance;

// The running application's parts, for the moment the event loop starts.
struct SorvoAppParts {
  SorvoModel& model;
  SorvoDelegate& delegate;
  SorvoQuitController& quit;
  SorvoMainWindow& window;
  SorvoSingleInstance& instance;
};

// How one process of the application is set up. The program passes the
// defaults; tests run the same entry in a child process with a temp data
// folder, their own runtime folder and engine work.
struct SorvoAppOptions {
  std::filesystem::path dataFolder;  // empty: the user's data folder
  QString runtimeFolder;             // empty: the user's runtime folder
  SorvoModelEnvironment environment;
  bool showWindow = true;
  // Called once everything is built, before the event loop starts.
  std::function<void(SorvoAppParts&)> ready;
};

// "TarvikSorvo" in the XDG data home ($XDG_DATA_HOME, else ~/.local/share).
std::filesystem::path sorvoDataFolder();

// Runs the application: one instance per user (a second start hands over
// to the first and returns 0), the model over the data folder, the tray,
// the main window, the quit controller with its signal handlers and the
// wake watcher. Returns the event loop's exit code.
int sorvoRunApplication(int& argc, char** argv, SorvoAppOptions options = {});

/*
 * Turns launch at login on and off by writing or removing a desktop entry in the user's autostart
 * folder. The environment gathers the app's id, paths and build information; free functions derive
 * from it why the feature is unavailable and which program path to write. The controller fixes
 * that reason at construction, takes its status from the entry file, and passes a change through
 * setEnabled, a queued finish and refresh.
 */
#include "launch_at_login_controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "autostart_entry.h"

namespace {

// The folder with links resolved and a trailing "/", so "/usr2" never
// passes for "/usr"; empty when the folder does not exist.
QString resolvedFolderPrefix(const QString& folder) {
  if (folder.isEmpty()) return {};
  const QString resolved = QFileInfo(folder).canonicalFilePath();
  if (resolved.isEmpty()) return {};
  return resolved.endsWith(QLatin1Char('/')) ? resolved : resolved + QLatin1Char('/');
}

// An id ending in ".review" or holding ".review." matches, while "app.reviewer" does not. A single
// TarvikReview key with a non-empty value is enough as well.
bool isReviewBuild(const LaunchAtLoginEnvironment& env) {
  const QString& id = env.applicationId;
  if (id.endsWith(QLatin1String(".review")) || id.contains(QLatin1String(".review."))) return true;
  for (auto it = env.info.cbegin(); it != env.info.cend(); ++it)
    if (it.key().startsWith(QLatin1String("TarvikReview")) && !it.value().isEmpty()) return true;
  return false;
}

}  // namespace

QString LaunchAtLoginEnvironment::entryFile() const {
  return autostartFolder + QLatin1Char('/') + applicationId + QStringLiteral(".desktop");
}

LaunchAtLoginEnvironment LaunchAtLoginEnvironment::forProcess(const QString& applicationId,
                                                              const QString& applicationName,
                                                              const QMap<QString, QString>& info) {
  auto xdg = [](const char* variable, const char* fallback) {
    const QString value = qEnvironmentVariable(variable);
    // Relative values are invalid and ignored, as the base-directory rules say.
    if (!value.isEmpty() && value.startsWith(QLatin1Char('/'))) return value;
    return QDir::homePath() + QLatin1Char('/') + QLatin1String(fallback);
  };
  LaunchAtLoginEnvironment env;
  env.applicationId = applicationId;
  env.applicationName = applicationName;
  env.info = info;
  env.executable = QCoreApplication::applicationFilePath();
  env.userInstallFolder = xdg("XDG_DATA_HOME", ".local/share") + QLatin1Char('/') + applicationId;
  env.userBinFolder = QDir::homePath() + QStringLiteral("/.local/bin");
  env.autostartFolder = xdg("XDG_CONFIG_HOME", ".config") + QStringLiteral("/autostart");
  return env;
}

LaunchAtLoginEnvironment LaunchAtLoginEnvironment::forBuild(const InfoDictionary& info) {
  QMap<QString, QString> table;
  for (const auto& [key, value] : info) table.insert(QString::fromStdString(key), QString::fromStdString(value));
  QString name = table.value(QStringLiteral("CFBundleDisplayName"));
  // The name falls back from the display name to the bundle name and then to the id.
  if (name.isEmpty()) name = table.value(QStringLiteral("CFBundleName"));
  const QString id = table.value(QStringLiteral("CFBundleIdentifier"));
  return forProcess(id, name.isEmpty() ? id : name, table);
}

QString launchAtLoginUnavailableReason(const LaunchAtLoginEnvironment& env) {
  if (isReviewBuild(env)) return QStringLiteral("Launch at login is unavailable in review builds.");
  // Links are resolved on both sides of the comparison. A program file that no longer exists gives
  // an empty path and does not count as installed.
  const QString program = QFileInfo(env.executable).canonicalFilePath();
  QStringList folders = env.systemFolders;
  // With an empty id this folder would be the whole data folder and match any program beneath it.
  if (!env.applicationId.isEmpty()) folders << env.userInstallFolder;
  folders << env.userBinFolder;
  bool installed = false;
  for (const QString& folder : folders) {
    const QString prefix = resolvedFolderPrefix(folder);
    if (!program.isEmpty() && !prefix.isEmpty() && program.startsWith(prefix)) installed = true;
  }
  // Without an id there is no entry to name; only developer builds lack one.
  if (!installed || env.applicationId.isEmpty()) return QStringLiteral("Install this app and reopen it to enable launch at login.");
  return {};
}

QString launchAtLoginStablePath(const LaunchAtLoginEnvironment& env) {
  const QString program = QFileInfo(env.executable).canonicalFilePath();
  if (!env.userInstallFolder.isEmpty()) {
    // Keeps the link in the path instead of its target, so the entry still works after the link is
    // pointed elsewhere. If current leads to /d/app/1.2, then /d/app/1.2/bin/run becomes
    // /d/app/current/bin/run; target ends in a slash, so mid() starts at "bin".
    const QString link = env.userInstallFolder + QStringLiteral("/current");
    const QString target = resolvedFolderPrefix(link);
    if (!target.isEmpty() && program.startsWith(target)) return link + QLatin1Char('/') + program.mid(target.size());
  }
  const QString bin = resolvedFolderPrefix(env.userBinFolder);
  if (!bin.isEmpty() && program.startsWith(bin)) {
    QString named = env.userBinFolder;
    if (!named.endsWith(QLatin1Char('/'))) named += QLatin1Char('/');
    return named + program.mid(bin.size());
  }
  return program;
}

LaunchAtLoginController::LaunchAtLoginController(LaunchAtLoginEnvironment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)) {
  unavailable_ = launchAtLoginUnavailableReason(environment_);
  refresh();
}

void LaunchAtLoginController::refresh() {
  // An empty id would name a file called just ".desktop", so it is never looked up.
  const bool on = !environment_.applicationId.isEmpty() && AutostartEntry::isEnabled(environment_.entryFile());
  setStatus(on ? Status::enabled : Status::notRegistered);
}

void LaunchAtLoginController::setStatus(Status status) {
  if (status == status_) return;
  status_ = status;
  emit changed();
}

void LaunchAtLoginController::setEnabled(bool enabled) {
  if (!unavailable_.isEmpty() || updating_) return;
  // The entry may have changed on disk since the last look, so it is read again before deciding
  // whether there is anything to do.
  refresh();
  if (enabled == isRegistered()) return;
  updating_ = true;
  error_.clear();
  emit changed();
  // Runs from the event loop, so listeners can show the updating state first. With this as
  // context, the call is dropped if the controller is destroyed before then.
  QTimer::singleShot(0, this, [this, enabled] { finish(enabled); });
}

void LaunchAtLoginController::finish(bool enabled) {
  std::optional<QString> failure;
  if (enabled) {
    const auto exec = AutostartEntry::execValue(launchAtLoginStablePath(environment_));
    if (!exec)
      failure = QStringLiteral("The program’s path cannot be started from an autostart entry.");
    else
      failure = AutostartEntry::writeAtomically(
          environment_.entryFile(), AutostartEntry::contents(environment_.applicationName, *exec).toUtf8());
  } else {
    failure = AutostartEntry::remove(environment_.entryFile());
  }
  if (failure) error_ = QStringLiteral("Could not change launch at login: ") + *failure;
  // Reads the file back even after a failure, so the status tells what is there, not what was
  // asked for. The changed signal below is still needed: the status may be the same while the
  // error and updating_ are not.
  refresh();
  updating_ = false;
  emit changed();
}

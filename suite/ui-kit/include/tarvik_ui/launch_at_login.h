#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "tarvik/info_dictionary.h"

class LaunchAtLoginController;
class QCheckBox;
class QLabel;

// What launch at login needs to know about the running program. Tests
// build it literally; `forProcess` fills it from the running process.
struct LaunchAtLoginEnvironment {
  QString applicationId;    // the build table's application id; may be empty
  QString applicationName;  // Name= of the entry
  // The build table (key → value); a key whose value is empty counts as absent.
  QMap<QString, QString> info;
  QString executable;  // the running program, as started
  // The per-user install folder: versions below it, `current` naming the
  // one in use. The entry starts the program through `current`.
  QString userInstallFolder;
  // System install roots; a program below one of them counts as installed.
  QStringList systemFolders{QStringLiteral("/usr"), QStringLiteral("/opt")};
  // The per-user program folder ($HOME/.local/bin), where the README's
  // per-user install puts the program; a program in it counts as installed
  // and the entry names it through this folder.
  QString userBinFolder;
  QString autostartFolder;  // $XDG_CONFIG_HOME/autostart

  // The entry's path: <autostartFolder>/<applicationId>.desktop.
  QString entryFile() const;

  // The running process: applicationFilePath(), $XDG_DATA_HOME/<id> as the
  // per-user install folder, $HOME/.local/bin, $XDG_CONFIG_HOME/autostart
  // (each XDG folder falling back to its standard place under the home
  // folder).
  static LaunchAtLoginEnvironment forProcess(const QString& applicationId, const QString& applicationName,
                                             const QMap<QString, QString>& info);
  // forProcess() with the id, display name (else name) and table of `info`.
  static LaunchAtLoginEnvironment forBuild(const InfoDictionary& info);
};

// Why launch at login cannot be changed in this build, or empty: a review
// build (id ending ".review" or holding ".review.", or a non-empty build
// value whose key begins "TarvikReview"), else a program whose resolved
// path lies under none of the install folders (system roots, the per-user
// install folder, the per-user program folder), each resolved too. A build
// tree, or a link to one, is not installed.
QString launchAtLoginUnavailableReason(const LaunchAtLoginEnvironment& environment);

// The path the entry starts: below the per-user install folder the same
// program reached through its `current` link, never a version folder;
// below the per-user program folder the program reached through that
// folder as named (so a linked ~/.local/bin stays in the path); otherwise
// the resolved program itself.
QString launchAtLoginStablePath(const LaunchAtLoginEnvironment& environment);

// The "Startup" settings section: the "Launch at login" switch, one
// caption (`detail`, or why the switch is unavailable), a progress line
// while a change runs and the red text of the last failed change. Each
// section owns its own controller; the autostart entry is the only state.
class LaunchAtLoginSettings : public QWidget {
  Q_OBJECT
 public:
  LaunchAtLoginSettings(const QString& detail, const LaunchAtLoginEnvironment& environment,
                        QWidget* parent = nullptr);

  LaunchAtLoginController* controller() const { return controller_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void render();

  QString detail_;
  LaunchAtLoginController* controller_;
  QCheckBox* toggle_;
  QLabel* caption_;
  QWidget* progress_;
  QLabel* error_;
};

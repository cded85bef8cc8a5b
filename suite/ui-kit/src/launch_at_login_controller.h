#pragma once

#include <QObject>
#include <QString>

#include "tarvik_ui/launch_at_login.h"

// Mirrors the autostart entry of the running application and changes it.
// Main thread only; at most one change is in flight.
class LaunchAtLoginController : public QObject {
  Q_OBJECT
 public:
  enum class Status { notRegistered, enabled };

  explicit LaunchAtLoginController(LaunchAtLoginEnvironment environment, QObject* parent = nullptr);

  Status status() const { return status_; }
  bool isRegistered() const { return status_ == Status::enabled; }
  bool isUpdating() const { return updating_; }
  // The text of the last failed change, empty when none.
  const QString& errorMessage() const { return error_; }
  // Fixed at construction; while set, the entry is never changed.
  const QString& unavailableReason() const { return unavailable_; }
  const LaunchAtLoginEnvironment& environment() const { return environment_; }

  // Asks for the entry to be written (on) or removed (off). Returns at once;
  // the change finishes in a later main-thread turn. Ignored while
  // unavailable or while a change runs, and when nothing would change.
  void setEnabled(bool enabled);
  // Re-reads the entry's state.
  void refresh();

 signals:
  // Any of status, updating or the error text changed.
  void changed();

 private:
  void finish(bool enabled);
  void setStatus(Status status);

  LaunchAtLoginEnvironment environment_;
  QString unavailable_;
  Status status_ = Status::notRegistered;
  bool updating_ = false;
  QString error_;
};

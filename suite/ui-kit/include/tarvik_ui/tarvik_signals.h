#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QPointer>
#include <QString>

#include "tarvik/app_signal_context.h"
#include "tarvik/event.h"
#include "tarvik/info_dictionary.h"
#include "tarvik/telemetry_session.h"

class CorvelClient;
class TarvikDefaults;
class QWidget;

// The application's one front to usage statistics and feedback: the two
// consent switches (stored at once), the launch events, ordered client
// calls, the installation identifier and the feedback window.
//
// Every client call runs in one chain: an operation starts only after the
// previous one's client calls have all completed, so calls reach the
// client's serial context in the order they were made here, and the main
// thread never waits. Each operation remembers the consent revision of its
// making and skips its remaining steps when a switch changed meanwhile,
// except consent withdrawals, which always run. Nothing here fails
// visibly. Main thread only.
class TarvikSignals : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
  Q_PROPERTY(bool locationEnabled READ locationEnabled NOTIFY locationEnabledChanged)
  Q_PROPERTY(bool feedbackIsBug READ feedbackIsBug WRITE setFeedbackIsBug NOTIFY feedbackIsBugChanged)

 public:
  // `defaults` must outlive this object. Without a `client`, one is made
  // from the table's telemetry endpoint and key. Removes the session
  // records at once when usage is off or the service is not configured.
  TarvikSignals(const InfoDictionary& info, TarvikDefaults& defaults, std::unique_ptr<CorvelClient> client = nullptr,
                QObject* parent = nullptr);
  ~TarvikSignals() override;

  // The process-wide instance over this build's table and the shared
  // settings store, made on first use and never released.
  static TarvikSignals& shared();

  // Once per process, when launching has finished: starts the session
  // record and sends, as allowed, "app.opened", "app.uncleanexit" and
  // "update.installed", in that order.
  void start();
  // Sends one usage event when usage is on and the service configured.
  void track(TarvikEvent event);
  void setEnabled(bool on);
  void setLocationEnabled(bool on);
  // Forwarded to the session record (the updater, before installing and
  // when an installation aborts).
  void recordUpdateInstallation(const QString& version);
  void clearUpdateInstallation();

  // Sends one feedback report straight to the client (not through the
  // chain); `done` runs on the main thread with whether the service
  // accepted it, unless this object is gone by then.
  void feedback(const QString& message, bool bug, std::function<void(bool)> done);

  // Opens the feedback window (made once, hidden on close, reused) as
  // feedback or as a bug report, and brings it to the front.
  void showSupport(bool bug);
  QWidget* supportWindow() const { return supportWindow_.data(); }
  // Content height of the feedback window for a primary screen whose
  // available height is `availableHeight` (none: no screen).
  static int supportContentHeight(std::optional<int> availableHeight);
  // Where the window reads the screen's available height; tests inject one.
  void setAvailableScreenHeight(std::function<std::optional<int>()> source);

  bool enabled() const { return enabled_; }
  bool locationEnabled() const { return locationEnabled_; }
  bool feedbackIsBug() const { return feedbackIsBug_; }
  void setFeedbackIsBug(bool bug);
  bool configured() const { return configured_; }
  const AppSignalContext& context() const { return context_; }
  const InfoDictionary& info() const { return info_; }
  // The application details shown and copied by the feedback window.
  QString reviewedMetadata() const;
  // The name shown by the feedback window: display name, else name, else
  // "Tarvik".
  QString applicationName() const;

 public slots:
  // The application's one will-terminate step (orderly quit, termination
  // signal, second quit): closes the running marker.
  void applicationWillTerminate();

 signals:
  void enabledChanged(bool enabled);
  void locationEnabledChanged(bool enabled);
  void feedbackIsBugChanged(bool bug);

 private:
  using Finished = std::function<void()>;
  using Operation = std::function<void(Finished)>;

  void enqueue(Operation operation);
  void runNext();
  // A client completion that continues `next` on the main thread.
  std::function<void()> onMain(std::function<void()> next);
  std::string installation();

  const InfoDictionary info_;
  TarvikDefaults& defaults_;
  const std::string currentBuild_;
  bool enabled_ = true;
  bool locationEnabled_ = true;
  bool feedbackIsBug_ = false;
  const bool configured_;
  const AppSignalContext context_;
  std::unique_ptr<CorvelClient> client_;
  TelemetrySession telemetrySession_;
  bool started_ = false;
  std::int64_t preferenceRevision_ = 0;
  std::deque<Operation> operations_;
  bool operationRunning_ = false;
  QPointer<QWidget> supportWindow_;
  std::function<std::optional<int>()> availableScreenHeight_;
};

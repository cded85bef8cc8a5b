#pragma once

#include <functional>
#include <vector>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>

// Whether the application shows in the task bar (regular) or lives only in
// the tray (accessory).
enum class ActivationPolicy { regular, accessory };

// The six window and application events the presence follows.
enum class DockNotification {
  windowWillClose,
  windowDidMiniaturize,
  windowDidDeminiaturize,
  applicationDidUpdate,
  applicationDidUnhide,
  windowDidBecomeKey,
};

// One of the application's windows as the presence sees it at one moment.
// `window` is held weakly: it reads null once the window is freed.
struct DockWindow {
  QPointer<QObject> window;
  bool panel = false;
  bool titled = false;
  bool visible = false;
  bool minimized = false;
};

// What the presence needs of the application and its windows. The Qt
// adapter (qtDockPresencePort) maps top-level widgets; tests use fakes.
// Main thread only.
class DockPresencePort {
 public:
  using Observer = std::function<void(DockNotification, QObject* object)>;

  virtual ~DockPresencePort() = default;

  // The application's windows in their order, read afresh on each call.
  virtual std::vector<DockWindow> windows() = 0;
  virtual ActivationPolicy activationPolicy() const = 0;
  virtual void setActivationPolicy(ActivationPolicy policy) = 0;
  virtual bool isHidden() const = 0;
  // Brings the application to the front.
  virtual void activate() = 0;
  // Takes `window` off the screen without closing or freeing it.
  virtual void orderOut(QObject* window) = 0;
  // Starts delivering notifications to `observer`; called once. The object
  // is the window concerned, or null for application events.
  virtual void observe(Observer observer) = 0;
};

// The process's adapter over QApplication's top-level widgets: Qt::Tool
// windows are panels, frameless ones untitled, popups and tool tips are no
// windows of the application. Linux has no policy to switch, so the port
// keeps it as a value (regular at start) and the application is never
// hidden.
DockPresencePort& qtDockPresencePort();

// Keeps the activation policy regular exactly while one of the windows
// that count is on screen or minimised, and accessory when only the tray
// presence remains. A window counts when it was registered as an editor,
// or when it is a titled window that is not a panel. Main thread only.
class DockPresence : public QObject {
  Q_OBJECT

 public:
  // `port` must outlive the presence.
  explicit DockPresence(DockPresencePort& port, QObject* parent = nullptr);

  // The process's presence over qtDockPresencePort(), made on first use.
  static DockPresence& shared();

  DockPresencePort& port() { return port_; }

  // Once per process: follows the port's notifications and schedules a
  // re-evaluation. Later calls do nothing.
  void start();
  bool started() const { return started_; }

  // The window counts from now on whatever its style (panels included),
  // until it is freed. Schedules a re-evaluation, also before start().
  void registerEditorWindow(QObject* window);

  // While any hold is kept the policy stays as it is.
  QUuid retainActivationPolicy();
  // Drops a hold; only a hold that was kept schedules a re-evaluation, so
  // an unknown or repeated id is ignored.
  void releaseActivationPolicy(const QUuid& id);

  // Makes the policy regular at once, before a window is shown.
  void prepareToShow();

  // The user sent the application to the background: every window that
  // counts now stops counting until it becomes the active window again,
  // and the policy is re-evaluated at once. Ignored before start().
  void didChooseBackground();

  // True while a re-evaluation waits in the event queue.
  bool pending() const { return pending_; }

 private:
  bool counts(const DockWindow& window) const;
  void schedule();
  void reconcile();
  void windowBecameKey(QObject* object);

  DockPresencePort& port_;
  bool started_ = false;
  bool pending_ = false;
  QList<QUuid> activationHolds_;
  QList<QPointer<QObject>> backgroundWindows_;
  QList<QPointer<QObject>> registeredEditors_;
};

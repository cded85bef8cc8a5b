#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "sorvo_app.h"

// One screenshot: a window in one state, taken on a prepared library and
// written as "<window>-<state>-<light|dark>.png". Each window registers its
// shots from its own file, TarvikSorvo/screenshots/<window>_shots.cpp, with
// a static `SorvoShotRegistration`; the driver finds them all at start.
// See README.md in this folder.

// What the application starts on.
enum class SorvoShotFixture {
  // The example pipeline, previewed and run once, open as the draft.
  library,
  // A library file that cannot be read: the model starts read-only.
  readOnly,
};

class SorvoShotScene;

// Called by a shot once its window shows the state, with the window (or a
// widget inside it) to capture. May be called at once or later, when work
// the shot started has ended. Calling it with null fails the shot.
using SorvoShotSettled = std::function<void(QWidget* window)>;

struct SorvoShot {
  QString window;  // "settings"
  QString state;   // "general"
  SorvoShotFixture fixture = SorvoShotFixture::library;
  // Brings the window into its state. Before it runs, every top-level
  // window but the main window is hidden.
  std::function<void(SorvoShotScene&, SorvoShotSettled)> open = nullptr;
  // Undoes what `open` changed in the model or the settings, so later
  // shots start from the fixture; may be empty.
  std::function<void(SorvoShotScene&)> close = nullptr;
};

// Adds `shot` to the process's registry. For static registration:
//   const SorvoShotRegistration settingsGeneral({.window = ..., ...});
struct SorvoShotRegistration {
  explicit SorvoShotRegistration(SorvoShot shot);
};
// Every registered shot, ordered by window and state.
std::vector<SorvoShot> sorvoRegisteredShots();

// The running application as a shot sees it: the application's parts and
// lookups by objectName, the way a user finds a control by its place.
class SorvoShotScene : public QObject {
  Q_OBJECT
 public:
  explicit SorvoShotScene(SorvoAppParts& parts, QObject* parent = nullptr);

  SorvoAppParts& parts() { return parts_; }
  SorvoModel& model() { return parts_.model; }
  QWidget* mainWindow() const;

  // The top-level widget with this objectName, a shown one first; null if
  // none.
  QWidget* topLevel(const QString& objectName) const;
  // The widget of type T with this objectName inside any top-level, a shown
  // one first: several windows may hold the same part (the support footer
  // sits in more than one settings window).
  template <class T>
  T* find(const QString& objectName) const {
    T* hidden = nullptr;
    for (QWidget* top : topLevels()) {
      QList<T*> found = top->findChildren<T*>(objectName);
      if (top->objectName() == objectName) {
        if (auto* self = qobject_cast<T*>(top)) found.prepend(self);
      }
      for (T* widget : found) {
        if (widget->isVisible()) return widget;
        if (!hidden) hidden = widget;
      }
    }
    return hidden;
  }
  // Triggers the action with this objectName (a menu item), as choosing it
  // does, an enabled one first; false when there is none enabled.
  bool trigger(const QString& actionObjectName) const;
  // Clicks the shown button with this objectName; false when there is
  // none or it is disabled.
  bool click(const QString& buttonObjectName) const;

  // Runs `then` once `ready()` holds: at once, or on the first emission of
  // `signal` from `sender` after which it holds. The driver's per-shot
  // bound ends a shot that never settles.
  template <class Sender, class Signal>
  void when(Sender* sender, Signal signal, std::function<bool()> ready, std::function<void()> then) {
    if (ready()) {
      then();
      return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(sender, signal, this, [connection, ready, then] {
      if (!ready()) return;
      QObject::disconnect(*connection);
      then();
    });
  }

 private:
  QList<QWidget*> topLevels() const;

  SorvoAppParts& parts_;
};

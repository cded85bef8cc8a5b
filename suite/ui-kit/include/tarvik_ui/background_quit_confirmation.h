#pragma once

#include <functional>

class DockPresence;
class QMessageBox;
class QString;

// The box an application that keeps running in the tray shows when the user
// quits: keep running in the background, quit, or cancel.
namespace BackgroundQuitConfirmation {

// Shows the box (application modal, without a nested event loop) and
// carries out the choice when the user makes it: "Keep running in
// background" hides the titled windows that are not panels and tells
// `presence`; "Quit app" calls `terminate`, the host's own quit path, and
// cannot be chosen while `busy`; "Cancel" (also Escape, or closing the box)
// does nothing. Returns the box, which deletes itself once closed.
// `presence` must outlive the box. Main thread only.
QMessageBox* request(const QString& appName, bool busy, std::function<void()> terminate, DockPresence& presence);

// The same over the process's DockPresence::shared().
QMessageBox* request(const QString& appName, bool busy, std::function<void()> terminate);

}  // namespace BackgroundQuitConfirmation

/*
 * Asks whether an app should keep running in the background, quit or carry on as it is. The box
 * opens without blocking, and the answer is handled in its finished signal: keeping hides the
 * titled windows through the dock presence port, quitting calls the given callback, and cancelling
 * does nothing.
 */
#include "tarvik_ui/background_quit_confirmation.h"

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "tarvik_ui/control_accent_tint.h"
#include "tarvik_ui/dock_presence.h"
#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/window_chrome.h"

namespace BackgroundQuitConfirmation {

namespace {

QPushButton* addButton(QMessageBox* box, const QString& text, const char* name) {
  // One role for all three keeps them in the order they are added, whatever
  // the desktop's button order.
  QPushButton* button = box->addButton(TarvikPlainText::mnemonicFree(text), QMessageBox::ActionRole);
  button->setObjectName(QString::fromLatin1(name));
  tarvikControlFocus(button);
  return button;
}

}  // namespace

// The box deletes itself on close, so a caller must not keep the returned pointer beyond that.
QMessageBox* request(const QString& appName, bool busy, std::function<void()> terminate, DockPresence& presence) {
  auto* box = new QMessageBox;
  box->setObjectName(QStringLiteral("backgroundQuitConfirmation"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::ApplicationModal);
  box->setIcon(QMessageBox::Question);
  box->setWindowTitle(appName);
  box->setTextFormat(Qt::PlainText);
  box->setText(QStringLiteral("Keep ") + appName + QStringLiteral(" running?"));
  QString info = QStringLiteral(
      "Keep running in background closes the window. The tray icon and enabled shortcuts stay available.");
  if (busy) info += QStringLiteral(" Your current task will continue. Finish or cancel it before quitting the app.");
  box->setInformativeText(info);
  // The text format set above covers only the main text. The informative label is found by Qt's
  // internal object name, and exists only once its text has been set.
  if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
    label->setTextFormat(Qt::PlainText);

  QPushButton* keep = addButton(box, QStringLiteral("Keep running in background"), "keepRunningButton");
  QPushButton* quit = addButton(box, QStringLiteral("Quit app"), "quitAppButton");
  QPushButton* cancel = addButton(box, QStringLiteral("Cancel"), "cancelButton");
  // A running task rules out quitting; the handler below checks the button's state again before it
  // terminates.
  quit->setEnabled(!busy);
  box->setDefaultButton(keep);
  // All buttons share the action role, so Qt cannot work out an escape button by itself. Naming
  // one makes Escape and closing the box count as Cancel.
  box->setEscapeButton(cancel);
  TarvikWindowChrome::apply(box);
  tarvikControlAccentTint(box);

  // The presence may be destroyed while the box is open; the guard then turns null and keeping
  // does nothing.
  QPointer<DockPresence> guard(&presence);
  QObject::connect(box, &QMessageBox::finished, box, [box, keep, quit, guard, terminate = std::move(terminate)] {
    QAbstractButton* chosen = box->clickedButton();
    if (chosen == keep && guard) {
      DockPresencePort& port = guard->port();
      for (const DockWindow& window : port.windows()) {
        // Checked again for each window: hiding one may free another.
        if (window.window && window.window != box && !window.panel && window.titled) port.orderOut(window.window);
      }
      guard->didChooseBackground();
    } else if (chosen == quit && quit->isEnabled() && terminate) {
      terminate();
    }
  });

  presence.port().activate();
  box->open();
  return box;
}

QMessageBox* request(const QString& appName, bool busy, std::function<void()> terminate) {
  return request(appName, busy, std::move(terminate), DockPresence::shared());
}

}  // namespace BackgroundQuitConfirmation

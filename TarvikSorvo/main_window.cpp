/*
 * Connects the menu to the model and hosts the home view. Actions call the model directly, and the
 * model's signals come back to render(), which decides whether saving is possible. The menu and
 * the home view open the settings through the same method. Quitting is only signalled, and closing
 * never destroys the window.
 */
#include "main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>

#include "Home/sorvo_home.h"
#include "app_icon.h"
#include "tarvik_ui/control_accent_tint.h"
#include "tarvik_ui/feedback.h"
#include "tarvik_ui/shared_defaults.h"
#include "tarvik_ui/tarvik_signals.h"

SorvoMainWindow::SorvoMainWindow(SorvoModel& model, QWidget* parent) : QMainWindow(parent), model_(model) {
  setObjectName(QStringLiteral("sorvoMainWindow"));
  setWindowTitle(QStringLiteral("Tarvik Sorvo"));
  setWindowIcon(sorvoAppIcon());
  resize(1240, 840);
  setMinimumSize(980, 650);

  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  newAction_ = file->addAction(QStringLiteral("New Pipeline"));
  newAction_->setObjectName(QStringLiteral("newPipelineAction"));
  newAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  connect(newAction_, &QAction::triggered, this, [this] {
    model_.create();
    bringForward();
  });
  saveAction_ = file->addAction(QStringLiteral("Save Pipeline"));
  saveAction_->setObjectName(QStringLiteral("savePipelineAction"));
  saveAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  connect(saveAction_, &QAction::triggered, this, [this] { model_.saveDraft(); });
  file->addSeparator();
  settingsAction_ = file->addAction(QStringLiteral("Settings…"));
  settingsAction_->setObjectName(QStringLiteral("settingsAction"));
  settingsAction_->setMenuRole(QAction::PreferencesRole);
  // Ctrl+, on every desktop, plus the desktop's own binding where it has
  // another one.
  QList<QKeySequence> settingsKeys{QKeySequence(Qt::CTRL | Qt::Key_Comma)};
  // The desktop's own bindings may include Ctrl+, as well; contains() keeps it from being listed
  // twice.
  for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Preferences)) {
    if (!settingsKeys.contains(key)) settingsKeys.append(key);
  }
  settingsAction_->setShortcuts(settingsKeys);
  // Quit and Settings answer in every window of the application (the
  // settings and feedback windows too), as their menu commands would.
  settingsAction_->setShortcutContext(Qt::ApplicationShortcut);
  connect(settingsAction_, &QAction::triggered, this, &SorvoMainWindow::openSettings);
  file->addSeparator();
  quitAction_ = file->addAction(QStringLiteral("Quit Sorvo"));
  quitAction_->setObjectName(QStringLiteral("quitAction"));
  quitAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  quitAction_->setShortcutContext(Qt::ApplicationShortcut);
  connect(quitAction_, &QAction::triggered, this, &SorvoMainWindow::quitRequested);
  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("helpMenu"));
  addFeedbackMenuItems(help, TarvikSignals::shared());

  home_ = new SorvoHome(model_);
  home_->setOpenSettings([this] { openSettings(); });
  // The window takes ownership of home_ here, so the callback above, which captures this window,
  // sits in a child that is destroyed with it.
  setCentralWidget(home_);
  tarvikControlAccentTint(this);

  model_.setDialogParent(this);
  // render() reads the draft and the two working flags, so these three signals cover it; a further
  // condition there needs its signal here.
  for (auto signal : {&SorvoModel::draftChanged, &SorvoModel::workingChanged, &SorvoModel::aiWorkingChanged}) {
    connect(&model_, signal, this, &SorvoMainWindow::render);
  }
  // The signals report later changes only, so the first state is set by hand.
  render();
}

void SorvoMainWindow::render() {
  saveAction_->setEnabled(model_.draft() && !model_.working() && !model_.aiWorking());
}

void SorvoMainWindow::bringForward() {
  // A minimised window would stay minimised with show() alone.
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void SorvoMainWindow::openSettings() {
  // settings_ is a QPointer and reads null again once that window is destroyed, so the next call
  // builds a new one. An existing window keeps the update service and busy flag it was built with,
  // so setUpdates() has to come before the first opening.
  if (!settings_) {
    // A window of its own (not inside this one) that closes with it.
    settings_ = new SorvoSettings(SorvoSettingsTab::ai, updates_, model_.updateBusy(), tarvikSharedDefaults(),
                                  model_.store().root(), this);
  }
  settings_->present(this);
}

void SorvoMainWindow::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps the window alive in both branches; Qt would otherwise go on to close
  // it.
  event->ignore();
  if (trayAvailable_) {
    hide();
  } else {
    showMinimized();
  }
}

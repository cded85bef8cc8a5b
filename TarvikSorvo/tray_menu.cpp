/*
 * Builds the tray icon's menu from the model's library and running set, and turns clicks into a
 * pipeline selection and the open and quit signals. Model changes don't touch the menu directly:
 * they queue one rebuild, which clears it and fills it again from the model's current state. The
 * constructor builds once directly, so the menu is complete before the event loop runs.
 */
#include "tray_menu.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

#include "app_icon.h"

SorvoTrayMenu::SorvoTrayMenu(SorvoModel& model, QObject* parent)
    : QObject(parent), model_(model), menu_(new QMenu), icon_(new QSystemTrayIcon(this)) {
  menu_->setObjectName(QStringLiteral("trayMenu"));
  icon_->setContextMenu(menu_);
  icon_->setToolTip(QStringLiteral("Tarvik Sorvo"));
  connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // Only a plain click asks for the window; other reasons, such as the context menu request, are
    // ignored here.
    if (reason == QSystemTrayIcon::Trigger) emit openRequested();
  });
  connect(&model_, &SorvoModel::libraryChanged, this, &SorvoTrayMenu::scheduleRebuild);
  connect(&model_, &SorvoModel::runningChanged, this, &SorvoTrayMenu::scheduleRebuild);
  rebuild();
}

// The menu has no parent and setContextMenu() takes no ownership, so it is deleted here; the icon
// is a child and goes with this object.
SorvoTrayMenu::~SorvoTrayMenu() { delete menu_; }

bool SorvoTrayMenu::show() {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
  icon_->show();
  return true;
}

QString SorvoTrayMenu::plainMenuText(const QString& name) {
  QString text = name;
  text.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return text;
}

void SorvoTrayMenu::scheduleRebuild() {
  // A change may come from inside an item's own action (select saves the
  // draft), so the menu is never cleared under a running signal.
  if (rebuildPending_) return;
  // Further changes before the event loop gets to the rebuild share it: a library and a running
  // change together cost one rebuild.
  rebuildPending_ = true;
  QMetaObject::invokeMethod(this, &SorvoTrayMenu::rebuild, Qt::QueuedConnection);
}

void SorvoTrayMenu::rebuild() {
  // Cleared first, so a change signalled from here on queues a new rebuild.
  rebuildPending_ = false;
  menu_->clear();
  QAction* open = menu_->addAction(QStringLiteral("Open Sorvo"));
  open->setObjectName(QStringLiteral("trayOpen"));
  connect(open, &QAction::triggered, this, &SorvoTrayMenu::openRequested);
  menu_->addSeparator();
  const auto& pipelines = model_.library().pipelines;
  if (pipelines.empty()) {
    QAction* empty = menu_->addAction(QStringLiteral("No pipelines yet"));
    empty->setEnabled(false);
  }
  for (const auto& pipeline : pipelines) {
    QString title = plainMenuText(QString::fromStdString(pipeline.name));
    // Added after the escaping: "A & B" becomes "A && B · Running" while it runs.
    if (model_.running().count(pipeline.id)) title += QStringLiteral(" · Running");
    QAction* item = menu_->addAction(title);
    item->setData(QString::fromStdString(pipeline.id.text()));
    // The action outlives this loop, so it keeps a copy of the id and no reference into the
    // library.
    const SorvoUUID id = pipeline.id;
    connect(item, &QAction::triggered, this, [this, id] {
      // Selected before the signal, so whoever opens the window finds this pipeline already
      // chosen.
      model_.select(id);
      emit openRequested();
    });
  }
  menu_->addSeparator();
  QAction* note = menu_->addAction(QStringLiteral("Schedules run while Sorvo is open"));
  note->setEnabled(false);
  QAction* quit = menu_->addAction(QStringLiteral("Quit Sorvo"));
  quit->setObjectName(QStringLiteral("trayQuit"));
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  connect(quit, &QAction::triggered, this, &SorvoTrayMenu::quitRequested);
  icon_->setIcon(sorvoAppIcon(!model_.running().empty()));
}

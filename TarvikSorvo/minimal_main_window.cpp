/*
 * Shows the pipeline list, a summary of the open draft and its editor in one window built from
 * plain Qt widgets. Buttons and menu actions only call the model; each model signal connected in
 * the constructor leads to the same render(), which rebuilds the list, refreshes the texts and
 * sets what is enabled. render() ends by letting hostEditor() match the editor to the open draft.
 * No pipeline data is kept here, so the model stays the single source of what is shown.
 */
#include "minimal_main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "Editor/sorvo_editor.h"
#include "app_icon.h"
#include "tarvik_ui/shared_defaults.h"
#include "tarvik_ui/feedback.h"
#include "tarvik_ui/tarvik_signals.h"

namespace {

// Plain text format stops Qt from reading markup in the text: a pipeline named "<b>x</b>" appears
// exactly like that instead of as a bold x.
QLabel* plainLabel(const QString& objectName) {
  auto* label = new QLabel;
  label->setObjectName(objectName);
  // Engine messages, file names and pipeline names are untrusted text.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

SorvoMinimalMainWindow::SorvoMinimalMainWindow(SorvoModel& model, QWidget* parent)
    : QMainWindow(parent), model_(model) {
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
  for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Preferences)) {
    if (!settingsKeys.contains(key)) settingsKeys.append(key);
  }
  settingsAction_->setShortcuts(settingsKeys);
  connect(settingsAction_, &QAction::triggered, this, &SorvoMinimalMainWindow::openSettings);
  file->addSeparator();
  quitAction_ = file->addAction(QStringLiteral("Quit Sorvo"));
  quitAction_->setObjectName(QStringLiteral("quitAction"));
  quitAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  connect(quitAction_, &QAction::triggered, this, &SorvoMinimalMainWindow::quitRequested);
  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("helpMenu"));
  addFeedbackMenuItems(help, TarvikSignals::shared());

  auto* central = new QWidget;
  auto* column = new QVBoxLayout(central);

  banner_ = new QFrame;
  banner_->setObjectName(QStringLiteral("failureBanner"));
  banner_->setFrameShape(QFrame::StyledPanel);
  auto* bannerRow = new QHBoxLayout(banner_);
  failure_ = plainLabel(QStringLiteral("failureText"));
  bannerRow->addWidget(failure_, 1);
  auto* dismiss = new QPushButton(QStringLiteral("Dismiss"));
  dismiss->setObjectName(QStringLiteral("dismissFailureButton"));
  // Dismissing clears the text in the model rather than hiding the banner, because render() shows
  // the banner whenever that text is not empty.
  connect(dismiss, &QPushButton::clicked, this, [this] { model_.setFailure(QString()); });
  bannerRow->addWidget(dismiss);
  column->addWidget(banner_);

  readOnly_ = plainLabel(QStringLiteral("readOnlyMark"));
  readOnly_->setText(QStringLiteral("Read-only: changes cannot be saved until Sorvo is restarted."));
  column->addWidget(readOnly_);

  auto* body = new QHBoxLayout;
  list_ = new QListWidget;
  list_->setObjectName(QStringLiteral("pipelineList"));
  list_->setMaximumWidth(280);
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (rendering_ || !item) return;
    // The id is read from the item now and captured by value below, so the queued call does not
    // need the item, which may be gone by then. Text that does not parse as an id drops the click.
    auto id = SorvoUUID::parse(item->data(Qt::UserRole).toString().toStdString());
    if (!id) return;
    // Opening saves the draft, which re-renders the list; the clicked item
    // must not be deleted while its own signal runs.
    QMetaObject::invokeMethod(this, [this, id] { model_.select(*id); }, Qt::QueuedConnection);
  });
  body->addWidget(list_, 1);

  auto* detail = new QVBoxLayout;
  // Kept as a member because hostEditor() adds editors to this column and takes them out again.
  detail_ = detail;
  summary_ = plainLabel(QStringLiteral("draftSummary"));
  detail->addWidget(summary_);
  auto* buttons = new QHBoxLayout;
  new_ = button(QStringLiteral("newButton"), QStringLiteral("New"), [this] { model_.create(); });
  example_ = button(QStringLiteral("exampleButton"), QStringLiteral("Example"), [this] { model_.example(); });
  remove_ = button(QStringLiteral("removeButton"), QStringLiteral("Remove"), [this] {
    // The draft is optional and is dereferenced here, so it is checked at the click as well as in
    // render().
    if (model_.draft()) model_.remove(model_.draft()->id);
  });
  pickFile_ = button(QStringLiteral("pickFileButton"), QStringLiteral("Choose Source File…"),
                     [this] { model_.pickFile(); });
  pickDestination_ = button(QStringLiteral("pickDestinationButton"), QStringLiteral("Choose Destination…"),
                            [this] { model_.pickDestination(); });
  for (QPushButton* b : {new_, example_, remove_}) buttons->addWidget(b);
  detail->addLayout(buttons);
  auto* pickers = new QHBoxLayout;
  pickers->addWidget(pickFile_);
  pickers->addWidget(pickDestination_);
  pickers->addStretch(1);
  detail->addLayout(pickers);
  notice_ = plainLabel(QStringLiteral("noticeText"));
  detail->addWidget(notice_);
  // The detail column gets three parts of the width to the list's one; the list also stops at 280
  // pixels, and the rest goes to the detail side.
  body->addLayout(detail, 3);
  column->addLayout(body, 1);
  setCentralWidget(central);

  model_.setDialogParent(this);
  // A new piece of model state read in render() or hostEditor() needs its signal in this list, or
  // the window keeps showing the old value.
  for (auto signal : {&SorvoModel::libraryChanged, &SorvoModel::draftChanged, &SorvoModel::noticeChanged,
                      &SorvoModel::failureChanged, &SorvoModel::workingChanged, &SorvoModel::aiWorkingChanged,
                      &SorvoModel::runningChanged, &SorvoModel::readOnlyChanged, &SorvoModel::previewChanged}) {
    connect(&model_, signal, this, &SorvoMinimalMainWindow::render);
  }
  // Fills the widgets once before any signal has arrived, and creates the editor if a draft is
  // already open.
  render();
}

// Makes a named button that runs `action` on each click. It has no parent until the caller puts it
// in a layout. The connection uses this window as its context, so an action that captures the
// window is disconnected when the window goes.
QPushButton* SorvoMinimalMainWindow::button(const QString& objectName, const QString& title,
                                            std::function<void()> action) {
  auto* b = new QPushButton(title);
  b->setObjectName(objectName);
  connect(b, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
  return b;
}

void SorvoMinimalMainWindow::render() {
  // Held for the whole rebuild, so that the list's click handler ignores a click reported while
  // items are being replaced.
  rendering_ = true;
  const auto& draft = model_.draft();
  // Every render deletes all items, so no pointer to one may be kept across it. The selection is
  // lost as well and is restored below by comparing ids with the draft.
  list_->clear();
  for (const auto& pipeline : model_.library().pipelines) {
    QString text = QString::fromStdString(pipeline.name) + QStringLiteral(" — ") +
                   QString::fromStdString(pipeline.schedule.title());
    if (model_.running().count(pipeline.id)) text += QStringLiteral(" · Running");
    // Passing list_ to the constructor appends the item and makes the list its owner.
    auto* item = new QListWidgetItem(text, list_);
    item->setData(Qt::UserRole, QString::fromStdString(pipeline.id.text()));
    if (draft && draft->id == pipeline.id) item->setSelected(true);
  }

  banner_->setVisible(!model_.failure().isEmpty());
  failure_->setText(model_.failure());
  notice_->setText(model_.notice());
  readOnly_->setVisible(model_.readOnly());
  if (draft) {
    // The three-argument arg() fills all places in one pass, so a "%2" inside a pipeline name is
    // shown as typed and not replaced by the source.
    summary_->setText(QStringLiteral("%1\nSource: %2\nDestination: %3")
                          .arg(QString::fromStdString(draft->name), QString::fromStdString(draft->source.location),
                               QString::fromStdString(draft->destination)));
  } else {
    summary_->setText(QStringLiteral("No pipeline open."));
  }

  const bool busy = model_.working() || model_.aiWorking();
  // Running is tracked by pipeline id, so a run of another pipeline does not lock this draft.
  const bool draftRuns = draft && model_.running().count(draft->id) > 0;
  // Example: while the open draft itself runs and nothing else is busy, saving stays enabled, but
  // removal and both pickers are off.
  const bool editable = draft && !model_.readOnly() && !busy && !draftRuns;
  saveAction_->setEnabled(draft && !busy);
  example_->setEnabled(!model_.readOnly());
  remove_->setEnabled(draft && !draftRuns && !model_.readOnly());
  pickFile_->setEnabled(editable);
  pickDestination_->setEnabled(editable);
  hostEditor();
  rendering_ = false;
}

// Keeps at most one editor, bound to the open draft's id. With the same id nothing happens, so the
// editor survives ordinary renders along with its focus and cursor. Going from draft A to draft B
// runs both blocks in one call: A's editor is retired, then B's is built. Without a draft only the
// first block can run.
void SorvoMinimalMainWindow::hostEditor() {
  const auto& draft = model_.draft();
  if (editor_ && (!draft || editor_->pipe().id() != draft->id)) {
    // Not deleted at once: the change may come from one of its own signals.
    editor_->hide();
    // Taken out of the layout now, so the old editor holds no space beside its successor until the
    // event loop deletes it.
    detail_->removeWidget(editor_);
    editor_->deleteLater();
    // Must be cleared here, since the next block builds an editor only when this is null.
    editor_ = nullptr;
  }
  if (draft && !editor_) {
    editor_ = new SorvoEditor(model_, SorvoDraftBinding(model_, draft->id));
    editor_->setOpenSettings([this] { openSettings(); });
    // The layout belongs to the central widget, so adding the editor also gives it a parent that
    // will delete it.
    detail_->addWidget(editor_, 1);
    editor_->show();
  }
}

void SorvoMinimalMainWindow::bringForward() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void SorvoMinimalMainWindow::openSettings() {
  // Built on first use and then reused; the QPointer turns null if the window is destroyed, which
  // leads to a fresh one here.
  if (!settings_) {
    // A window of its own (not inside this one) that closes with it.
    settings_ = new SorvoSettings(SorvoSettingsTab::ai, updates_, model_.updateBusy(), tarvikSharedDefaults(),
                                  model_.store().root(), this);
  }
  settings_->present(this);
}

void SorvoMinimalMainWindow::closeEvent(QCloseEvent* event) {
  // The close is refused either way, so the window, its editor and its connections to the model
  // live on while it is out of sight.
  event->ignore();
  if (trayAvailable_) {
    hide();
  } else {
    showMinimized();
  }
}

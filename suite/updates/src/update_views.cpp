/*
 * Shows the state of AppUpdates in four widgets: a button row, a settings page and two notices for
 * an update that is waiting. Button clicks go straight to AppUpdates methods, and what is shown is
 * read back from it. Each widget has a render method that runs once at the end of the constructor
 * and again on the changed signal. AppUpdates is held by reference, so it has to outlive the
 * widgets.
 */
#include "tarvik_updates/update_views.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/support_settings_footer.h"
#include "tarvik_ui/symbols.h"
#include "tarvik_ui/tarvik_signals.h"
#include "tarvik_ui/window_chrome.h"
#include "tarvik_updates/app_updates.h"

namespace {

QPushButton* makeButton(const QString& title, const char* name, QWidget* parent) {
  // QPushButton reads an ampersand as a shortcut mark, so the title goes through mnemonicFree
  // first.
  auto* button = new QPushButton(TarvikPlainText::mnemonicFree(title), parent);
  button->setObjectName(QLatin1String(name));
  tarvikControlFocus(button);
  return button;
}

QLabel* caption(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setForegroundRole(QPalette::PlaceholderText);
  QFont font = label->font();
  // Relative to the inherited font: 10 points become 8.5.
  font.setPointSizeF(font.pointSizeF() * 0.85);
  label->setFont(font);
  return label;
}

// The work-action title comes from the host and is shown as it stands.
void showWorkTitle(QPushButton* button, const AppUpdates& updates) {
  // Two conditions: an update is held back, and there is a title for the action that resolves it.
  // The title is read only when both hold, since an empty optional must not be dereferenced.
  const bool shown = updates.hasPendingInstallation() && updates.workActionTitle().has_value();
  if (shown) button->setText(TarvikPlainText::mnemonicFree(*updates.workActionTitle()));
  button->setVisible(shown);
}

}  // namespace

CheckForAppUpdates::CheckForAppUpdates(AppUpdates& updates, bool busy, QWidget* parent)
    : QWidget(parent), updates_(updates), busy_(busy) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  check_ = makeButton(QStringLiteral("Check for Updates…"), "checkForUpdatesButton", this);
  settings_ = makeButton(QStringLiteral("Update Settings…"), "updateSettingsButton", this);
  closeSessions_ = makeButton(QStringLiteral("Close Sessions and Update…"), "closeSessionsAndUpdateButton", this);
  // Has no title yet; render sets one when there is work to show.
  workAction_ = makeButton(QString(), "pendingWorkButton", this);
  // The casts give the braced list one element type, which the loop needs to deduce it.
  for (QWidget* w : {static_cast<QWidget*>(check_), static_cast<QWidget*>(settings_),
                     static_cast<QWidget*>(closeSessions_), static_cast<QWidget*>(workAction_)})
    row->addWidget(w);
  connect(check_, &QPushButton::clicked, &updates_, &AppUpdates::check);
  connect(settings_, &QPushButton::clicked, &updates_, &AppUpdates::showPreferences);
  connect(closeSessions_, &QPushButton::clicked, &updates_, &AppUpdates::closeSessionsAndInstallUpdate);
  connect(workAction_, &QPushButton::clicked, &updates_, &AppUpdates::resolvePendingWork);
  connect(&updates_, &AppUpdates::changed, this, &CheckForAppUpdates::render);
  // The changed signal reports later changes only, so the first state is drawn here.
  render();
}

// Check is greyed out when it cannot run, while the close-sessions and work buttons disappear when
// they do not apply.
void CheckForAppUpdates::render() {
  check_->setEnabled(updates_.available() && updates_.canCheck());
  closeSessions_->setVisible(updates_.canCloseSessionsForUpdate());
  showWorkTitle(workAction_, updates_);
}

// Lays out launch at login, the update switches and the support footer from top to bottom. The
// last stretch takes spare height, so the groups stay at the top.
AppDistributionSettings::AppDistributionSettings(AppUpdates& updates, bool busy,
                                                 const LaunchAtLoginEnvironment& install, QWidget* parent)
    : QWidget(parent), updates_(updates), busy_(busy) {
  setObjectName(QStringLiteral("appDistributionSettings"));
  auto* column = new QVBoxLayout(this);
  column->addWidget(
      new LaunchAtLoginSettings(QStringLiteral("Applies only to this app. Recording does not start automatically."),
                                install, this));

  auto* section = new QGroupBox(QStringLiteral("Updates"), this);
  section->setObjectName(QStringLiteral("updatesSection"));
  auto* rows = new QVBoxLayout(section);
  automaticChecks_ = new QCheckBox(QStringLiteral("Automatically check for updates"), section);
  automaticChecks_->setObjectName(QStringLiteral("automaticChecksToggle"));
  automaticDownloads_ = new QCheckBox(QStringLiteral("Download updates automatically"), section);
  automaticDownloads_->setObjectName(QStringLiteral("automaticDownloadsToggle"));
  for (QCheckBox* toggle : {automaticChecks_, automaticDownloads_}) {
    tarvikControlFocus(toggle);
    rows->addWidget(toggle);
  }
  check_ = makeButton(QStringLiteral("Check for Updates…"), "checkForUpdatesButton", section);
  auto* checkRow = new QHBoxLayout;
  checkRow->addWidget(check_);
  checkRow->addStretch(1);
  rows->addLayout(checkRow);
  status_ = caption("updateStatus", section);
  rows->addWidget(status_);
  closeSessions_ = makeButton(QStringLiteral("Close Sessions and Update…"), "closeSessionsAndUpdateButton", section);
  workAction_ = makeButton(QString(), "pendingWorkButton", section);
  auto* heldRow = new QHBoxLayout;
  heldRow->addWidget(closeSessions_);
  heldRow->addWidget(workAction_);
  heldRow->addStretch(1);
  rows->addLayout(heldRow);
  QLabel* note = caption("updateInstallationNote", section);
  note->setText(QStringLiteral(
      "Installation waits until active work finishes. You can keep automatic checks off and update manually."));
  rows->addWidget(note);
  column->addWidget(section);

  auto* footer = new QGroupBox(this);
  auto* footerRows = new QVBoxLayout(footer);
  footerRows->addWidget(new SupportSettingsFooter(TarvikSignals::shared(), footer));
  column->addWidget(footer);
  column->addStretch(1);

  // A switch writes the updater; what it shows always follows the mirror.
  connect(automaticChecks_, &QCheckBox::clicked, this, [this](bool on) {
    // Runs on clicked, which setChecked does not emit, so render can set the box without writing
    // the value back.
    updates_.setAutomaticChecks(on);
    // Qt has already flipped the box on the click. If the setting was not taken, this puts the box
    // back even when no changed signal comes.
    render();
  });
  connect(automaticDownloads_, &QCheckBox::clicked, this, [this](bool on) {
    updates_.setAutomaticDownloads(on);
    render();
  });
  connect(check_, &QPushButton::clicked, &updates_, &AppUpdates::check);
  connect(closeSessions_, &QPushButton::clicked, &updates_, &AppUpdates::closeSessionsAndInstallUpdate);
  connect(workAction_, &QPushButton::clicked, &updates_, &AppUpdates::resolvePendingWork);
  connect(&updates_, &AppUpdates::changed, this, &AppDistributionSettings::render);
  render();
}

void AppDistributionSettings::render() {
  automaticChecks_->setChecked(updates_.automaticChecks());
  automaticChecks_->setEnabled(updates_.available());
  automaticDownloads_->setChecked(updates_.automaticDownloads());
  // Automatic downloads depend on automatic checks. With checks off, a download switch that was on
  // keeps its tick but is greyed out, so the choice is still there when checks return.
  automaticDownloads_->setEnabled(updates_.available() && updates_.automaticChecks());
  check_->setEnabled(updates_.available() && updates_.canCheck());
  status_->setText(updates_.status());
  closeSessions_->setVisible(updates_.canCloseSessionsForUpdate());
  showWorkTitle(workAction_, updates_);
}

namespace {

// The bar both notices share: symbol, status line, button.
QHBoxLayout* noticeBar(QWidget* notice, QLabel*& message, QPushButton*& button, const char* buttonName) {
  // A plain child widget does not fill its own background, and without this the alternate colour
  // would not show.
  notice->setAutoFillBackground(true);
  notice->setBackgroundRole(QPalette::AlternateBase);
  auto* row = new QHBoxLayout(notice);
  row->setSpacing(12);
  auto* symbol = new QLabel(notice);
  symbol->setPixmap(TarvikSymbols::pixmap(QStringLiteral("arrow.down.circle"), 16,
                                          notice->palette().color(QPalette::WindowText),
                                          notice->devicePixelRatioF()));
  row->addWidget(symbol);
  // Handed back through the reference parameter, so the notice's render can change the text later.
  message = new QLabel(notice);
  message->setObjectName(QStringLiteral("updateNoticeMessage"));
  message->setTextFormat(Qt::PlainText);
  message->setWordWrap(true);
  // The stretch gives spare width to the message, so the button sits at the end of the row.
  row->addWidget(message, 1);
  button = makeButton(QString(), buttonName, notice);
  row->addWidget(button);
  // Returned so that each notice can set its own margins.
  return row;
}

}  // namespace

// Appears while an update is held back by work that has a titled action, and offers that action.
PendingWorkUpdateNotice::PendingWorkUpdateNotice(AppUpdates& updates, QWidget* parent)
    : QWidget(parent), updates_(updates) {
  setObjectName(QStringLiteral("pendingWorkUpdateNotice"));
  noticeBar(this, message_, button_, "pendingWorkButton")->setContentsMargins(12, 12, 12, 12);
  connect(button_, &QPushButton::clicked, &updates_, &AppUpdates::resolvePendingWork);
  connect(&updates_, &AppUpdates::changed, this, &PendingWorkUpdateNotice::render);
  render();
}

void PendingWorkUpdateNotice::render() {
  message_->setText(updates_.status());
  showWorkTitle(button_, updates_);
  // The same test as in showWorkTitle: with no title, the notice would be a bar whose button is
  // hidden, so it hides as a whole.
  setVisible(updates_.hasPendingInstallation() && updates_.workActionTitle().has_value());
}

PendingTerminalUpdateNotice::PendingTerminalUpdateNotice(AppUpdates& updates, QWidget* parent)
    : QWidget(parent), updates_(updates) {
  setObjectName(QStringLiteral("pendingTerminalUpdateNotice"));
  noticeBar(this, message_, button_, "closeSessionsAndUpdateButton")->setContentsMargins(16, 10, 16, 10);
  // The title is fixed here, unlike in the pending-work notice, so render leaves it alone.
  button_->setText(QStringLiteral("Close Sessions and Update…"));
  connect(button_, &QPushButton::clicked, &updates_, &AppUpdates::closeSessionsAndInstallUpdate);
  connect(&updates_, &AppUpdates::changed, this, &PendingTerminalUpdateNotice::render);
  render();
}

void PendingTerminalUpdateNotice::render() {
  message_->setText(updates_.status());
  // Hides the bar as a whole, which is why the button needs no visibility of its own.
  setVisible(updates_.canCloseSessionsForUpdate());
}

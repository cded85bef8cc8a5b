/*
 * Shows the steps of an update in one reused dialog and passes the user's answers back as
 * callbacks. The driver turns the updater's show calls into a single step call, which fills every
 * part of the window and stores the button actions. A click or a close runs the stored action
 * through answer, which hides the window unless that action has put up another step. Widgets are
 * touched directly, so calls belong on the GUI thread.
 */
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "tarvik_ui/window_chrome.h"
#include "tarvik_updates/updater.h"

namespace {

// One window for the whole cycle, its content changed step by step.
class UpdateDialog : public QDialog {
 public:
  explicit UpdateDialog(const QString& applicationName) : applicationName_(applicationName) {
    setObjectName(QStringLiteral("updateDialog"));
    setWindowTitle(QStringLiteral("Software Update"));
    auto* layout = new QVBoxLayout(this);
    heading_ = label("updateDialogHeading");
    QFont bold = heading_->font();
    bold.setBold(true);
    heading_->setFont(bold);
    detail_ = label("updateDialogDetail");
    notes_ = new QPlainTextEdit(this);
    notes_->setObjectName(QStringLiteral("updateDialogNotes"));
    notes_->setReadOnly(true);
    notes_->setFixedHeight(140);
    notes_->setMinimumWidth(420);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("updateDialogProgress"));
    heading_->setMinimumWidth(420);  // always shown, so every step keeps one width
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    secondary_ = button("updateDialogSecondary", buttons);
    primary_ = button("updateDialogPrimary", buttons);
    primary_->setDefault(true);
    layout->addWidget(heading_);
    layout->addWidget(detail_);
    layout->addWidget(notes_);
    layout->addWidget(progress_);
    layout->addLayout(buttons);
    // Each step fits its own content: a short question after the notes
    // does not keep their height.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The lambdas read the action members at click time, so a new step takes effect without
    // reconnecting.
    connect(primary_, &QPushButton::clicked, this, [this] { answer(primaryAction_); });
    connect(secondary_, &QPushButton::clicked, this, [this] { answer(secondaryAction_); });
    TarvikWindowChrome::apply(this);
  }

  // Each step sets every part, so nothing of an earlier step remains.
  void step(const QString& heading, const QString& detail, const QString& notes, int progressMax, int progress,
            const QString& primary, std::function<void()> primaryAction, const QString& secondary,
            std::function<void()> secondaryAction) {
    heading_->setText(heading);
    detail_->setText(detail);
    detail_->setVisible(!detail.isEmpty());
    notes_->setPlainText(notes);
    notes_->setVisible(!notes.isEmpty());
    // A negative maximum hides the bar, 0 gives the range 0 to 0, which Qt draws as a busy bar
    // with no end, and a larger one shows real progress.
    progress_->setVisible(progressMax >= 0);
    if (progressMax >= 0) {
      progress_->setRange(0, progressMax);
      progress_->setValue(progress);
    }
    primary_->setText(primary);
    primary_->setVisible(!primary.isEmpty());
    secondary_->setText(secondary);
    secondary_->setVisible(!secondary.isEmpty());
    ++steps_;
    primaryAction_ = std::move(primaryAction);
    secondaryAction_ = std::move(secondaryAction);
    // Closing the window counts as the secondary button, or as the primary where there is no
    // secondary action: closing a question with Install and Later means Later, closing an error
    // means OK.
    closeAction_ = secondaryAction_ ? secondaryAction_ : primaryAction_;
    if (!isVisible()) show();
    raise();
    activateWindow();
  }

  // Drops the stored actions without running them, so taking the window down from the updater's
  // side does not count as an answer.
  void dismiss() {
    primaryAction_ = secondaryAction_ = closeAction_ = nullptr;
    hide();
  }

  const QString& applicationName() const { return applicationName_; }

 protected:
  // QDialog calls this for Escape and for the close button. The base version is not called, as
  // answer does the hiding.
  void reject() override { answer(closeAction_); }

 private:
  QLabel* label(const char* name) {
    auto* l = new QLabel(this);
    l->setObjectName(QLatin1String(name));
    // By default QLabel guesses the format and would render text that looks like HTML.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    return l;
  }
  QPushButton* button(const char* name, QHBoxLayout* row) {
    auto* b = new QPushButton(this);
    b->setObjectName(QLatin1String(name));
    // Push buttons in a dialog are auto-default and would become the default on gaining focus;
    // switched off, Return stays with the primary button.
    b->setAutoDefault(false);
    tarvikControlFocus(b);
    row->addWidget(b);
    return b;
  }
  // Takes the action by value because the callers pass the very members cleared below; a reference
  // would be empty by the time it is called.
  void answer(std::function<void()> action) {
    // A question is answered once. The window stays up while the reply
    // shows the next step in it, so it does not jump about the screen;
    // it goes away when the reply leads nowhere.
    primaryAction_ = secondaryAction_ = closeAction_ = nullptr;
    // With steps_ at 4, an Install reply that shows the download makes it 5 and the window stays;
    // a reply that shows nothing leaves it at 4 and the window hides.
    const std::uint64_t before = steps_;
    if (action) action();
    if (steps_ == before) hide();
  }

  QString applicationName_;
  QLabel* heading_;
  QLabel* detail_;
  QPlainTextEdit* notes_;
  QProgressBar* progress_;
  QPushButton* primary_;
  QPushButton* secondary_;
  std::function<void()> primaryAction_;
  std::function<void()> secondaryAction_;
  std::function<void()> closeAction_;
  std::uint64_t steps_ = 0;
};

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

class StandardUserDriver : public UpdaterUserDriver {
 public:
  explicit StandardUserDriver(const QString& applicationName) : dialog_(new UpdateDialog(applicationName)) {}
  // The dialog has no parent, so nothing else deletes it.
  ~StandardUserDriver() override { delete dialog_; }

  // Cancel is the secondary action, so closing the window cancels too.
  void showChecking(std::function<void()> cancel) override {
    dialog_->step(QStringLiteral("Checking for updates…"), {}, {}, 0, 0, {}, nullptr, QStringLiteral("Cancel"),
                  std::move(cancel));
  }
  void showUpToDate() override {
    dialog_->step(QStringLiteral("You’re up to date!"),
                  QStringLiteral("%1 is currently the newest version available.").arg(dialog_->applicationName()), {},
                  -1, 0, QStringLiteral("OK"), [] {}, {}, nullptr);
  }
  void showUpdateFound(const AppcastItem& item, const std::string& runningVersion,
                       std::function<void(Choice)> reply) override {
    const QString name = dialog_->applicationName();
    // The texts go in through one arg call, which does not search inserted text for markers; a
    // version that contained %3 would stay as it is.
    const QString version = fromUtf8(item.displayVersionString);
    // Labels show plain text, so feed texts appear exactly as written.
    dialog_->step(QStringLiteral("A new version of %1 is available!").arg(name),
                  QStringLiteral("%1 %2 is now available—you have %3. Would you like to install it now?")
                      .arg(name, version, fromUtf8(runningVersion)),
                  fromUtf8(item.notes), -1, 0, QStringLiteral("Install"), [reply] { reply(Choice::install); },
                  QStringLiteral("Later"), [reply] { reply(Choice::later); });
  }
  // An archive of 10 MiB gives a maximum of 10241 and, halfway, a value of 5120. The added 1 keeps
  // the maximum above 0 for archives under one kibibyte, where 0 would turn the bar into a busy
  // one.
  void showDownloadProgress(std::uint64_t received, std::uint64_t total, std::function<void()> cancel) override {
    // The bar counts kibibytes, so large archives fit its int range.
    dialog_->step(QStringLiteral("Downloading update…"), {}, {}, static_cast<int>(total / 1024 + 1),
                  static_cast<int>(received / 1024), {}, nullptr, QStringLiteral("Cancel"), std::move(cancel));
  }
  void showReadyToInstall(const AppcastItem& item, std::function<void(Choice)> reply) override {
    dialog_->step(QStringLiteral("Ready to install"),
                  QStringLiteral("%1 %2 has been downloaded and checked. It starts when %1 relaunches.")
                      .arg(dialog_->applicationName(), fromUtf8(item.displayVersionString)),
                  {}, -1, 0, QStringLiteral("Install and Relaunch"), [reply] { reply(Choice::install); },
                  QStringLiteral("Later"), [reply] { reply(Choice::later); });
  }
  // Offers no button and no action, so closing the window here just hides it.
  void showInstalling() override {
    dialog_->step(QStringLiteral("Installing update…"), {}, {}, 0, 0, {}, nullptr, {}, nullptr);
  }
  void showError(const std::string& sentence) override {
    dialog_->step(QStringLiteral("Update Error!"), fromUtf8(sentence), {}, -1, 0, QStringLiteral("OK"), [] {}, {},
                  nullptr);
  }
  void dismiss() override { dialog_->dismiss(); }

 private:
  UpdateDialog* dialog_;
};

}  // namespace

std::unique_ptr<UpdaterUserDriver> makeStandardUserDriver(const QString& applicationName) {
  return std::make_unique<StandardUserDriver>(applicationName);
}

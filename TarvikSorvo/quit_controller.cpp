/*
 * Funnels quit requests into a single exit from the event loop. A signal travels from the handler
 * through a pipe to a socket notifier, which calls requestQuit() from the event loop; there the
 * delegate answers whether the application can end now. If not, the origin is kept, and the
 * delegate's terminateReady later leads either to finish() or to a question for the user. Once
 * finish() has run, finished_ turns later requests and late answers into no-ops.
 */
#include "quit_controller.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Holds -1 until the pipe is created. The pair outlives a controller, so a later one reuses it.
int signalPipe[2] = {-1, -1};

void onSignal(int number) {
  // write() may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  const char byte = static_cast<char>(number);
  // Nothing else is safe in a handler; a full pipe already holds a request.
  [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

SorvoQuitController::SorvoQuitController(SorvoDelegate& delegate, QObject* parent)
    : QObject(parent), delegate_(delegate) {
  connect(&delegate_, &SorvoDelegate::terminateReady, this, &SorvoQuitController::onShutdownEnded);
}

SorvoQuitController::~SorvoQuitController() {
  if (signalNotifier_) {
    // From here on the signals have their default effect again, instead of filling a pipe nobody
    // reads.
    for (int number : {SIGTERM, SIGINT, SIGHUP}) ::signal(number, SIG_DFL);
  }
}

bool SorvoQuitController::installSignalHandlers() {
  if (signalNotifier_) return true;
  // Non-blocking at both ends: the handler can't hang on a full pipe, and the drain loop below
  // ends when the pipe is empty.
  if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  signalNotifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
  connect(signalNotifier_, &QSocketNotifier::activated, this, [this] {
    char bytes[16];
    // Empties the pipe, so signals that piled up count as one request; the byte values are not
    // used.
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    requestQuit(SorvoQuitOrigin::signal);
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  bool ok = true;
  // The call stands before "&& ok" so that the remaining signals are still tried after one fails.
  for (int number : {SIGTERM, SIGINT, SIGHUP}) ok = ::sigaction(number, &action, nullptr) == 0 && ok;
  return ok;
}

void SorvoQuitController::requestQuit(SorvoQuitOrigin origin) {
  if (finished_) return;
  if (delegate_.applicationShouldTerminate() == SorvoDelegate::TerminateReply::now) {
    finish();
    return;
  }
  firstOrigin_ = origin;
}

void SorvoQuitController::onShutdownEnded(bool draftSaved) {
  if (finished_) return;
  // With draftSaved false, a signal or relaunch still finishes here, while a menu quit goes on to
  // the question.
  if (draftSaved || firstOrigin_ != SorvoQuitOrigin::menu) {
    finish();
    return;
  }
  // The open draft could not be saved: the user decides whether it may be
  // lost. The failure text already says why.
  auto decide = [this, guard = QPointer<SorvoQuitController>(this)](bool quit) {
    // The answer can come much later, when the controller is gone or another request has already
    // ended the application.
    if (!guard || finished_) return;
    if (quit) {
      finish();
    } else {
      delegate_.cancelTermination();
    }
  };
  if (prompt_) {
    prompt_(decide);
  } else {
    showDefaultPrompt(decide);
  }
}

void SorvoQuitController::showDefaultPrompt(std::function<void(bool)> decide) {
  auto* box = new QMessageBox(promptParent_);
  box->setObjectName(QStringLiteral("unsavedDraftPrompt"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setIcon(QMessageBox::Warning);
  box->setTextFormat(Qt::PlainText);
  box->setText(QStringLiteral("The open pipeline could not be saved."));
  if (SorvoModel* model = delegate_.model()) box->setInformativeText(model->failure());
  QPushButton* quit = box->addButton(QStringLiteral("Quit Without Saving"), QMessageBox::DestructiveRole);
  QPushButton* stay = box->addButton(QStringLiteral("Stay Open"), QMessageBox::RejectRole);
  box->setDefaultButton(stay);
  // Closing the box by any way other than the quit button counts as staying.
  connect(box, &QMessageBox::finished, this, [box, quit, decide] { decide(box->clickedButton() == quit); });
  box->open();
}

void SorvoQuitController::finish() {
  if (finished_) return;
  // Set before the signal and the step, so a quit requested from inside either returns at once.
  finished_ = true;
  emit willTerminate();
  if (willTerminate_) willTerminate_();
  QCoreApplication::exit(0);
}

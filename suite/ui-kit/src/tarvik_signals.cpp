/*
 * Sends usage events and feedback through a CorvelClient, keeps the client's consent in step with
 * the stored usage and city preferences, and shows the feedback window. Consent changes and events
 * pass through one queue that runs a single operation at a time, each ending with a call to its
 * finished callback. A preference change raises a revision number, and queued work that carries an
 * older revision gives up before it sends. Client completions are posted back to this object's
 * thread, so the queue and preferences work without a lock as long as callers stay on that thread
 * too.
 */
#include "tarvik_ui/tarvik_signals.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QUuid>
#include <QVBoxLayout>
#include <QWidget>

#include "tarvik/corvel_client.h"
#include "tarvik/corvel_configuration.h"
#include "tarvik/defaults.h"
#include "tarvik/telemetry_preferences.h"
#include "tarvik_ui/feedback.h"
#include "tarvik_ui/shared_defaults.h"
#include "tarvik_ui/window_chrome.h"

namespace {

constexpr int kSupportWidth = 520;

// 8-4-4-4-12 hexadecimal digits in either letter case, nothing else.
bool isUUIDText(const std::string& text) {
  // Groups of 8, 4, 4, 4 and 12 digits put the hyphens at 8, 13, 18 and 23, and 23 + 1 + 12 gives
  // the 36 checked here. Testing the length first means a short text cannot pass on a matching
  // prefix.
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

}  // namespace

// A client passed in is used as it is; otherwise one is built from the same dictionary. Members
// are initialised in the order the class declares them, so context_ must be declared before
// client_ and telemetrySession_, which both read it.
TarvikSignals::TarvikSignals(const InfoDictionary& info, TarvikDefaults& defaults,
                             std::unique_ptr<CorvelClient> client, QObject* parent)
    : QObject(parent),
      info_(info),
      defaults_(defaults),
      currentBuild_(infoValue(info, "CFBundleVersion")),
      configured_(CorvelConfiguration::fromInfo(info).has_value()),
      context_(AppSignalContext::current(info)),
      client_(client ? std::move(client)
                     : std::make_unique<CorvelClient>(CorvelConfiguration::fromInfo(info), context_)),
      telemetrySession_(defaults, context_.app) {
  const auto preferences = TelemetryPreferences::load(defaults_);
  enabled_ = preferences.usage;
  locationEnabled_ = preferences.city;  // kept as stored, even with usage off
  // The session needs both the user's consent and a configuration; start() applies the same pair
  // of conditions.
  if (!enabled_ || !configured_) telemetrySession_.setEnabled(false);
  if (auto* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, &TarvikSignals::applicationWillTerminate);
  // Default source of the screen height. With no screen it gives no value, which
  // supportContentHeight() turns into the full height.
  availableScreenHeight_ = []() -> std::optional<int> {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->availableGeometry().height();
    return std::nullopt;
  };
}

TarvikSignals::~TarvikSignals() {
  // Stops the client's threads first, so no completion can post to a
  // half-destroyed object.
  client_.reset();
  // The window has no parent widget to delete it, so it goes here; if it was never built this
  // deletes null, which does nothing.
  delete supportWindow_.data();
}

TarvikSignals& TarvikSignals::shared() {
  // Created on first use and never deleted, so the destructor does not run for it and the session
  // is finished through aboutToQuit instead. The application object must exist before the first
  // call, or the constructor has nothing to connect to.
  static TarvikSignals* instance = new TarvikSignals(buildInfoDictionary(), tarvikSharedDefaults());
  return *instance;
}

// Later calls do nothing, so a launch is counted once. The session is started before any event is
// tracked, and its return value decides whether an unclean exit is reported after the opening
// event.
void TarvikSignals::start() {
  if (started_) return;
  started_ = true;
  const bool unclean = telemetrySession_.start(enabled_ && configured_);
  track(TarvikEvent::appOpened);
  if (unclean) track(TarvikEvent::appUncleanExit);
  if (telemetrySession_.consumeUpdateInstallation(currentBuild_)) track(TarvikEvent::updateInstalled);
}

// Wraps a callback so that it runs from the event loop of this object's thread, whichever thread
// calls the wrapper. The queued call is dropped if this object is destroyed before it is
// delivered.
std::function<void()> TarvikSignals::onMain(std::function<void()> next) {
  return [this, next = std::move(next)] { QMetaObject::invokeMethod(this, next, Qt::QueuedConnection); };
}

// An operation must call its finished callback exactly once: without the call the queue stops for
// good, and a second call would start the next operation too early.
void TarvikSignals::enqueue(Operation operation) {
  operations_.push_back(std::move(operation));
  if (!operationRunning_) runNext();
}

void TarvikSignals::runNext() {
  if (operations_.empty()) {
    operationRunning_ = false;
    return;
  }
  operationRunning_ = true;
  // Taken off the queue before it is called, because an operation that skips its work calls
  // finished at once and so re-enters runNext() from inside this call.
  Operation operation = std::move(operations_.front());
  operations_.pop_front();
  operation([this] { runNext(); });
}

void TarvikSignals::track(TarvikEvent event) {
  if (!enabled_ || !configured_) return;
  const std::int64_t revision = preferenceRevision_;
  // Reached only with usage on, so no installation id is created for someone who has it off. Id,
  // city choice and revision are fixed now, not when the operation gets its turn.
  const std::string id = installation();
  const bool location = locationEnabled_;
  enqueue([this, event, revision, id, location](Finished finished) {
    if (!enabled_ || preferenceRevision_ != revision) return finished();
    client_->setConsent(true, id, location, onMain([this, event, revision, finished] {
                          // Checked again because the preference can change while the client
                          // handles the consent. If the event was tracked at revision 4 and
                          // setEnabled() has since made it 5, nothing is sent and the queue moves
                          // on.
                          if (!enabled_ || preferenceRevision_ != revision) return finished();
                          client_->event(event, onMain(finished));
                        }));
  });
}

// The revision rises even when the value stays the same, which cancels events still waiting from
// before the call. Turning usage off removes the installation id, so turning it on again creates a
// new one.
void TarvikSignals::setEnabled(bool on) {
  ++preferenceRevision_;
  const bool changed = enabled_ != on;
  enabled_ = on;
  defaults_.setBool(TelemetryPreferences::usageKey, on);
  std::optional<std::string> id;
  if (!on) {
    telemetrySession_.setEnabled(false);
    defaults_.remove(TelemetryPreferences::installationKey);
  } else {
    telemetrySession_.setEnabled(configured_);
    id = installation();
  }
  const bool location = locationEnabled_;
  // Read before the signal is emitted: a slot that changes a preference again raises the revision,
  // and the enabling operation queued below then finds itself outdated.
  const std::int64_t revision = preferenceRevision_;
  if (changed) emit enabledChanged(on);
  if (!on) {
    // Withdrawing consent carries no revision check, so it reaches the client even if another
    // change follows; that later change queues its own operation behind this one.
    enqueue([this](Finished finished) { client_->setConsent(false, std::nullopt, false, onMain(finished)); });
    return;
  }
  enqueue([this, id, location, revision](Finished finished) {
    if (preferenceRevision_ != revision) return finished();
    client_->setConsent(true, id, location, onMain([this, revision, finished] {
                          if (preferenceRevision_ != revision) return finished();
                          client_->event(TarvikEvent::appOpened, onMain(finished));
                        }));
  });
}

// Consent is first withdrawn and then given again with the new city choice, as two steps of one
// operation so that no event can run between them. With usage off the second step passes usage as
// false and no id, while the city choice is still stored.
void TarvikSignals::setLocationEnabled(bool on) {
  ++preferenceRevision_;
  const bool changed = locationEnabled_ != on;
  locationEnabled_ = on;
  defaults_.setBool(TelemetryPreferences::cityKey, on);
  const bool usage = enabled_;
  const std::optional<std::string> id = usage ? std::optional<std::string>(installation()) : std::nullopt;
  const std::int64_t revision = preferenceRevision_;
  if (changed) emit locationEnabledChanged(on);
  enqueue([this, usage, id, on, revision](Finished finished) {
    client_->setConsent(false, std::nullopt, false, onMain([this, usage, id, on, revision, finished] {
                          // After a newer change, consent stays withdrawn until that change's own
                          // operation runs.
                          if (preferenceRevision_ != revision) return finished();
                          client_->setConsent(usage, id, on, onMain(finished));
                        }));
  });
}

void TarvikSignals::recordUpdateInstallation(const QString& version) {
  telemetrySession_.recordUpdateInstallation(version.toStdString());
}

void TarvikSignals::clearUpdateInstallation() { telemetrySession_.clearUpdateInstallation(); }

void TarvikSignals::applicationWillTerminate() { telemetrySession_.finish(); }

// Goes straight to the client, outside the queue and regardless of the usage preference. The
// answer is passed on through the event loop of this object's thread, and an empty done is
// allowed.
void TarvikSignals::feedback(const QString& message, bool bug, std::function<void(bool)> done) {
  client_->feedback(message.toStdString(), bug, [this, done = std::move(done)](bool accepted) {
    QMetaObject::invokeMethod(
        this,
        [done, accepted] {
          if (done) done(accepted);
        },
        Qt::QueuedConnection);
  });
}

std::string TarvikSignals::installation() {
  const std::string key(TelemetryPreferences::installationKey);
  // Stored text that is not a well-formed UUID counts as missing and is overwritten below. The new
  // id is 36 characters without braces, so it passes this check next time.
  if (const auto stored = defaults_.getString(key); stored && isUUIDText(*stored)) return *stored;
  const std::string fresh = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
  defaults_.setString(key, fresh);
  return fresh;
}

void TarvikSignals::setFeedbackIsBug(bool bug) {
  if (feedbackIsBug_ == bug) return;
  feedbackIsBug_ = bug;
  emit feedbackIsBugChanged(bug);
}

QString TarvikSignals::reviewedMetadata() const {
  // The five values are filled in by one arg() call, so a value that itself contains a marker such
  // as %2 is not expanded again.
  return QStringLiteral("App: %1\nRelease: %2\nLinux: %3\nArchitecture: %4\nMemory class: %5")
      .arg(QString::fromStdString(context_.app), QString::fromStdString(context_.release),
           QString::fromStdString(context_.os), QString::fromStdString(context_.architecture),
           QString::fromStdString(context_.memoryClass));
}

QString TarvikSignals::applicationName() const {
  for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
    const std::string value = infoValue(info_, key);
    if (!value.empty()) return QString::fromStdString(value);
  }
  return QStringLiteral("Tarvik");
}

// Leaves 100 pixels of the screen free, within 360 to 520. A height of 560 gives 460, 800 gives
// 520 because 700 is over the limit, and 400 gives 360 because 300 is under it.
int TarvikSignals::supportContentHeight(std::optional<int> availableHeight) {
  if (!availableHeight) return 520;
  return std::min(520, std::max(360, *availableHeight - 100));
}

// Takes effect only before the feedback window is first built, since the height is read once
// there. An empty function counts as an unknown height.
void TarvikSignals::setAvailableScreenHeight(std::function<std::optional<int>()> source) {
  availableScreenHeight_ = std::move(source);
}

// The kind is set before the window is built or shown. The window is built once and reused, so
// what the form holds lasts between calls except for the result, which is cleared each time.
void TarvikSignals::showSupport(bool bug) {
  setFeedbackIsBug(bug);
  if (!supportWindow_) {
    auto* window = new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                            Qt::WindowCloseButtonHint);
    window->setObjectName(QStringLiteral("feedbackWindow"));
    window->setWindowTitle(QStringLiteral("Feedback"));
    window->setAttribute(Qt::WA_DeleteOnClose, false);  // closing hides it; the next call brings it back
    // Keeps this window out of Qt's decision to quit when the last window closes.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    const int height = supportContentHeight(availableScreenHeight_ ? availableScreenHeight_() : std::nullopt);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(window);
    scroll->setObjectName(QStringLiteral("feedbackScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* form = new BetaSupportView(applicationName(), *this);
    scroll->setWidget(form);
    // Without this the viewport would fill its own background over the canvas painted behind it.
    scroll->viewport()->setAutoFillBackground(false);
    tarvikWindowCanvas(form);
    layout->addWidget(scroll);
    form->setFocus(Qt::OtherFocusReason);
    // The size must be fixed before the window is centred, because the frame below is made from
    // window->size().
    window->setFixedSize(kSupportWidth, height);
    TarvikWindowChrome::apply(window);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect frame(QPoint(0, 0), window->size());
      frame.moveCenter(screen->availableGeometry().center());
      window->move(frame.topLeft());
    }
    supportWindow_ = window;
  }
  if (auto* form = supportWindow_->findChild<BetaSupportView*>()) form->clearResult();
  if (!supportWindow_->isVisible()) {
    // Reopened: from the top, where the kind just chosen shows.
    if (auto* scroll = supportWindow_->findChild<QScrollArea*>()) scroll->verticalScrollBar()->setValue(0);
  }
  supportWindow_->show();
  supportWindow_->raise();
  supportWindow_->activateWindow();
}

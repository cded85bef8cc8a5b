// The kit components the suite's sibling products use and this application
// never shows: the background quit box, the speech-model onboarding view in
// its states, and the audio tray labels. Each is made on its own for the
// picture and freed afterwards.

#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>

#include "sorvo_shot.h"
#include "tarvik_ui/app_theme.h"
#include "tarvik_ui/audio_menu_bar_label.h"
#include "tarvik_ui/background_quit_confirmation.h"
#include "tarvik_ui/parakeet_onboarding.h"
#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/window_chrome.h"

namespace {

// The widget the current kit shot has open, one at a time. The QPointer turns null by itself when
// the widget is destroyed, so closeShown can also run after the window has gone or when nothing
// was opened.
QPointer<QWidget>& shown() {
  static QPointer<QWidget> widget;
  return widget;
}

void closeShown(SorvoShotScene&) {
  if (shown()) shown()->close();
  // close() on a WA_DeleteOnClose widget only queues its deletion, so the pointer is normally
  // still set here and the widget is freed at once, before the next shot. If it has already gone,
  // this deletes null, which does nothing.
  delete shown().data();
}

SorvoShotRegistration quitShot(const char* state, bool busy) {
  return SorvoShotRegistration({
      .window = QStringLiteral("kit"),
      .state = QString::fromLatin1(state),
      .open =
          [busy](SorvoShotScene&, SorvoShotSettled settled) {
            QMessageBox* box = BackgroundQuitConfirmation::request(QStringLiteral("Tarvik Parla"), busy, [] {});
            // Remembered for closeShown, because the driver hands a shot's close only the scene,
            // not the widget.
            shown() = box;
            settled(box);
          },
      .close = closeShown,
  });
}

SorvoShotRegistration onboardingShot(const char* state, bool installed, bool busy, const char* message,
                                     std::optional<QString> error) {
  return SorvoShotRegistration({
      .window = QStringLiteral("kit"),
      .state = QString::fromLatin1(state),
      .open =
          [=](SorvoShotScene&, SorvoShotSettled settled) {
            // `message` is captured as a bare pointer and read only when the driver opens the
            // shot, long after registration, so callers must pass text that lasts, such as a
            // string literal. It is decoded as UTF-8 because the busy text holds an ellipsis
            // character, which Latin-1 lacks.
            auto* view = new ParakeetOnboarding(QStringLiteral("Parla"), installed, busy, QString::fromUtf8(message),
                                                error, AppTheme::canvas(), AppTheme::accent(),
                                                AppTheme::controlAccent(), [] {}, [] {});
            view->setWindowTitle(QStringLiteral("Tarvik Parla"));
            view->setAttribute(Qt::WA_DeleteOnClose);
            view->resize(760, 560);
            TarvikWindowChrome::apply(view);
            // The driver fails a shot whose window is not visible when it handles settled(), so
            // show() comes first.
            view->show();
            shown() = view;
            settled(view);
          },
      .close = closeShown,
  });
}

// The state becomes part of the file name: in the light appearance this shot is written as
// kit-quit-confirmation-light.png. No fixture is named, so the kit shots belong to the library
// run.
const SorvoShotRegistration quitIdle = quitShot("quit-confirmation", false);
const SorvoShotRegistration quitBusy = quitShot("quit-confirmation-busy", true);
const SorvoShotRegistration onboardingDownload = onboardingShot("onboarding-download", false, false, "", std::nullopt);
const SorvoShotRegistration onboardingBusy =
    onboardingShot("onboarding-busy", false, true, "Downloading Parakeet… 40 %", std::nullopt);
const SorvoShotRegistration onboardingError = onboardingShot(
    "onboarding-error", false, false, "",
    QStringLiteral("The download stopped: the server closed the connection. Check your connection and try again."));
const SorvoShotRegistration onboardingInstalled =
    onboardingShot("onboarding-installed", true, false, "", std::nullopt);

// Every tray label on the canvas, one row per product.
const SorvoShotRegistration audioLabels({
    .window = QStringLiteral("kit"),
    .state = QStringLiteral("audio-labels"),
    .open =
        [](SorvoShotScene&, SorvoShotSettled settled) {
          auto* window = new QWidget;
          window->setWindowTitle(QStringLiteral("Audio labels"));
          window->setAttribute(Qt::WA_DeleteOnClose);
          auto* grid = new QGridLayout(window);
          grid->setContentsMargins(24, 24, 24, 24);
          grid->setHorizontalSpacing(24);
          const char* states[] = {"idle", "active", "muted"};
          // Headings go in row 0, columns 1 to 3; column 0 is left for the product names.
          for (int column = 0; column < 3; ++column)
            grid->addWidget(TarvikPlainText::label(QString::fromLatin1(states[column]), window), 0, column + 1);
          using Product = AudioMenuBarLabel::Product;
          int row = 1;
          for (const Product product : {Product::murmur, Product::parla}) {
            grid->addWidget(TarvikPlainText::label(AudioMenuBarLabel::displayWord(product), window), row, 0);
            // The two flags must follow the headings: false, false under idle; true, false under
            // active; true, true under muted.
            grid->addWidget(new AudioMenuBarLabel(product, false, false, window), row, 1);
            grid->addWidget(new AudioMenuBarLabel(product, true, false, window), row, 2);
            grid->addWidget(new AudioMenuBarLabel(product, true, true, window), row, 3);
            ++row;
          }
          TarvikWindowChrome::apply(window);
          window->show();
          shown() = window;
          settled(window);
        },
    .close = closeShown,
});

}  // namespace

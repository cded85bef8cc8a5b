// The feedback window, opened from the Help menu as each kind, with a
// message typed and the application details expanded.

#include <QPlainTextEdit>
#include <QToolButton>

#include "sorvo_shot.h"

namespace {

// Returns the window ready to be captured, or nullptr if the action or one of the widgets is
// missing. The lookups follow the trigger because it is the action that opens the window.
QWidget* openFeedback(SorvoShotScene& scene, const QString& action, const QString& message) {
  if (!scene.trigger(action)) return nullptr;
  QWidget* window = scene.topLevel(QStringLiteral("feedbackWindow"));
  auto* editor = scene.find<QPlainTextEdit>(QStringLiteral("feedbackMessage"));
  auto* details = scene.find<QToolButton>(QStringLiteral("appDetailsDisclosure"));
  if (!window || !editor || !details) return nullptr;
  // Set as plain text, so "&" and "<b>" in a message stay visible characters.
  editor->setPlainText(message);
  // A click toggles, so it is made only while the details are folded; otherwise it would close
  // them.
  if (!details->isChecked()) details->click();
  return window;
}

// Empties the message and folds the details for the next shot, but does not close the window.
void closeFeedback(SorvoShotScene& scene) {
  if (auto* editor = scene.find<QPlainTextEdit>(QStringLiteral("feedbackMessage"))) editor->clear();
  if (auto* details = scene.find<QToolButton>(QStringLiteral("appDetailsDisclosure"))) {
    if (details->isChecked()) details->click();
  }
}

const SorvoShotRegistration feedbackSend({
    .window = QStringLiteral("feedback"),
    .state = QStringLiteral("feedback"),
    .open =
        [](SorvoShotScene& scene, SorvoShotSettled settled) {
          settled(openFeedback(scene, QStringLiteral("sendFeedbackAction"),
                               QStringLiteral("The preview of Orders & <b>Returns</b> is exactly what I need.")));
        },
    .close = closeFeedback,
});

const SorvoShotRegistration feedbackBug({
    .window = QStringLiteral("feedback"),
    .state = QStringLiteral("bug"),
    .open =
        [](SorvoShotScene& scene, SorvoShotSettled settled) {
          // Two tabs and one line break, so the message shows on two lines.
          settled(openFeedback(scene, QStringLiteral("reportBugAction"),
                               QStringLiteral("Steps:\t1. Open the example\t2. Preview\nExpected a result.")));
        },
    .close = closeFeedback,
});

}  // namespace

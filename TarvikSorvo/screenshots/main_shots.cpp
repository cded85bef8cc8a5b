// The main window: as the fixture leaves it, with a failure banner, and
// read-only.

#include <QString>

#include "sorvo_shot.h"

namespace {

// What the banner shows when a source file has gone, with the kinds of
// text that must show literally: an ampersand, markup, a tab.
const QString kFailure = QStringLiteral(
    "/home/user/Orders & <b>Returns</b>\t2026.csv: No such file or directory");

const SorvoShotRegistration mainDefault({
    .window = QStringLiteral("main"),
    .state = QStringLiteral("default"),
    .open = [](SorvoShotScene& scene, SorvoShotSettled settled) { settled(scene.mainWindow()); },
});

const SorvoShotRegistration mainFailure({
    .window = QStringLiteral("main"),
    .state = QStringLiteral("failure"),
    .open =
        [](SorvoShotScene& scene, SorvoShotSettled settled) {
          scene.model().setFailure(kFailure);
          settled(scene.mainWindow());
        },
    .close = [](SorvoShotScene& scene) { scene.model().setFailure(QString()); },
});

const SorvoShotRegistration mainReadOnly({
    .window = QStringLiteral("main"),
    .state = QStringLiteral("read-only"),
    .fixture = SorvoShotFixture::readOnly,
    .open = [](SorvoShotScene& scene, SorvoShotSettled settled) { settled(scene.mainWindow()); },
});

}  // namespace

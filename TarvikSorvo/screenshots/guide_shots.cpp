// The info button's pop-over and the pipeline guide, each opened from a
// small window the way the editor and the forms open them.

#include <QHBoxLayout>
#include <QPushButton>
#include <QWidget>

#include "Guide/sorvo_guide.h"
#include "Guide/sorvo_info_button.h"
#include "sorvo_shot.h"
#include "tarvik_ui/popover.h"

namespace {

// Returns a hidden, empty window with no parent. The caller fills and shows it, and closing it
// deletes it along with the child widgets added to it.
QWidget* hostWindow() {
  auto* window = new QWidget;
  window->setObjectName(QStringLiteral("guideShotWindow"));
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(QStringLiteral("Help"));
  window->resize(520, 120);
  // A layout built with a widget as parent installs itself there, so the callers reach it through
  // window->layout() and no pointer is kept.
  new QHBoxLayout(window);
  return window;
}

void closeHost(SorvoShotScene& scene) {
  // Both shots share the window name, so this closes whichever one is open.
  if (QWidget* w = scene.topLevel(QStringLiteral("guideShotWindow"))) w->close();
}

const SorvoShotRegistration infoPopover({
    .window = QStringLiteral("info-button"),
    .state = QStringLiteral("open"),
    .open =
        [](SorvoShotScene&, SorvoShotSettled settled) {
          QWidget* window = hostWindow();
          // The title and text hold "&" and tags, which would be lost or change the look if they
          // were read as markup.
          auto* info = new SorvoInfoButton(
              QStringLiteral("Output format & <b>columns</b>"),
              QStringLiteral("Each run publishes a new result folder inside the destination. CSV keeps the columns "
                             "in the order the rules leave them; JSON writes one object per row with the column "
                             "names as keys. Numbers are written exactly as the rules computed them, with no "
                             "rounding, and texts keep every character, including \"&\", tabs and <markup>."),
              window);
          window->layout()->addWidget(info);
          // Shown before the click, so the button has its place on screen when the pop-over opens
          // against it.
          window->show();
          info->click();
          // The pop-over itself is handed over for the shot, not the small window behind it.
          settled(info->popover());
        },
    .close = closeHost,
});

const SorvoShotRegistration guidePopover({
    .window = QStringLiteral("guide"),
    .state = QStringLiteral("open"),
    .open =
        [](SorvoShotScene&, SorvoShotSettled settled) {
          QWidget* window = hostWindow();
          auto* button = new QPushButton(QStringLiteral("Guide"), window);
          window->layout()->addWidget(button);
          auto* popover = new TarvikPopover(button, 360);
          // Filled before open(), so the pop-over appears with the guide already in it.
          popover->setContent(new SorvoGuide);
          window->show();
          popover->open();
          settled(popover);
        },
    .close = closeHost,
});

}  // namespace

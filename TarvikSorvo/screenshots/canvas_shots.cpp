// The flow canvas on its own window, as the editor's Flow tab shows it: the
// example pipeline with a card selected, a long pipeline that wraps into
// snake rows, and a busy one. Built from the open draft, so the texts are
// the example's own.

#include <QVBoxLayout>
#include <QWidget>

#include "Editor/sorvo_flow_canvas.h"
#include "sorvo_model.h"
#include "sorvo_shot.h"

namespace {

// A window holding one canvas of `pipe`; closed (and deleted) by `close`.
QWidget* canvasWindow(const SorvoPipeline& pipe, std::optional<SorvoStage> selection, bool busy, QSize size) {
  // Without a parent, the window is its own top-level and belongs to nobody; WA_DeleteOnClose is
  // what frees it, together with the layout and canvas.
  auto* window = new QWidget;
  // closeCanvas() finds the window by this name, and the three shots share it, so one has to be
  // closed before the next opens.
  window->setObjectName(QStringLiteral("canvasShotWindow"));
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(QStringLiteral("Flow"));
  auto* layout = new QVBoxLayout(window);
  // No margins, so the canvas gets the whole requested size, for example 1000 by 560 in the first
  // shot.
  layout->setContentsMargins(0, 0, 0, 0);
  auto* canvas = new SorvoFlowCanvas({}, window);
  layout->addWidget(canvas);
  canvas->setPipeline(pipe);
  canvas->setSelection(selection);
  canvas->setBusy(busy);
  window->resize(size);
  window->show();
  return window;
}

void closeCanvas(SorvoShotScene& scene) {
  // There is no window to find when the shot gave up with nullptr.
  if (QWidget* w = scene.topLevel(QStringLiteral("canvasShotWindow"))) w->close();
}

const SorvoShotRegistration canvasExample({
    .window = QStringLiteral("canvas"),
    .state = QStringLiteral("example"),
    .open =
        [](SorvoShotScene& scene, SorvoShotSettled settled) {
          const auto& draft = scene.model().draft();
          // The empty check has to come first, because front() on an empty rule list is undefined.
          if (!draft || draft->rules.empty()) return settled(nullptr);
          settled(canvasWindow(*draft, SorvoStage::rule(draft->rules.front().id), false, QSize(1000, 560)));
        },
    .close = closeCanvas,
});

const SorvoShotRegistration canvasLong({
    .window = QStringLiteral("canvas"),
    .state = QStringLiteral("long"),
    .open =
        [](SorvoShotScene& scene, SorvoShotSettled settled) {
          const auto& draft = scene.model().draft();
          if (!draft) return settled(nullptr);
          // A copy: the rules added below never reach the open draft, so closing the window is all
          // the cleanup needed.
          SorvoPipeline pipe = *draft;
          // If the canvas read this as rich text, the tags would disappear and "state" would turn
          // bold.
          pipe.rules.push_back(SorvoRule::make(SorvoOperation::filter, "status & <b>state</b>", "paid"));
          pipe.rules.push_back(SorvoRule::make(SorvoOperation::aggregate, "amount", {}, {}, {},
                                               {"region", "year", "a very long grouping column name indeed"},
                                               SorvoComparison::equals, SorvoAggregate::sum));
          pipe.rules.push_back(SorvoRule::make(SorvoOperation::sort, "amount", {}, {}, {}, {},
                                               SorvoComparison::equals, SorvoAggregate::count, false));
          pipe.rules.push_back(SorvoRule::make(SorvoOperation::rename, "qty", {}, "quantity"));
          pipe.rules.push_back(SorvoRule::make(SorvoOperation::deduplicate));
          // The path is 19 + 200 + 18 = 237 characters, and the 200 in the middle offer no space
          // to break at, so the card has to cope with a text far wider than itself.
          pipe.destination = "/home/user/Reports/" + std::string(200, 'x') + "/Quarterly results";
          // Selects the stage that carries the long path. Five rules more than the draft has, in a
          // window 760 wide instead of 1000, force the cards into several rows.
          settled(canvasWindow(pipe, SorvoStage::destination(), false, QSize(760, 620)));
        },
    .close = closeCanvas,
});

const SorvoShotRegistration canvasBusy({
    .window = QStringLiteral("canvas"),
    .state = QStringLiteral("busy"),
    .open =
        [](SorvoShotScene& scene, SorvoShotSettled settled) {
          const auto& draft = scene.model().draft();
          if (!draft) return settled(nullptr);
          // Again a copy, so the draft keeps its own source and profile setting.
          SorvoPipeline pipe = *draft;
          pipe.includeProfile = false;
          pipe.source.kind = SorvoSourceKind::http;
          pipe.source.location = "https://api.example.com/v1/orders?page=2";
          // Busy is only a flag on this canvas. The model runs nothing, so there is no work to
          // wait for before settling and none to stop on close.
          settled(canvasWindow(pipe, std::nullopt, true, QSize(440, 700)));
        },
    .close = closeCanvas,
});

}  // namespace

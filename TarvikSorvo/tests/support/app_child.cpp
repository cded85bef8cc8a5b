/*
 * Runs the application with one named scenario and reports progress on stdout to the process that
 * started it. Options that must hold from the beginning are set first; the ready callback then
 * prepares the model and prints "ready" last, so the parent can act on a finished set-up.
 */
#include "support/app_child.h"

#include <QTimer>

#include <cstdio>
#include <string>

#include "quit_controller.h"
#include "single_instance.h"
#include "sorvo_delegate.h"
#include "sorvo_app.h"

namespace {

void say(const char* line) {
  std::printf("%s\n", line);
  // Output to a pipe is buffered in blocks, so without the flush the parent would wait for a line
  // that is still held here.
  std::fflush(stdout);
}

}  // namespace

int appChildMain(const char* scenario, int& argc, char** argv) {
  const std::string name = scenario;
  SorvoAppOptions options;
  options.dataFolder = qgetenv("SORVO_CHILD_DATA").toStdString();
  options.showWindow = name != "hidden";
  // No Secret Service in the test's session: HTTP sources run without a token.
  options.environment.tokens = {[](const std::string&) { return std::optional<std::string>(); },
                                [](const std::string&, const std::string&) {}};
  // Only a wake may start the due pipeline of the "wake" scenario.
  if (name == "wake") options.environment.tickIntervalMs = 3'600'000;
  // The clock is installed before the model exists, so both lambdas share this slot. It stays
  // null, and the clock normal, until ready fills it in.
  auto model = std::make_shared<SorvoModel*>(nullptr);
  if (name == "late-work") {
    options.environment.now = [model] {
      const double week = (*model && (*model)->shuttingDown()) ? 7 * 86400.0 : 0;
      return SorvoDate::now() + week;
    };
  }
  options.ready = [name, model](SorvoAppParts& parts) {
    *model = &parts.model;
    QObject::connect(&parts.instance, &SorvoSingleInstance::raiseRequested, [] { say("raised"); });
    if (name == "draft" || name == "hidden" || name == "relaunch") {
      parts.model.create();
      SorvoPipeline draft = *parts.model.draft();
      draft.name = "edited in the child";
      parts.model.setDraft(draft);
    } else if (name == "run" || name == "late-work") {
      const SorvoLibrary& library = parts.model.library();
      if (!library.pipelines.empty()) parts.model.start(library.pipelines.front().id);
      if (name == "late-work") {
        parts.model.select(library.pipelines.back().id);
        // The model is both parent and context, so the timer's calls end with it.
        auto* again = new QTimer(&parts.model);
        QObject::connect(again, &QTimer::timeout, &parts.model, [&m = parts.model] {
          m.tick();
          m.validate();
        });
        again->start(5);
      }
    }
    say("ready");
    // An installed update asks for the relaunch, as the updater does once
    // `current` names the new version.
    if (name == "relaunch") {
      // The zero delay sends the signal from the event loop, after this callback has returned.
      QTimer::singleShot(0, &parts.delegate, [&parts] { emit parts.delegate.updates().relaunchRequested(); });
    }
  };
  return sorvoRunApplication(argc, argv, std::move(options));
}

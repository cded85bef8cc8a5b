// The stage inspector beside the editor, one shot per stage of the
// fixture's example pipeline.

#include <QString>

#include "Editor/sorvo_editor.h"
#include "sorvo_model.h"
#include "sorvo_shot.h"

namespace {

SorvoEditor* editor(SorvoShotScene& scene) { return scene.find<SorvoEditor>(QStringLiteral("editor")); }

// Shows `stage` on a previewed draft: an earlier shot may have dropped the
// fixture's preview, and the rule fields offer its columns.
std::function<void(SorvoShotScene&, SorvoShotSettled)> select(std::function<SorvoStage(const SorvoPipeline&)> stage) {
  // The stage is passed as a function because a rule's id is known only once the pipeline is
  // there, while the registrations below are built before any scene exists.
  return [stage](SorvoShotScene& scene, SorvoShotSettled settled) {
    SorvoEditor* e = editor(scene);
    if (!e || !e->pipe().isCurrent()) return settled(nullptr);
    SorvoModel& model = scene.model();
    // Validates only when there is no preview, so consecutive shots can share one.
    if (!model.preview()) model.validate();
    // Both conditions are needed: the model is also idle after a validation that left no preview,
    // and the rule fields would then have no columns to offer. The callback keeps a reference to
    // the scene, which must therefore outlive the wait.
    scene.when(
        &model, &SorvoModel::workingChanged, [&model] { return !model.working() && model.preview(); },
        [&scene, e, stage, settled] {
          // The stage is worked out here, from the pipeline as it stands after the wait.
          e->setSelection(stage(e->pipe().get()));
          settled(scene.mainWindow());
        });
  };
}

void closeInspector(SorvoShotScene& scene) {
  if (SorvoEditor* e = editor(scene)) e->setSelection(std::nullopt);
}

// Both helpers need a pipeline with at least one rule: at(0) throws on an empty list, and back()
// is undefined there.
SorvoStage firstRule(const SorvoPipeline& pipe) { return SorvoStage::rule(pipe.rules.at(0).id); }
SorvoStage lastRule(const SorvoPipeline& pipe) { return SorvoStage::rule(pipe.rules.back().id); }

// The state names of this shot and the next hold only while the example's first rule is a filter
// and its last an aggregate, since the rules are picked by position.
const SorvoShotRegistration inspectorFilter({
    .window = QStringLiteral("inspector"),
    .state = QStringLiteral("rule-filter"),
    .open = select(firstRule),
    .close = closeInspector,
});

const SorvoShotRegistration inspectorAggregate({
    .window = QStringLiteral("inspector"),
    .state = QStringLiteral("rule-aggregate"),
    .open = select(lastRule),
    .close = closeInspector,
});

// The source is not tied to a rule id, so the pipeline argument goes unused, as in the two shots
// after it.
const SorvoShotRegistration inspectorSource({
    .window = QStringLiteral("inspector"),
    .state = QStringLiteral("source"),
    .open = select([](const SorvoPipeline&) { return SorvoStage::source(); }),
    .close = closeInspector,
});

const SorvoShotRegistration inspectorProfile({
    .window = QStringLiteral("inspector"),
    .state = QStringLiteral("profile"),
    .open = select([](const SorvoPipeline&) { return SorvoStage::profile(); }),
    .close = closeInspector,
});

const SorvoShotRegistration inspectorDestination({
    .window = QStringLiteral("inspector"),
    .state = QStringLiteral("destination"),
    .open = select([](const SorvoPipeline&) { return SorvoStage::destination(); }),
    .close = closeInspector,
});

// Does not go through select(), which would wait for a preview and validate if there were none.
const SorvoShotRegistration inspectorSchedule({
    .window = QStringLiteral("inspector"),
    .state = QStringLiteral("schedule-daily"),
    .open =
        [](SorvoShotScene& scene, SorvoShotSettled settled) {
          SorvoEditor* e = editor(scene);
          if (!e) return settled(nullptr);
          // Daily at 09:00 on a definition edited since its preview, so the
          // warning shows.
          e->pipe().edit([](SorvoPipeline& p) {
            // Written as well as the daily time, so a number left by an earlier schedule cannot
            // stay beside it.
            p.schedule.minutes = 0;
            p.schedule.dailyHour = 9;
            p.schedule.dailyMinute = 0;
            p.outputFormat = SorvoFormat::json;
          });
          e->setSelection(SorvoStage::schedule());
          settled(scene.mainWindow());
        },
    .close =
        [](SorvoShotScene& scene) {
          closeInspector(scene);
          if (SorvoEditor* e = editor(scene)) {
            // The edits went into the open draft, so they have to be taken back. Manual and CSV
            // are fixed values, not remembered ones, which fits only a fixture that starts with
            // them.
            e->pipe().edit([](SorvoPipeline& p) {
              p.schedule = SorvoSchedule::manual();
              p.outputFormat = SorvoFormat::csv;
            });
          }
        },
});

// Shows the schedule stage with an interval of 45 minutes; nothing here puts the editor in a
// read-only state.
const SorvoShotRegistration inspectorReadOnly({
    .window = QStringLiteral("inspector"),
    .state = QStringLiteral("schedule-interval"),
    .open =
        [](SorvoShotScene& scene, SorvoShotSettled settled) {
          SorvoEditor* e = editor(scene);
          if (!e) return settled(nullptr);
          e->pipe().edit([](SorvoPipeline& p) { p.schedule = SorvoSchedule::interval(45); });
          e->setSelection(SorvoStage::schedule());
          settled(scene.mainWindow());
        },
    .close =
        [](SorvoShotScene& scene) {
          closeInspector(scene);
          if (SorvoEditor* e = editor(scene)) {
            // Only the schedule was changed for this shot, so the output format is left alone.
            e->pipe().edit([](SorvoPipeline& p) { p.schedule = SorvoSchedule::manual(); });
          }
        },
});

}  // namespace

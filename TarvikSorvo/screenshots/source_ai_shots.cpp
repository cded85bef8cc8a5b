// The origin form for an API and a SQLite source, the AI side panel with
// and without a proposal, and the settings window's AI tab after a model
// list that failed.

#include <sqlite3.h>
#include <sys/stat.h>

#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <string>

#include "Editor/sorvo_editor.h"
#include "Settings/lm_studio_controls.h"
#include "Settings/settings_ai_tab.h"
#include "Settings/sorvo_settings.h"
#include "sorvo_model.h"
#include "sorvo_shot.h"
#include "tarvik_ui/disclosure_group.h"
#include "tarvik_ui/shared_defaults.h"

namespace {

SorvoEditor* editor(SorvoShotScene& scene) { return scene.find<SorvoEditor>(QStringLiteral("editor")); }

// Files the shots make; they live as long as the driver.
QTemporaryDir& scratch() {
  // Created on first use and shared by the shots that need files. QTemporaryDir removes the folder
  // with its contents when the static is destroyed at exit.
  static QTemporaryDir dir;
  return dir;
}

// Makes a SQLite file with three empty tables and returns its path. IF NOT EXISTS lets a second
// call reuse the same file, and the last table name is quoted because it holds spaces and an
// ampersand.
std::string database() {
  const std::string path = (QDir(scratch().path()).filePath(QStringLiteral("shop.sqlite"))).toStdString();
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db,
               "CREATE TABLE IF NOT EXISTS orders (a TEXT); CREATE TABLE IF NOT EXISTS customers (a TEXT);"
               "CREATE TABLE IF NOT EXISTS \"returns & refunds\" (a TEXT);",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return path;
}

// A stand-in Claude tool that answers with a fixed proposal.
std::string proposingTool() {
  const std::string path = (QDir(scratch().path()).filePath(QStringLiteral("claude"))).toStdString();
  std::ofstream script(path);
  // The script first reads its input to the end, so the caller can finish writing before the
  // answer comes. The quoted 'EOF' stops the shell from expanding anything in the JSON, which the
  // raw strings below join into one line.
  script << "#!/bin/sh\ncat >/dev/null\ncat <<'EOF'\n"
         << R"({"explanation":"Keep paid orders, turn amounts into numbers and sum them per region & status.",)"
         << R"("rules":[{"operation":"filter","column":"status","comparison":"equals","value":"paid"},)"
         << R"({"operation":"number","column":"amount"},)"
         << R"({"operation":"aggregate","column":"amount","output":"sales","groupBy":["region","status"],"aggregate":"sum"}]})"
         << "\nEOF\n";
  // Closing flushes the text to disk and must come before the tool is started: Linux refuses to
  // execute a file that is still open for writing.
  script.close();
  ::chmod(path.c_str(), 0755);
  return path;
}

// Keeps the open draft's source for close() to put back.
std::shared_ptr<SorvoSource> kept = std::make_shared<SorvoSource>();

// Builds the `open` of a source shot. `change` edits the draft's source in place, so fields it
// does not set keep the draft's values. Shots using this need restoreSource as their `close`, or
// the next one would start from the changed source.
std::function<void(SorvoShotScene&, SorvoShotSettled)> sourceShot(std::function<void(SorvoSource&)> change,
                                                                  bool expandToken) {
  return [change, expandToken](SorvoShotScene& scene, SorvoShotSettled settled) {
    SorvoEditor* e = editor(scene);
    if (!e || !e->pipe().isCurrent()) return settled(nullptr);
    *kept = e->pipe().get().source;
    // The copy into `kept` has to come before this edit; afterwards the draft no longer holds the
    // source that restoreSource puts back.
    e->pipe().edit([&](SorvoPipeline& p) { change(p.source); });
    e->setSelection(SorvoStage::source());
    if (expandToken) {
      // A missing group does not fail the shot; the picture is then taken without expanding it.
      if (auto* group = scene.find<TarvikDisclosureGroup>(QStringLiteral("tokenGroup"))) group->setExpanded(true);
    }
    settled(scene.mainWindow());
  };
}

void restoreSource(SorvoShotScene& scene) {
  if (SorvoEditor* e = editor(scene)) {
    e->setSelection(std::nullopt);
    // Assigns the whole source back, so a field that only one shot sets, such as arrayKey or
    // table, is undone as well.
    e->pipe().edit([&](SorvoPipeline& p) { p.source = *kept; });
  }
}

const SorvoShotRegistration sourceAPI({
    .window = QStringLiteral("inspector"),
    .state = QStringLiteral("source-api"),
    .open = sourceShot(
        [](SorvoSource& s) {
          s.kind = SorvoSourceKind::http;
          s.location = "https://api.example.com/v1/orders?page=1&size=500";
          s.format = SorvoFormat::json;
          s.arrayKey = "results";
        },
        true),
    .close = restoreSource,
});

const SorvoShotRegistration sourceSQLite({
    .window = QStringLiteral("inspector"),
    .state = QStringLiteral("source-sqlite"),
    .open = sourceShot(
        [](SorvoSource& s) {
          s.kind = SorvoSourceKind::sqlite;
          // database() runs when the shot opens, not at registration, so the file is made only in
          // a run that takes this shot.
          s.location = database();
          s.table = "archived_orders";  // gone from the file: shown first
        },
        false),
    .close = restoreSource,
});

// Both keys are removed again in resetAISettings. A key added here has to be removed there too, or
// later shots would start with it.
void setAISettings(const std::string& provider, const std::string& claudePath) {
  TarvikDefaults& settings = tarvikSharedDefaults();
  settings.setString("sorvoAIProvider", provider);
  settings.setString("sorvoClaudePath", claudePath);
}

// Undoes both AI shots: the stored settings, the proposal, any failure text, the selection and the
// typed instruction. It removes the keys rather than putting earlier values back.
void resetAISettings(SorvoShotScene& scene) {
  TarvikDefaults& settings = tarvikSharedDefaults();
  settings.remove("sorvoAIProvider");
  settings.remove("sorvoClaudePath");
  scene.model().clearProposal();
  scene.model().setFailure(QString());
  if (SorvoEditor* e = editor(scene)) {
    e->setSelection(std::nullopt);
    e->setInstruction(QString());
  }
}

// The AI stage on a previewed draft with an instruction typed.
void openAI(SorvoShotScene& scene, std::function<void(SorvoShotScene&, SorvoEditor*)> then) {
  SorvoEditor* e = editor(scene);
  if (!e || !e->pipe().isCurrent()) return;
  SorvoModel& model = scene.model();
  // An existing preview is reused; when() then calls back at once if the model is idle. Otherwise
  // validate() starts the work, and the wait needs both its end and a preview, so work that ends
  // without one leaves the shot to the driver's time limit.
  if (!model.preview()) model.validate();
  scene.when(
      &model, &SorvoModel::workingChanged, [&model] { return !model.working() && model.preview(); },
      [&scene, e, then] {
        e->setInstruction(QStringLiteral("Sum paid orders per region and status"));
        e->setSelection(SorvoStage::ai());
        then(scene, e);
      });
}

const SorvoShotRegistration aiPanel({
    .window = QStringLiteral("inspector"),
    .state = QStringLiteral("ai"),
    .open =
        [](SorvoShotScene& scene, SorvoShotSettled settled) {
          // Fails the shot at once when there is no editor; openAI would return without calling
          // back, and the driver would wait out its 60 seconds.
          if (!editor(scene)) return settled(nullptr);
          openAI(scene, [settled](SorvoShotScene& s, SorvoEditor*) { settled(s.mainWindow()); });
        },
    .close = resetAISettings,
});

const SorvoShotRegistration aiProposal({
    .window = QStringLiteral("inspector"),
    .state = QStringLiteral("ai-proposal"),
    .open =
        [](SorvoShotScene& scene, SorvoShotSettled settled) {
          if (!editor(scene)) return settled(nullptr);
          // Stored before the panel is opened and the button clicked, so that the suggestion is
          // asked of the script and its fixed answer.
          setAISettings("claude", proposingTool());
          openAI(scene, [settled](SorvoShotScene& s, SorvoEditor*) {
            SorvoModel& model = s.model();
            // click() returns false for a hidden or disabled button; the shot then fails here
            // instead of waiting for an answer nobody asked for.
            if (!s.click(QStringLiteral("suggestButton"))) return settled(nullptr);
            // when() tests its condition immediately, so this relies on the click having already
            // set aiWorking(). Once the work ends, a missing proposal settles with null, which
            // fails the shot.
            s.when(
                &model, &SorvoModel::aiWorkingChanged, [&model] { return !model.aiWorking(); },
                [&s, &model, settled] { settled(model.proposal() ? s.mainWindow() : nullptr); });
          });
        },
    .close = resetAISettings,
});

// The AI tab after "Refresh models" found no server: the line under the
// sections, and the buttons usable again.
const SorvoShotRegistration settingsRefreshFailed({
    .window = QStringLiteral("settings"),
    .state = QStringLiteral("ai-refresh-failed"),
    .open =
        [](SorvoShotScene& scene, SorvoShotSettled settled) {
          // A loopback address, so the request stays on this machine. It is stored before the
          // window opens and refresh() runs; `close` removes it, also after a failed shot.
          tarvikSharedDefaults().setString("sorvoLMEndpoint", "http://127.0.0.1:9");
          if (!scene.trigger(QStringLiteral("settingsAction"))) return settled(nullptr);
          auto* settings = scene.find<SorvoSettings>(QStringLiteral("sorvoSettingsWindow"));
          if (!settings) return settled(nullptr);
          settings->setTab(SorvoSettingsTab::ai);
          SorvoLMStudioControls* controls = settings->aiTab()->controls();
          controls->refresh();
          // Waits only for the refresh to end and does not check that it failed. If the controls
          // are no longer busy when refresh() returns, the shot settles right away.
          scene.when(controls, &SorvoLMStudioControls::changed, [controls] { return !controls->busy(); },
                     [settings, settled] { settled(settings); });
        },
    .close = [](SorvoShotScene&) { tarvikSharedDefaults().remove("sorvoLMEndpoint"); },
});

}  // namespace

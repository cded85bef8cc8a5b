// The home on a library of its own: the dashboard of several pipelines, an
// empty library, a search that matches nothing, the removal question, and
// the History tab of a pipeline with succeeded, failed and cancelled runs.
// These shots need no pipeline open and a library unlike the fixture's, so
// each builds a second model over a temporary data folder and shows it in
// a main window of its own, leaving the fixture's window and model as they
// were for the other shots.

#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>

#include "Editor/sorvo_editor.h"
#include "Home/sorvo_home.h"
#include "main_window.h"
#include "sorvo/date.h"
#include "sorvo/rule.h"
#include "sorvo/store.h"
#include "sorvo_model.h"
#include "sorvo_shot.h"

namespace {

SorvoRun finished(SorvoRunStatus status, double minutesAgo, std::int64_t in, std::int64_t out, std::int64_t bytes) {
  SorvoRun run(status);
  run.started = SorvoDate::now() - minutesAgo * 60;
  run.ended = run.started + 3;
  run.inputRows = in;
  run.outputRows = out;
  run.outputBytes = bytes;
  return run;
}

void validate(SorvoPipeline& pipeline, std::vector<std::string> schema) {
  pipeline.validatedSchema = std::move(schema);
  pipeline.validatedFingerprint = pipeline.fingerprint();
}

SorvoSource source(SorvoSourceKind kind, std::string location, SorvoFormat format = SorvoFormat::csv) {
  SorvoSource s;
  s.kind = kind;
  s.location = std::move(location);
  s.format = format;
  s.credentialID = SorvoUUID::random().text();
  return s;
}

// Four pipelines, one of each state a card shows: an API pipeline with three
// rules, statistics and a recent success every 15 minutes; a SQLite one never
// run, daily at 06:30; a file pipeline whose latest run failed after an older
// success, with "&" and markup in its name; and a sales pipeline with a
// succeeded, a failed and a cancelled run.
SorvoLibrary library(const std::filesystem::path& folder) {
  SorvoPipeline weekly("Weekly orders", source(SorvoSourceKind::http, "https://example.com/api/orders.json",
                                               SorvoFormat::json),
                       (folder / "Reports").string());
  weekly.outputFormat = SorvoFormat::json;
  weekly.rules = {SorvoRule::make(SorvoOperation::filter, "status", "paid"),
                  SorvoRule::make(SorvoOperation::sort, "amount"), SorvoRule::make(SorvoOperation::select)};
  weekly.rules[2].columns = {"id", "amount", "status"};
  weekly.schedule = SorvoSchedule::interval(15);
  validate(weekly, {"id:number", "amount:number", "status:text"});
  weekly.history = {finished(SorvoRunStatus::succeeded, 125, 1480, 1234, 48'213)};

  SorvoPipeline stock("Stock levels", source(SorvoSourceKind::sqlite, (folder / "stock.sqlite").string()),
                      (folder / "Reports").string());
  stock.source.table = "levels";
  stock.rules = {SorvoRule::make(SorvoOperation::trim, "sku")};
  stock.schedule = SorvoSchedule::daily(6, 30);

  SorvoPipeline returns("Returns & refunds <2026>", source(SorvoSourceKind::file, (folder / "returns.csv").string()),
                        (folder / "Reports").string());
  returns.history = {finished(SorvoRunStatus::failed, 30, 0, 0, 0),
                     finished(SorvoRunStatus::succeeded, 60 * 26, 310, 42, 2'048)};
  returns.history[0].error = (folder / "returns.csv").string() + ": No such file or directory";

  SorvoPipeline sales("Sales by region", source(SorvoSourceKind::file, (folder / "orders.csv").string()),
                      (folder / "Results").string());
  sales.rules = {SorvoRule::make(SorvoOperation::number, "amount"), SorvoRule::make(SorvoOperation::aggregate)};
  validate(sales, {"region:text", "amount:text"});
  SorvoRun failed = finished(SorvoRunStatus::failed, 3, 0, 0, 0);
  failed.error = "Column \u2018amount\u2019 is not available for this step.";
  SorvoRun canceled = finished(SorvoRunStatus::canceled, 20, 0, 0, 0);
  canceled.error = "Canceled before publication.";
  SorvoRun succeeded = finished(SorvoRunStatus::succeeded, 90, 4, 2, 32);
  std::filesystem::create_directories(folder / "Results" / "Sorvo-1");
  succeeded.outputPath = (folder / "Results" / "Sorvo-1").string();
  sales.history = {failed, canceled, succeeded};

  SorvoLibrary l;
  l.pipelines = {weekly, stock, returns, sales};
  return l;
}

// The second model and its window, alive from a shot's open to its close.
struct OwnHome {
  QTemporaryDir folder;
  std::unique_ptr<SorvoModel> model;
  std::unique_ptr<SorvoMainWindow> window;
};
std::unique_ptr<OwnHome> own;

SorvoMainWindow* openOwnHome(bool empty, const QString& search = {}) {
  own = std::make_unique<OwnHome>();
  const std::filesystem::path root = std::filesystem::path(own->folder.path().toStdString()) / "data";
  SorvoStore(root).save(empty ? SorvoLibrary{} : library(root));
  own->model = std::make_unique<SorvoModel>(root);
  own->model->setSearch(search);
  own->window = std::make_unique<SorvoMainWindow>(*own->model);
  own->window->resize(1240, 840);
  own->window->show();
  return own->window.get();
}

void closeOwnHome(SorvoShotScene&) { own.reset(); }

const SorvoShotRegistration homeDashboard({
    .window = QStringLiteral("home"),
    .state = QStringLiteral("dashboard"),
    .open = [](SorvoShotScene&, SorvoShotSettled settled) { settled(openOwnHome(false)); },
    .close = closeOwnHome,
});

const SorvoShotRegistration homeEmpty({
    .window = QStringLiteral("home"),
    .state = QStringLiteral("empty-library"),
    .open = [](SorvoShotScene&, SorvoShotSettled settled) { settled(openOwnHome(true)); },
    .close = closeOwnHome,
});

const SorvoShotRegistration homeNoMatch({
    .window = QStringLiteral("home"),
    .state = QStringLiteral("no-match"),
    .open = [](SorvoShotScene&, SorvoShotSettled settled) { settled(openOwnHome(false, QStringLiteral("zebra"))); },
    .close = closeOwnHome,
});

const SorvoShotRegistration homeRemoval({
    .window = QStringLiteral("home"),
    .state = QStringLiteral("removal-alert"),
    .open =
        [](SorvoShotScene&, SorvoShotSettled settled) {
          SorvoMainWindow* window = openOwnHome(false);
          window->home()->requestRemoval(own->model->library().pipelines.at(2).id);
          settled(window->home()->removalAlert());
        },
    .close =
        [](SorvoShotScene& scene) {
          if (own && own->window->home()->removalAlert()) own->window->home()->removalAlert()->reject();
          closeOwnHome(scene);
        },
});

const SorvoShotRegistration historyRuns({
    .window = QStringLiteral("history"),
    .state = QStringLiteral("runs"),
    .open =
        [](SorvoShotScene&, SorvoShotSettled settled) {
          SorvoMainWindow* window = openOwnHome(false);
          own->model->select(own->model->library().pipelines.at(3).id);
          SorvoEditor* editor = window->home()->editor();
          if (!editor) return settled(nullptr);
          editor->setTab(SorvoWorkspaceTab::history);
          settled(window);
        },
    .close = closeOwnHome,
});

}  // namespace

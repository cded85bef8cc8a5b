// The home's and the Data tab's costs on the main thread, offscreen:
// showing a preview of 100,000 rows × 500 columns (build, lay out and paint
// the view as the Data tab holds it), switching it to the source table,
// opening the statistics of its 500 columns,
// showing a dashboard of 500 pipelines, and one search keystroke on it
// (the sidebar and the dashboard both follow the search).
#include <QApplication>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Data/sorvo_preview_view.h"
#include "Home/sorvo_home.h"
#include "sorvo/store.h"
#include "sorvo_model.h"
#include "tarvik_ui/disclosure_group.h"

namespace {

// 100,000 × 500 short text cells (inline, about 800 MB), built once.
std::shared_ptr<const SorvoPreview> widePreview() {
  static const std::shared_ptr<const SorvoPreview> preview = [] {
    constexpr std::size_t rows = 100'000;
    constexpr std::size_t columns = 500;
    std::vector<std::string> names;
    for (std::size_t c = 0; c < columns; ++c) names.push_back("column_" + std::to_string(c));
    std::vector<SorvoRow> data(rows);
    for (std::size_t r = 0; r < rows; ++r) {
      data[r].reserve(columns);
      for (std::size_t c = 0; c < columns; ++c) data[r].push_back(SorvoCell::text(std::to_string(r * 7 + c)));
    }
    auto p = std::make_shared<SorvoPreview>();
    p->input = SorvoTable(names, std::vector<SorvoRow>(data.begin(), data.begin() + 1000));
    p->output = SorvoTable(std::move(names), std::move(data));
    p->profile = SorvoProfile::make(p->input);
    return p;
  }();
  return preview;
}

// The Data tab's frame: a vertical scroll view, 22 of padding.
struct DataTab {
  QScrollArea scroll;
  QWidget* padded = new QWidget;
  explicit DataTab(SorvoPreviewView* view) {
    auto* layout = new QVBoxLayout(padded);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->addWidget(view);
    scroll.setWidgetResizable(true);
    scroll.setWidget(padded);
    scroll.resize(1000, 760);
    scroll.show();
  }
};

void BM_PreviewShowLargeTable(benchmark::State& state) {
  const auto preview = widePreview();
  for (auto _ : state) {
    auto* view = new SorvoPreviewView(preview, true);
    DataTab tab(view);
    QImage picture = tab.scroll.grab().toImage();
    benchmark::DoNotOptimize(picture.bits());
  }
}
BENCHMARK(BM_PreviewShowLargeTable)->Unit(benchmark::kMillisecond);

void BM_PreviewSwitchToSource(benchmark::State& state) {
  auto* view = new SorvoPreviewView(widePreview(), true);
  DataTab tab(view);
  bool input = false;
  for (auto _ : state) {
    input = !input;
    view->setShowInput(input);
    QImage picture = tab.scroll.grab().toImage();
    benchmark::DoNotOptimize(picture.bits());
  }
}
BENCHMARK(BM_PreviewSwitchToSource)->Unit(benchmark::kMillisecond);

// Opening the statistics of all 500 columns (built on first opening).
void BM_PreviewOpenStatistics(benchmark::State& state) {
  const auto preview = widePreview();
  for (auto _ : state) {
    state.PauseTiming();
    auto* view = new SorvoPreviewView(preview, true);
    DataTab tab(view);
    tab.scroll.grab();
    state.ResumeTiming();
    view->findChild<TarvikDisclosureGroup*>(QStringLiteral("previewStatistics"))->setExpanded(true);
    QImage picture = tab.scroll.grab().toImage();
    benchmark::DoNotOptimize(picture.bits());
  }
}
BENCHMARK(BM_PreviewOpenStatistics)->Unit(benchmark::kMillisecond);

// A library of 500 pipelines, saved once in a temporary folder.
struct Library {
  QTemporaryDir folder;
  std::filesystem::path root;
  Library() : root(std::filesystem::path(folder.path().toStdString()) / "data") {
    SorvoLibrary library;
    for (int i = 0; i < 500; ++i) {
      SorvoSource source;
      source.location = "/data/orders-" + std::to_string(i) + ".csv";
      source.credentialID = SorvoUUID::random().text();
      SorvoPipeline p((i % 3 ? "Weekly orders " : "Stock levels ") + std::to_string(i), source, "/data/out");
      p.rules = {SorvoRule::make(SorvoOperation::trim, "region"), SorvoRule::make(SorvoOperation::number, "amount")};
      p.validatedSchema = std::vector<std::string>{"region:text", "amount:text"};
      p.validatedFingerprint = p.fingerprint();
      SorvoRun run(SorvoRunStatus::succeeded);
      run.outputRows = 1234;
      run.outputBytes = 56'789;
      p.history = std::vector<SorvoRun>(static_cast<std::size_t>(i % 5 + 1), run);
      library.pipelines.push_back(std::move(p));
    }
    SorvoStore(root).save(library);
  }
};

Library& library() {
  static Library l;
  return l;
}

void BM_DashboardShowFiveHundred(benchmark::State& state) {
  SorvoModel model(library().root);
  for (auto _ : state) {
    SorvoHome home(model);
    home.resize(1240, 840);
    home.show();
    QImage picture = home.grab().toImage();
    benchmark::DoNotOptimize(picture.bits());
  }
}
BENCHMARK(BM_DashboardShowFiveHundred)->Unit(benchmark::kMillisecond);

void BM_DashboardSearchKeystroke(benchmark::State& state) {
  SorvoModel model(library().root);
  SorvoHome home(model);
  home.resize(1240, 840);
  home.show();
  home.grab();
  // Alternates between "Weekly" (two thirds kept) and "Weekly " (the same
  // ones), as typing and deleting a space does; every step refilters and
  // repaints the whole window.
  bool space = false;
  for (auto _ : state) {
    space = !space;
    model.setSearch(space ? QStringLiteral("weekly ") : QStringLiteral("weekly"));
    QImage picture = home.grab().toImage();
    benchmark::DoNotOptimize(picture.bits());
  }
}
BENCHMARK(BM_DashboardSearchKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

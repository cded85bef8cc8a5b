// Result encoders on the generated orders: MB/s of output bytes. csvData runs
// on the CSV-read table (all text), jsonData on the JSON-read table (numbers,
// texts and nulls).
#include <benchmark/benchmark.h>

#include <string>

#include "bench_data.h"

namespace {

const SorvoTable& textTable() {
  static const SorvoTable table = sorvo_bench::makeOrdersTable(1);
  return table;
}
const SorvoTable& typedTable() {
  static const SorvoTable table = sorvo_bench::makeOrdersTypedTable(1);
  return table;
}

void CSVData(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = textTable().csvData();
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["output_MB"] = static_cast<double>(bytes) / 1e6;
}

void JSONData(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = typedTable().jsonData();
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["output_MB"] = static_cast<double>(bytes) / 1e6;
}

}  // namespace

BENCHMARK(CSVData)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(JSONData)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();

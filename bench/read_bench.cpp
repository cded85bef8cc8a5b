// Source readers on the generated orders: MB/s of source bytes, and the heap
// a read table holds (bytes in use after the read minus before, from
// mallinfo2), also as a multiple of the source size.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <optional>
#include <string>

#include "bench_data.h"

namespace {

const std::string& ordersCSV() {
  static const std::string data = sorvo_bench::makeOrdersCSV(1);
  return data;
}
const std::string& ordersJSON() {
  static const std::string data = sorvo_bench::makeOrdersJSON(1);
  return data;
}

template <typename Read>
void measure(benchmark::State& state, const std::string& source, Read read) {
  std::optional<SorvoTable> table;
  for (auto _ : state) {
    table = read(source);
    benchmark::DoNotOptimize(table);
    state.PauseTiming();
    table.reset();  // freeing the table is not part of the read
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));

  malloc_trim(0);
  const std::size_t before = mallinfo2().uordblks;
  table = read(source);
  const std::size_t after = mallinfo2().uordblks;
  const double held = static_cast<double>(after - before);
  state.counters["rows"] = static_cast<double>(table->rows.size());
  state.counters["source_MB"] = static_cast<double>(source.size()) / 1e6;
  state.counters["table_MB"] = held / 1e6;
  state.counters["table_per_source"] = held / static_cast<double>(source.size());
}

void CSVRead(benchmark::State& state) {
  measure(state, ordersCSV(), [](const std::string& s) { return SorvoTable::csv(s, ',', SorvoTable::rowLimit); });
}
void JSONRead(benchmark::State& state) {
  measure(state, ordersJSON(), [](const std::string& s) { return SorvoTable::json(s, ""); });
}

}  // namespace

BENCHMARK(CSVRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(JSONRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();

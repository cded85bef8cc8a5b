// Rule engine and statistics on the 100,000-row generated orders as the CSV
// reader leaves them (every cell text): a realistic rule list, an aggregate by
// two group columns, and the statistics record.
// Besides time, each benchmark reports how much memory one run needs beyond
// the input table ("extra_MB"), next to the table's own size ("table_MB").

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "bench_data.h"
#include "sorvo/profile.h"
#include "sorvo/rules.h"

namespace {

// Resident and peak resident set size of this process in bytes.
std::int64_t statusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::string(key).size())) * 1024;
  return 0;
}

void resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

struct Fixture {
  std::int64_t before = (malloc_trim(0), statusBytes("VmRSS:"));
  SorvoTable table = sorvo_bench::makeOrdersTable(1);
  std::int64_t tableBytes = statusBytes("VmRSS:") - before;
};

const Fixture& fixture() {
  static const Fixture f;
  return f;
}

std::vector<SorvoRule> ruleList() {
  using Op = SorvoOperation;
  return {SorvoRule::make(Op::trim, "customer"),
          SorvoRule::make(Op::number, "quantity"),
          SorvoRule::make(Op::number, "unit_price"),
          SorvoRule::make(Op::filter, "unit_price", "10", "", {}, {}, SorvoComparison::greaterThan),
          SorvoRule::make(Op::deduplicate),
          SorvoRule::make(Op::sort, "unit_price", "", "", {}, {}, SorvoComparison::equals, SorvoAggregate::count, false),
          SorvoRule::make(Op::select, "", "", "",
                          {"order_id", "order_date", "region", "city", "customer", "quantity", "unit_price"})};
}

// Runs `work` once outside the timing to record the memory it needs beyond
// what is already resident, then times it.
template <typename Work>
void measure(benchmark::State& state, Work work) {
  malloc_trim(0);  // freed heap would otherwise hide what the run needs
  resetPeak();
  const std::int64_t resident = statusBytes("VmRSS:");
  work();
  const std::int64_t extra = statusBytes("VmHWM:") - resident;
  for (auto _ : state) work();
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(fixture().table.rows.size()));
  state.counters["table_MB"] = static_cast<double>(fixture().tableBytes) / 1e6;
  state.counters["extra_MB"] = static_cast<double>(extra) / 1e6;
}

void BM_RuleList(benchmark::State& state) {
  const SorvoTable& table = fixture().table;
  const auto rules = ruleList();
  measure(state, [&] {
    SorvoTable out = SorvoRules::apply(table, rules);
    benchmark::DoNotOptimize(out.rows.data());
  });
}

void BM_AggregateSumByTwoColumns(benchmark::State& state) {
  const SorvoTable numeric = SorvoRules::apply(fixture().table, {SorvoRule::make(SorvoOperation::number, "unit_price")});
  const std::vector<SorvoRule> rules = {SorvoRule::make(SorvoOperation::aggregate, "unit_price", "", "total", {},
                                                        {"region", "city"}, SorvoComparison::equals,
                                                        SorvoAggregate::sum)};
  measure(state, [&] {
    SorvoTable out = SorvoRules::apply(numeric, rules);
    benchmark::DoNotOptimize(out.rows.data());
  });
}

void BM_Statistics(benchmark::State& state) {
  // Statistics of the table as a run would see it: quantities and prices typed.
  const SorvoTable typed = SorvoRules::apply(fixture().table, {SorvoRule::make(SorvoOperation::number, "quantity"),
                                                               SorvoRule::make(SorvoOperation::number, "unit_price")});
  measure(state, [&] {
    SorvoProfile profile = SorvoProfile::make(typed);
    benchmark::DoNotOptimize(profile.columns.data());
  });
}

}  // namespace

BENCHMARK(BM_RuleList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AggregateSumByTwoColumns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Statistics)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

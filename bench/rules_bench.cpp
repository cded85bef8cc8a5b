// Rule engine and statistics on the 100,000-row benchmark table: a realistic
// rule list, an aggregate by two group columns, and the statistics record.
// Besides time, each benchmark reports how much memory one run needs beyond
// the input table ("extra_MB"), next to the table's own size ("table_MB").

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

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

// Deterministic stand-in for the shared CSV generator's records: 20 text
// columns as the CSV reader leaves them (every cell text), with padded names,
// prices with two decimals, some empty cells, some non-ASCII text and some
// repeated rows.
SorvoTable makeTable() {
  std::uint64_t state = 0x5EED5EEDull;
  auto next = [&state](std::uint64_t bound) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % bound;
  };
  const char* regions[] = {"North", "South", "East", "West", "Central"};
  const char* cities[] = {"Oslo", "Bergen", "Zürich", "Kraków", "Porto", "Lyon", "Gent", "Malmö", "Riga", "Tartu",
                          "Cork", "Brno"};
  const char* products[] = {"Widget", "Gadget", "Sprocket", "Gizmo", "Doohickey", "Thingamajig"};
  const char* channels[] = {"web", "store", "phone", "partner"};
  const char* notes[] = {"ok", "call back, later", "said \"fine\"", "line one\nline two", "café crème",
                         "👍 thanks", "e\xCC\x81t\xC3\xA9", ""};
  std::vector<std::string> columns = {"id",      "date",   "region",  "city",   "product", "quantity", "price",
                                      "discount", "customer", "email", "note",  "status",  "channel",  "rating",
                                      "country", "code",   "flag",    "comment", "tag",    "extra"};
  std::vector<SorvoRow> rows;
  rows.reserve(100'000);
  for (std::uint64_t i = 0; i < 100'000; ++i) {
    if (i % 50 == 49) {  // an exact repeat of an earlier row
      rows.push_back(rows[next(rows.size())]);
      continue;
    }
    SorvoRow row;
    row.reserve(columns.size());
    const std::uint64_t customer = next(5000);
    auto text = [&row](const std::string& s) { row.push_back(SorvoCell::text(s)); };
    text(std::to_string(100000 + i));
    text(std::string("2024-") + std::to_string(1 + next(12)) + "-" + std::to_string(1 + next(28)));
    text(regions[next(5)]);
    text(cities[next(12)]);
    text(products[next(6)]);
    text(next(40) == 0 ? "" : std::to_string(1 + next(500)));
    const std::uint64_t cents = next(2'000'000);
    text(std::to_string(cents / 100) + "." + (cents % 100 < 10 ? "0" : "") + std::to_string(cents % 100));
    text(std::string("0.") + std::to_string(next(30)));
    text((next(4) == 0 ? "  Customer " : "Customer ") + std::to_string(customer) + (next(4) == 0 ? " " : ""));
    text(std::string("c") + std::to_string(customer) + "@example.org");
    text(notes[next(8)]);
    text(next(10) == 0 ? "returned" : "shipped");
    text(channels[next(4)]);
    text(std::to_string(1 + next(5)));
    text(next(3) == 0 ? "NO" : "SE");
    text(std::string("K-") + std::to_string(next(100000)));
    text(next(2) ? "true" : "false");
    text(next(5) == 0 ? "Ünïcödé comment" : "plain comment text");
    text(std::string("tag") + std::to_string(next(20)));
    text("");
    rows.push_back(std::move(row));
  }
  return SorvoTable(std::move(columns), std::move(rows));
}

struct Fixture {
  std::int64_t before = statusBytes("VmRSS:");
  SorvoTable table = makeTable();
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
          SorvoRule::make(Op::number, "price"),
          SorvoRule::make(Op::filter, "price", "10", "", {}, {}, SorvoComparison::greaterThan),
          SorvoRule::make(Op::deduplicate),
          SorvoRule::make(Op::sort, "price", "", "", {}, {}, SorvoComparison::equals, SorvoAggregate::count, false),
          SorvoRule::make(Op::select, "", "", "", {"id", "date", "region", "city", "customer", "quantity", "price"})};
}

// Runs `work` once outside the timing to record the memory it needs beyond
// what is already resident, then times it.
template <typename Work>
void measure(benchmark::State& state, Work work) {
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
  const SorvoTable numeric = SorvoRules::apply(fixture().table, {SorvoRule::make(SorvoOperation::number, "price")});
  const std::vector<SorvoRule> rules = {SorvoRule::make(SorvoOperation::aggregate, "price", "", "total", {},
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
                                                               SorvoRule::make(SorvoOperation::number, "price")});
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

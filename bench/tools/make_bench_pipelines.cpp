// Writes the benchmark pipelines for scripts/sorvo-run into <folder>: one per
// source made by make_bench_data and make_bench_sqlite (orders.csv,
// orders.json, orders.db in the same folder), each with the benchmark rule
// list (trim, number twice, filter, deduplicate, sort, select) and publishing
// into <folder>/results as CSV, and "orders-csv-sums" over the CSV source
// with a filter, a number rule and sums by region and city.
//   make_bench_pipelines <folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sorvo/json_writer.h"
#include "sorvo/pipeline.h"
#include "sorvo/rule.h"

namespace {

std::vector<SorvoRule> benchmarkRules() {
  using Op = SorvoOperation;
  return {SorvoRule::make(Op::trim, "customer"),
          SorvoRule::make(Op::number, "quantity"),
          SorvoRule::make(Op::number, "unit_price"),
          SorvoRule::make(Op::filter, "unit_price", "10", "", {}, {}, SorvoComparison::greaterThan),
          SorvoRule::make(Op::deduplicate),
          SorvoRule::make(Op::sort, "unit_price", "", "", {}, {}, SorvoComparison::equals, SorvoAggregate::count,
                          false),
          SorvoRule::make(Op::select, "", "", "", {"order_id", "order_date", "region", "city", "customer", "quantity",
                                                   "unit_price", "total"})};
}

std::vector<SorvoRule> sumRules() {
  using Op = SorvoOperation;
  return {SorvoRule::make(Op::filter, "status", "delivered", "", {}, {}, SorvoComparison::equals),
          SorvoRule::make(Op::number, "total"),
          SorvoRule::make(Op::aggregate, "total", "", "revenue", {}, {"region", "city"}, SorvoComparison::equals,
                          SorvoAggregate::sum)};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = std::filesystem::absolute(argv[1]);
  struct Source {
    const char* name;
    SorvoSourceKind kind;
    const char* file;
    SorvoFormat format;
    std::vector<SorvoRule> rules;
  };
  const Source sources[] = {
      {"orders-csv", SorvoSourceKind::file, "orders.csv", SorvoFormat::csv, benchmarkRules()},
      {"orders-json", SorvoSourceKind::file, "orders.json", SorvoFormat::json, benchmarkRules()},
      {"orders-sqlite", SorvoSourceKind::sqlite, "orders.db", SorvoFormat::csv, benchmarkRules()},
      {"orders-csv-sums", SorvoSourceKind::file, "orders.csv", SorvoFormat::csv, sumRules()},
  };
  for (const auto& s : sources) {
    SorvoSource source;
    source.kind = s.kind;
    source.location = (folder / s.file).string();
    source.format = s.format;
    if (s.kind == SorvoSourceKind::sqlite) source.table = "orders";
    SorvoPipeline pipeline(s.name, source, (folder / "results").string());
    pipeline.rules = s.rules;
    const auto path = folder / (std::string(s.name) + ".pipeline.json");
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << SorvoJSON::write(pipeline.toJSON(), SorvoJSON::Layout::pretty);
    std::printf("%s\n", path.c_str());
  }
  return 0;
}

// Writes the benchmark pipelines for scripts/sorvo-run into <folder>: one per
// source made by make_bench_data and make_bench_sqlite (orders.csv,
// orders.json, orders.db in the same folder), each with the benchmark rule
// list and publishing into <folder>/results as CSV.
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
  };
  const Source sources[] = {
      {"orders-csv", SorvoSourceKind::file, "orders.csv", SorvoFormat::csv},
      {"orders-json", SorvoSourceKind::file, "orders.json", SorvoFormat::json},
      {"orders-sqlite", SorvoSourceKind::sqlite, "orders.db", SorvoFormat::csv},
  };
  for (const auto& s : sources) {
    SorvoSource source;
    source.kind = s.kind;
    source.location = (folder / s.file).string();
    source.format = s.format;
    if (s.kind == SorvoSourceKind::sqlite) source.table = "orders";
    SorvoPipeline pipeline(s.name, source, (folder / "results").string());
    pipeline.rules = benchmarkRules();
    const auto path = folder / (std::string(s.name) + ".pipeline.json");
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << SorvoJSON::write(pipeline.toJSON(), SorvoJSON::Layout::pretty);
    std::printf("%s\n", path.c_str());
  }
  return 0;
}

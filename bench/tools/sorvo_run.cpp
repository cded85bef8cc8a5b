// sorvo_run PIPELINE.json [--preview-only [--validated-out FILE] | --publish-only] [--repeat N]
//
// A developer tool: reads one pipeline in the saved library's JSON form,
// previews it, records the schema and fingerprint as a successful preview
// does, and publishes it with a fresh run id. The bearer token of an HTTP
// source comes from SORVO_BEARER. Prints exactly one line to stdout:
// "published <output path>", "previewed <input rows> <output rows>" with
// --preview-only, or "error: <message>" (exit status 1), control characters
// escaped so the line stays one line.
//
// Each half can be measured alone: --preview-only --validated-out FILE also
// writes the pipeline as the successful preview leaves it (schema and
// fingerprint recorded), and --publish-only runs a pipeline exactly as a
// schedule does, without a preview first, so one that is not validated gets
// the run's own refusal. With --repeat N it runs N times and prints the
// minimum and median wall time of each phase to stderr; --repeat 1 gives
// the phases of a fresh process.
//
// The process ends without releasing what it built: the operating system
// takes the memory back at once, and a measured run should not pay for
// freeing tables that nobody reads again.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "driver_output.h"
#include "sorvo/error.h"
#include "sorvo/executor.h"
#include "sorvo/file_io.h"
#include "sorvo/json_writer.h"
#include "sorvo/pipeline.h"

namespace {

struct Options {
  std::string pipelinePath;
  bool previewOnly = false;
  bool publishOnly = false;
  std::string validatedOut;
  int repeat = 1;
  bool reportPhases = false;  // --repeat given, even once
};

struct Failure {
  std::string message;
};

constexpr const char* kUsage =
    "usage: sorvo_run PIPELINE.json [--preview-only [--validated-out FILE] | --publish-only] [--repeat N]";

Options parseArguments(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--preview-only") {
      o.previewOnly = true;
    } else if (arg == "--publish-only") {
      o.publishOnly = true;
    } else if (arg == "--validated-out" && i + 1 < argc) {
      o.validatedOut = argv[++i];
    } else if (arg == "--repeat" && i + 1 < argc) {
      o.repeat = std::atoi(argv[++i]);
      o.reportPhases = true;
      if (o.repeat < 1) throw Failure{"--repeat takes a positive count."};
    } else if (o.pipelinePath.empty() && !arg.starts_with("--")) {
      o.pipelinePath = arg;
    } else {
      throw Failure{kUsage};
    }
  }
  if (o.pipelinePath.empty() || (o.previewOnly && o.publishOnly) || (!o.validatedOut.empty() && !o.previewOnly))
    throw Failure{kUsage};
  return o;
}

const char* phaseName(SorvoPhase phase) {
  switch (phase) {
    case SorvoPhase::read: return "read";
    case SorvoPhase::rules: return "rules";
    case SorvoPhase::statistics: return "statistics";
    case SorvoPhase::encode: return "encode";
    case SorvoPhase::write: return "write";
  }
  return "?";
}

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Wall times in seconds per labelled phase, one entry per repetition.
using Timings = std::map<std::string, std::vector<double>>;

void report(const Timings& timings) {
  std::fprintf(stderr, "%-20s %10s %10s\n", "phase", "min ms", "median ms");
  for (const auto& [label, raw] : timings) {
    std::vector<double> values = raw;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    std::fprintf(stderr, "%-20s %10.2f %10.2f\n", label.c_str(), values.front() * 1e3, median * 1e3);
  }
}

// Prints the one line and ends the process, without running destructors.
[[noreturn]] void finish(std::string_view head, std::string_view text, int status) {
  printDriverLine(head, text);
  std::fflush(stderr);
  ::_exit(status);
}

int runDriver(const Options& options) {
  // Kept alive to the end on purpose: see finish().
  auto* pipeline = new SorvoPipeline(SorvoPipeline::fromJSON(SorvoFiles::read(options.pipelinePath)));
  std::optional<std::string> bearer;
  if (const char* token = std::getenv("SORVO_BEARER")) bearer = token;

  Timings timings;
  std::string head;
  std::string line;
  for (int i = 0; i < options.repeat; ++i) {
    const auto observe = [&timings](const char* stage) {
      return [&timings, stage](SorvoPhase phase, double s) {
        timings[std::string(stage) + "." + phaseName(phase)].push_back(s);
      };
    };
    const auto start = std::chrono::steady_clock::now();
    if (!options.publishOnly) {
      auto* shown = new SorvoPreview(SorvoExecutor::preview(*pipeline, bearer, {}, observe("preview")));
      pipeline->validatedSchema = shown->input.schema();
      pipeline->validatedFingerprint = pipeline->fingerprint();
      head = "previewed ";
      line = std::to_string(shown->input.rows.size()) + " " + std::to_string(shown->output.rows.size());
      // The app keeps only what it shows, so a publish that follows starts
      // with the preview's tables gone; the last one is left to the exit.
      if (i + 1 < options.repeat || !options.previewOnly) delete shown;
    }
    if (options.previewOnly) {
      timings["total (preview)"].push_back(seconds(start));
      continue;
    }
    const SorvoRun record = SorvoExecutor::run(*pipeline, bearer, SorvoUUID::random(), {}, observe("run"));
    timings[options.publishOnly ? "total (publish)" : "total (preview+run)"].push_back(seconds(start));
    head = "published ";
    line = record.outputPath.value_or("");
  }
  if (!options.validatedOut.empty())
    SorvoFiles::writeAtomically(options.validatedOut, SorvoJSON::write(pipeline->toJSON(), SorvoJSON::Layout::pretty),
                                0644, SorvoFiles::ExistingMode::replace);
  if (options.reportPhases) report(timings);
  finish(head, line, 0);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return runDriver(parseArguments(argc, argv));
  } catch (const Failure& f) {
    finish("error: ", f.message, 1);
  } catch (const SorvoError& e) {
    finish("error: ", e.message(), 1);
  } catch (const std::exception& e) {
    finish("error: ", e.what(), 1);
  }
}

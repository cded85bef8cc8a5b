#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "sorvo/executor.h"
#include "sorvo/json_writer.h"
#include "sorvo/pipeline.h"
#include "support/connector_temp_folder.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  std::string out;
  int status = -1;
};

// Runs the pipeline driver and collects its standard output and exit status.
Outcome runDriver(const std::string& arguments) {
  Outcome o;
  const std::string command = std::string("'") + SORVO_RUN_PATH + "' " + arguments + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return o;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) o.out.append(buffer, got);
  const int raw = pclose(pipe);
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return o;
}

std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DriverTest, PublishesPreviewsAndReportsErrorsOnOneLine) {
  ConnectorTempFolder folder;
  SorvoSource source;
  source.kind = SorvoSourceKind::file;
  source.location = folder.write("source.csv", "name,price\nb,2\na,10\nb,2\n").string();
  SorvoPipeline pipeline("Prices", source, (folder / "results").string());
  pipeline.rules = {SorvoRule::make(SorvoOperation::deduplicate),
                    SorvoRule::make(SorvoOperation::sort, "name")};

  struct Case {
    const char* name;
    SorvoFormat format;
    std::string destination;
    const char* flags;
    std::string expectedPrefix;  // "published " is checked against the folder
  };
  const Case cases[] = {
      {"csv", SorvoFormat::csv, (folder / "results").string(), "", "published "},
      {"json", SorvoFormat::json, (folder / "results").string(), "", "published "},
      {"preview only", SorvoFormat::csv, (folder / "results").string(), "--preview-only", "previewed 3 2\n"},
      {"refused", SorvoFormat::tsv, (folder / "results").string(), "",
       "error: Choose an output folder and CSV or JSON format.\n"},
      {"relative", SorvoFormat::csv, "results", "", "error: Choose an output folder and CSV or JSON format.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pipeline.outputFormat = c.format;
    pipeline.destination = c.destination;
    const fs::path file = folder.write(std::string(c.name) + ".json",
                                       SorvoJSON::write(pipeline.toJSON(), SorvoJSON::Layout::pretty));
    const Outcome o = runDriver("'" + file.string() + "' " + c.flags);
    if (c.expectedPrefix != "published ") {
      EXPECT_EQ(o.out, c.expectedPrefix);
      EXPECT_EQ(o.status, c.expectedPrefix.starts_with("error: ") ? 1 : 0);
      continue;
    }
    EXPECT_EQ(o.status, 0);
    ASSERT_TRUE(o.out.starts_with("published ") && o.out.ends_with("\n")) << o.out;
    const fs::path published = o.out.substr(10, o.out.size() - 11);
    EXPECT_EQ(published.parent_path(), folder / "results");
    const SorvoPreview shown = SorvoExecutor::preview(pipeline, std::nullopt, {});
    if (c.format == SorvoFormat::json) {
      EXPECT_EQ(fileBytes(published / "data.json"), shown.output.jsonData());
    } else {
      EXPECT_EQ(fileBytes(published / "data.csv"), "name,price\r\na,10\r\nb,2\r\n");
    }
    EXPECT_TRUE(fs::exists(published / "run.json"));
    EXPECT_TRUE(fs::exists(published / "profile.json"));
  }

  const Outcome missing = runDriver("'" + (folder / "nowhere.json").string() + "'");
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(missing.out.starts_with("error: ")) << missing.out;
  EXPECT_EQ(std::count(missing.out.begin(), missing.out.end(), '\n'), 1);
}

// The two halves measured apart: the preview writes the pipeline as a
// successful preview leaves it, and the publish runs that file alone. A
// pipeline that was never previewed gets the run's refusal.
TEST(DriverTest, PreviewAndPublishRunApart) {
  ConnectorTempFolder folder;
  SorvoSource source;
  source.kind = SorvoSourceKind::file;
  source.location = folder.write("source.csv", "name,price\nb,2\na,10\nb,2\n").string();
  SorvoPipeline pipeline("Prices", source, (folder / "results").string());
  pipeline.rules = {SorvoRule::make(SorvoOperation::deduplicate)};
  const fs::path plain =
      folder.write("plain.json", SorvoJSON::write(pipeline.toJSON(), SorvoJSON::Layout::pretty));
  const fs::path validated = folder / "validated.json";

  const Outcome refused = runDriver("'" + plain.string() + "' --publish-only");
  EXPECT_EQ(refused.out, "error: Run a successful preview and save this definition before publishing.\n");
  EXPECT_EQ(refused.status, 1);
  EXPECT_FALSE(fs::exists(folder / "results"));

  const Outcome previewed =
      runDriver("'" + plain.string() + "' --preview-only --validated-out '" + validated.string() + "'");
  EXPECT_EQ(previewed.out, "previewed 3 2\n");
  const SorvoPipeline saved = SorvoPipeline::fromJSON(fileBytes(validated));
  EXPECT_TRUE(saved.isValidated());
  EXPECT_EQ(saved.validatedSchema, (std::vector<std::string>{"name:text", "price:text"}));

  const Outcome published = runDriver("'" + validated.string() + "' --publish-only");
  ASSERT_TRUE(published.out.starts_with("published ")) << published.out;
  const fs::path folderPath = published.out.substr(10, published.out.size() - 11);
  EXPECT_EQ(fileBytes(folderPath / "data.csv"), "name,price\r\nb,2\r\na,10\r\n");

  for (const char* flags : {"--publish-only --preview-only", "--validated-out x.json", "--publish-only --validated-out x"}) {
    SCOPED_TRACE(flags);
    const Outcome o = runDriver("'" + plain.string() + "' " + flags);
    EXPECT_TRUE(o.out.starts_with("error: usage: ")) << o.out;
    EXPECT_EQ(o.status, 1);
  }
}

}  // namespace

/*
 * Runs the pipeline driver as a separate process and checks what a caller sees: one line on
 * standard output, the exit status and the files published. Each test writes a source and a
 * pipeline definition into a temporary folder, passes the definition's path on the command line
 * and compares the outcome. One test runs the driver under strace to follow the order of its
 * renames and syncs.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "sorvo/executor.h"
#include "sorvo/json_writer.h"
#include "sorvo/pipeline.h"
#include "support/connector_temp_folder.h"

namespace fs = std::filesystem;

namespace {

// A status of -1 means that the command could not be started or did not exit normally, so it
// matches neither the 0 nor the 1 the tests expect.
struct Outcome {
  std::string out;
  int status = -1;
};

// Runs the pipeline driver and collects its standard output and exit status.
Outcome runDriver(const std::string& arguments) {
  // The arguments are pasted into a shell command as they are, so callers put their own quotes
  // round paths. Standard error is dropped, so an error line found in the output was written to
  // standard output.
  Outcome o;
  const std::string command = std::string("'") + SORVO_RUN_PATH + "' " + arguments + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return o;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) o.out.append(buffer, got);
  // pclose returns a wait status, not an exit code, so it has to be decoded first.
  const int raw = pclose(pipe);
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return o;
}

// A file that can't be opened gives an empty string, which then fails the caller's comparison.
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
  // Of the three data rows one is a repeat, so two remain, and the sort puts a before b. That is
  // where "previewed 3 2" comes from: rows read, then rows left.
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
    // Any line but a publication is known in advance and compared whole. A publication ends in a
    // folder name chosen during the run, so its path is taken from the output instead.
    if (c.expectedPrefix != "published ") {
      EXPECT_EQ(o.out, c.expectedPrefix);
      EXPECT_EQ(o.status, c.expectedPrefix.starts_with("error: ") ? 1 : 0);
      continue;
    }
    EXPECT_EQ(o.status, 0);
    ASSERT_TRUE(o.out.starts_with("published ") && o.out.ends_with("\n")) << o.out;
    // 10 is the length of "published ", and 11 also takes off the final line break.
    const fs::path published = o.out.substr(10, o.out.size() - 11);
    EXPECT_EQ(published.parent_path(), folder / "results");
    // The expected JSON comes from a preview run inside the test, so the driver's file must match
    // it byte for byte. The CSV is spelled out to pin the CRLF line ends and the row order.
    const SorvoPreview shown = SorvoExecutor::preview(pipeline, std::nullopt, {});
    if (c.format == SorvoFormat::json) {
      EXPECT_EQ(fileBytes(published / "data.json"), shown.output.jsonData());
    } else {
      EXPECT_EQ(fileBytes(published / "data.csv"), "name,price\r\na,10\r\nb,2\r\n");
    }
    EXPECT_TRUE(fs::exists(published / "run.json"));
    EXPECT_TRUE(fs::exists(published / "profile.json"));
  }

  // A definition that can't be read must still give one error line and status 1.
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
  // The refusal must come before anything is written, so not even the destination folder may
  // exist.
  EXPECT_FALSE(fs::exists(folder / "results"));

  const Outcome previewed =
      runDriver("'" + plain.string() + "' --preview-only --validated-out '" + validated.string() + "'");
  EXPECT_EQ(previewed.out, "previewed 3 2\n");
  // Reading the file back shows that the preview's mark and schema survive the trip through JSON.
  // The publish run below depends on them, as it gets nothing else from the preview.
  const SorvoPipeline saved = SorvoPipeline::fromJSON(fileBytes(validated));
  EXPECT_TRUE(saved.isValidated());
  EXPECT_EQ(saved.validatedSchema, (std::vector<std::string>{"name:text", "price:text"}));

  const Outcome published = runDriver("'" + validated.string() + "' --publish-only");
  ASSERT_TRUE(published.out.starts_with("published ")) << published.out;
  const fs::path folderPath = published.out.substr(10, published.out.size() - 11);
  // There is no sort rule here, so b stays ahead of a as in the source.
  EXPECT_EQ(fileBytes(folderPath / "data.csv"), "name,price\r\nb,2\r\na,10\r\n");

  // The two modes exclude each other, and --validated-out is accepted only with --preview-only,
  // since it is the preview that produces the validated definition.
  for (const char* flags : {"--publish-only --preview-only", "--validated-out x.json", "--publish-only --validated-out x"}) {
    SCOPED_TRACE(flags);
    const Outcome o = runDriver("'" + plain.string() + "' " + flags);
    EXPECT_TRUE(o.out.starts_with("error: usage: ")) << o.out;
    EXPECT_EQ(o.status, 1);
  }
}

// A publication reported to the caller must survive a crash: after the
// staging folder is renamed into place, the destination folder's entries
// (and those of a folder made for it) reach the disk. Watched with strace,
// since nothing inside the process can see the sync.
TEST(DriverTest, DestinationFolderIsSyncedAfterTheFinalRename) {
  ConnectorTempFolder folder;
  SorvoSource source;
  source.kind = SorvoSourceKind::file;
  source.location = folder.write("source.csv", "name\na\n").string();
  // Neither folder exists yet, so the driver has to make both. Each new folder is an entry in its
  // parent, which is why three folders must be synced: results, made and the temporary folder.
  const fs::path destination = folder / "made" / "results";
  SorvoPipeline pipeline("Names", source, destination.string());
  const fs::path file = folder.write("pipeline.json", SorvoJSON::write(pipeline.toJSON(), SorvoJSON::Layout::pretty));
  const fs::path trace = folder / "trace.txt";
  // LeakSanitizer cannot run under ptrace; the sanitizer build keeps the
  // rest of its checks.
  const std::string command = "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=openat,renameat2,rename,fsync -o '" + trace.string() + "' '" +
                              SORVO_RUN_PATH + "' '" + file.string() + "' >/dev/null 2>&1";
  // strace passes on the exit status of the program it runs, so 0 means that the driver published
  // successfully as well as that strace was found.
  ASSERT_EQ(std::system(command.c_str()), 0) << "strace is needed for this test (scripts/install-deps)";

  std::ifstream lines(trace);
  std::string line;
  bool renamed = false;
  std::map<std::string, std::string> openedFolders;  // descriptor -> path, after the rename
  std::set<std::string> synced;
  while (std::getline(lines, line)) {
    // Only a rename that succeeded counts, and the staging name tells it apart from other renames.
    if (line.find("renameat2(") != std::string::npos && line.find(".sorvo-staging-") != std::string::npos &&
        line.ends_with("= 0"))
      renamed = true;
    // A sync made before the rename can't cover the new entry, so earlier lines are ignored.
    if (!renamed) continue;
    const auto open = line.find("openat(AT_FDCWD, \"");
    if (open != std::string::npos && line.find("O_DIRECTORY") != std::string::npos) {
      // 18 is the length of the text searched for, up to and including the opening quote, so the
      // path starts here.
      const auto start = open + 18;
      const std::string path = line.substr(start, line.find('"', start) - start);
      // The descriptor is the text after the last "= ". A later folder opened on the same number
      // replaces the earlier path. A failed open leaves a key such as "-1 ENOENT …", which no
      // fsync line can match.
      openedFolders[line.substr(line.rfind("= ") + 2)] = path;
    }
    const auto sync = line.find("fsync(");
    if (sync != std::string::npos && line.ends_with("= 0")) {
      // Skips the 6 characters of "fsync(" and stops at the bracket, so "fsync(5)" gives "5", the
      // same form as the map's keys.
      const std::string fd = line.substr(sync + 6, line.find(')', sync) - sync - 6);
      // Descriptors that don't belong to a folder opened after the rename are passed over, and the
      // count check keeps the lookup from adding empty entries.
      if (openedFolders.count(fd)) synced.insert(openedFolders[fd]);
    }
  }
  ASSERT_TRUE(renamed) << fileBytes(trace);
  EXPECT_TRUE(synced.count(destination.string())) << fileBytes(trace);
  EXPECT_TRUE(synced.count((folder / "made").string())) << fileBytes(trace);
  EXPECT_TRUE(synced.count(folder.path().string())) << fileBytes(trace);
}

// Whatever a destination holds, the driver prints one line: control
// characters come out escaped, and a zero byte keeps the whole refusal.
TEST(DriverTest, ControlCharactersInPathsAndMessagesStayOnOneLine) {
  ConnectorTempFolder folder;
  SorvoSource source;
  source.kind = SorvoSourceKind::file;
  source.location = folder.write("source.csv", "name\na\n").string();
  const std::string base = folder.path().string();

  struct Case {
    const char* name;
    std::string destination;
    std::string expected;  // the line; "Sorvo-…" stands for the result folder's name
  };
  // The zero byte needs the explicit length 5, which covers "/nul" and the zero itself; built from
  // a plain C string, the text would end before it. No path can hold that byte, so this case
  // expects the EINVAL message.
  const Case cases[] = {
      {"line break", base + "/res\nults", "published " + base + "/res\\nults/Sorvo-…"},
      {"escape and tab", base + "/a\x1b[31m\tb", "published " + base + "/a\\x1b[31m\\tb/Sorvo-…"},
      {"zero byte", base + std::string("/nul\0x", 5) + "x",
       "error: " + base + "/nul\\0x: " + std::strerror(EINVAL)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SorvoPipeline pipeline("Names", source, c.destination);
    const fs::path file = folder.write("pipeline.json", SorvoJSON::write(pipeline.toJSON(), SorvoJSON::Layout::pretty));
    const Outcome o = runDriver("'" + file.string() + "'");
    // A raw line break from the path would make the count 2.
    ASSERT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 1) << o.out;
    ASSERT_TRUE(o.out.ends_with("\n"));
    std::string line = o.out.substr(0, o.out.size() - 1);
    // The result folder's own name differs from run to run, so it is cut back to the placeholder
    // before comparing. Error lines are compared as they are.
    const auto name = line.rfind("/Sorvo-");
    if (c.expected.ends_with("/Sorvo-…") && name != std::string::npos) line = line.substr(0, name) + "/Sorvo-…";
    EXPECT_EQ(line, c.expected);
    EXPECT_EQ(o.status, c.expected.starts_with("error: ") ? 1 : 0);
    if (o.status == 0) {
      // Only the printed line is escaped: the folder on disk must carry the raw characters.
      EXPECT_TRUE(fs::is_directory(c.destination));
    }
  }
}

}  // namespace

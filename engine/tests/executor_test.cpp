/*
 * Drives previews and runs of a small pipeline against real files and checks both the returned
 * record and what is left on disk. Most tests build a pipeline over a source in the fixture's
 * folder, record a validation for it, then run it and list the destination. A run needs a recorded
 * schema and a fingerprint that matches the definition, so the definition is changed before these
 * are recorded unless a refusal is wanted. Refused, cancelled and failed runs must leave no result
 * folder, and a published one must appear whole.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <system_error>
#include <vector>

#include "sorvo/executor.h"
#include "sorvo/json_writer.h"
#include "sorvo/error.h"
#include "support/connector_error_text.h"
#include "support/connector_temp_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr char kDestinationMessage[] = "Choose an output folder and CSV or JSON format.";
constexpr char kNotValidated[] = "Run a successful preview and save this definition before publishing.";
constexpr char kSchemaChanged[] = "The source schema changed. Review a new preview before running again.";
constexpr char kTooLarge[] = "The generated output exceeds the 60 MB publication limit.";
// The limit counts binary megabytes: 60 * 1024 * 1024 = 62,914,560 bytes.
constexpr std::size_t kPublicationLimit = 62'914'560;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a mismatch
// with the expected bytes.
std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A missing folder and an empty one both give an empty set; tests that care about the difference
// also ask fs::exists.
std::set<std::string> entries(const fs::path& folder) {
  std::set<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

SorvoSource csvFile(const fs::path& path) {
  SorvoSource s;
  s.kind = SorvoSourceKind::file;
  s.location = path.string();
  s.format = SorvoFormat::csv;
  return s;
}

// Records what a successful preview records: the source schema and the
// definition fingerprint.
void validate(SorvoPipeline& pipeline) {
  // The preview really reads the source, so the file has to exist and the destination has to pass
  // its check before this is called.
  pipeline.validatedSchema = SorvoExecutor::preview(pipeline, std::nullopt, {}).input.schema();
  pipeline.validatedFingerprint = pipeline.fingerprint();
}

class ExecutorTest : public ::testing::Test {
 protected:
  // Each call writes source.csv again, so pipelines made in one test share that file. The default
  // rows come in the order b, a, c, which lets the sort rule show in the output.
  SorvoPipeline makePipeline(const std::string& csv = "name,price\nb,2\na,10\nc,x\n") {
    const fs::path source = folder_.write("source.csv", csv);
    SorvoPipeline p("Prices", csvFile(source), destination_.string());
    p.rules = {SorvoRule::make(SorvoOperation::sort, "name")};
    return p;
  }

  // Declared before destination_, whose initializer uses it; members are initialized in
  // declaration order.
  ConnectorTempFolder folder_;
  // Neither level exists at first, so a run has to create both, and a look at "out" alone tells
  // whether anything was created.
  fs::path destination_ = folder_ / "out" / "nested";
};

TEST_F(ExecutorTest, DestinationAndFormatAreCheckedBeforeTheSourceIsRead) {
  struct Case {
    const char* name;
    std::string destination;
    SorvoFormat format;
  };
  const Case cases[] = {
      {"empty", "", SorvoFormat::csv},
      {"relative", "out/results", SorvoFormat::csv},
      {"home shorthand", "~/results", SorvoFormat::json},
      {"tsv output", "/tmp/results", SorvoFormat::tsv},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SorvoPipeline p = makePipeline();
    p.source.location = (folder_ / "missing.csv").string();  // reading it would fail differently
    p.destination = c.destination;
    p.outputFormat = c.format;
    EXPECT_EQ(errorOf([&] { SorvoExecutor::preview(p, std::nullopt, {}); }), kDestinationMessage);
    // With both validation fields filled in, a run refused here cannot be blamed on a missing
    // validation; the message has to come from the destination check.
    p.validatedSchema = std::vector<std::string>{};
    p.validatedFingerprint = p.fingerprint();
    EXPECT_EQ(errorOf([&] { SorvoExecutor::run(p, std::nullopt, SorvoUUID::random(), {}); }), kDestinationMessage);
  }
}

TEST_F(ExecutorTest, PreviewReadsAppliesAndProfilesWithoutWriting) {
  SorvoPipeline p = makePipeline();
  const SorvoPreview shown = SorvoExecutor::preview(p, std::nullopt, {});
  EXPECT_EQ(shown.input.rows.size(), 3u);
  // The input starts with b; the sort by name moves the row a,10 to the front.
  EXPECT_EQ(shown.output.rows[0][0], SorvoCell::text("a"));
  ASSERT_TRUE(shown.profile.has_value());
  EXPECT_EQ(*shown.profile, SorvoProfile::make(shown.output));
  EXPECT_FALSE(fs::exists(folder_ / "out")) << "a preview created the destination";

  p.includeProfile = false;
  EXPECT_FALSE(SorvoExecutor::preview(p, std::nullopt, {}).profile.has_value());
}

TEST_F(ExecutorTest, RunRefusesAPipelineThatIsNotValidated) {
  // Three ways to be unvalidated: nothing recorded, a fingerprint made stale by a rule added
  // later, and a current fingerprint without a schema.
  SorvoPipeline fresh = makePipeline();
  SorvoPipeline changed = makePipeline();
  validate(changed);
  changed.rules.push_back(SorvoRule::make(SorvoOperation::trim, "name"));
  SorvoPipeline noSchema = makePipeline();
  validate(noSchema);
  noSchema.validatedSchema.reset();
  for (const SorvoPipeline* p : {&fresh, &changed, &noSchema}) {
    EXPECT_EQ(errorOf([&] { SorvoExecutor::run(*p, std::nullopt, SorvoUUID::random(), {}); }), kNotValidated);
  }
  std::stop_source stopped;
  stopped.request_stop();
  // This pipeline is unvalidated as well, yet the cancellation is what gets reported, so the stop
  // is checked ahead of the validation.
  EXPECT_THROW(SorvoExecutor::run(fresh, std::nullopt, SorvoUUID::random(), stopped.get_token()), SorvoCancelled);
  EXPECT_FALSE(fs::exists(folder_ / "out"));
}

TEST_F(ExecutorTest, SourceWhoseSchemaChangedIsRefusedBeforeAnyFolder) {
  struct Case {
    const char* name;
    std::string changedSource;
  };
  // Schema entries hold a column's name and its kind of cell, as in "name:text". That is why a
  // source with the same header but no rows counts as changed too.
  const Case cases[] = {
      {"gained a column", "name,price,extra\nb,2,1\n"},
      {"renamed a column", "name,cost\nb,2\n"},
      {"lost its rows", "name,price\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SorvoPipeline p = makePipeline();
    validate(p);
    // Only the file changes, not the definition. The fingerprint still matches, and the difference
    // can be found only by reading the source again.
    folder_.write("source.csv", c.changedSource);
    EXPECT_EQ(errorOf([&] { SorvoExecutor::run(p, std::nullopt, SorvoUUID::random(), {}); }), kSchemaChanged);
    EXPECT_FALSE(fs::exists(folder_ / "out"));
  }
}

TEST_F(ExecutorTest, SchemaTextsCompareByCanonicalEquivalence) {
  // The validated preview saw "Größe" precomposed; the source now spells it
  // with a combining diaeresis.
  SorvoPipeline p = makePipeline("Gro\u0308\u00dfe,price\nb,2\n");
  // The default sort rule names a column that this source does not have.
  p.rules.clear();
  // Set by hand, because a preview would record the spelling in the file. The bytes differ: the
  // precomposed letter takes two in UTF-8, the letter with its combining mark three, so a plain
  // string comparison would refuse this run. The price is text although it reads 2.
  p.validatedSchema = std::vector<std::string>{"Gr\u00f6\u00dfe:text", "price:text"};
  p.validatedFingerprint = p.fingerprint();
  const SorvoRun record = SorvoExecutor::run(p, std::nullopt, SorvoUUID::random(), {});
  EXPECT_EQ(record.inputRows, 1);
}

TEST_F(ExecutorTest, PublishedFolderHoldsTheDataProfileAndFinishedRecord) {
  SorvoPipeline p = makePipeline();
  validate(p);
  const SorvoUUID id = SorvoUUID::random();
  const double before = SorvoDate::now();
  const SorvoRun record = SorvoExecutor::run(p, std::nullopt, id, {});
  // The preview of the unchanged source supplies the expected output and profile for the
  // comparisons below.
  const SorvoPreview shown = SorvoExecutor::preview(p, std::nullopt, {});

  // The folder name carries the start time cut to whole seconds, not rounded: a start at 1000.9
  // gives 1000.
  const auto seconds = static_cast<long long>(std::trunc(SorvoDate::toUnix(record.started)));
  const fs::path folder = destination_ / ("Sorvo-" + std::to_string(seconds) + "-" + id.text());
  // One entry means that the staging folder is gone as well.
  EXPECT_EQ(entries(destination_), std::set<std::string>{folder.filename().string()});
  EXPECT_EQ(entries(folder), (std::set<std::string>{"data.csv", "profile.json", "run.json"}));
  struct stat info {};
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  // The mask 07777 drops the file type bits and keeps the permissions, which must give access to
  // the owner alone.
  EXPECT_EQ(info.st_mode & 07777, 0700u);

  EXPECT_EQ(fileBytes(folder / "data.csv"), shown.output.csvData());
  EXPECT_EQ(fileBytes(folder / "profile.json"), SorvoJSON::write(shown.profile->toJSON(), SorvoJSON::Layout::pretty));
  const std::string runJSON = fileBytes(folder / "run.json");
  // The record is written before the folder gets its final name, yet it must already equal the
  // finished one handed to the caller, status and end time included.
  EXPECT_EQ(runJSON, SorvoJSON::write(record.toJSON(), SorvoJSON::Layout::pretty));
  EXPECT_NE(runJSON.find("\"status\" : \"succeeded\""), std::string::npos) << runJSON;

  EXPECT_EQ(record.id, id);
  EXPECT_EQ(record.status, SorvoRunStatus::succeeded);
  EXPECT_GE(record.started, before);
  ASSERT_TRUE(record.ended.has_value());
  EXPECT_GE(*record.ended, record.started);
  EXPECT_EQ(record.outputPath, folder.string());
  EXPECT_EQ(record.inputRows, 3);
  EXPECT_EQ(record.outputRows, 3);
  // Counts the data file alone, without the profile and the record.
  EXPECT_EQ(record.outputBytes, static_cast<std::int64_t>(shown.output.csvData().size()));
  EXPECT_EQ(record.definitionFingerprint, p.fingerprint());
  EXPECT_FALSE(record.error.has_value());
}

TEST_F(ExecutorTest, WithoutStatisticsTheFolderHoldsOnlyDataAndRecord) {
  SorvoPipeline p = makePipeline();
  p.includeProfile = false;
  p.outputFormat = SorvoFormat::json;
  validate(p);
  const SorvoRun record = SorvoExecutor::run(p, std::nullopt, SorvoUUID::random(), {});
  // The data file takes its extension from the output format, and the record is written even when
  // the profile is left out.
  EXPECT_EQ(entries(*record.outputPath), (std::set<std::string>{"data.json", "run.json"}));
  EXPECT_EQ(fileBytes(fs::path(*record.outputPath) / "data.json"),
            SorvoExecutor::preview(p, std::nullopt, {}).output.jsonData());
}

TEST_F(ExecutorTest, TwoRunsInTheSameSecondGetTheirOwnFolders) {
  SorvoPipeline p = makePipeline();
  validate(p);
  const SorvoRun first = SorvoExecutor::run(p, std::nullopt, SorvoUUID::random(), {});
  const SorvoRun second = SorvoExecutor::run(p, std::nullopt, SorvoUUID::random(), {});
  // When both runs start in the same second their folder names share the time part, and only the
  // run's id keeps them apart.
  EXPECT_NE(first.outputPath, second.outputPath);
  EXPECT_EQ(entries(destination_).size(), 2u);
  for (const auto& r : {first, second}) EXPECT_EQ(entries(*r.outputPath).size(), 3u);
}

// A JSON source whose CSV result is `csvBytes` long. The number 1e127
// takes 5 bytes in the source and 128 digits in the result, which keeps the
// source far below its own limit. Full rows of 50 such numbers, then one
// row of empty texts whose last text pads to the exact size; the sizes of
// tiny tables give the arithmetic.
std::string sourceForCSVResult(std::size_t csvBytes, std::vector<std::string>& schema) {
  // Expects csvBytes to cover at least the header and the padding row, since the unsigned
  // subtractions below would wrap otherwise. The schema entries are appended, so the caller passes
  // an empty vector.
  constexpr int kColumns = 50;
  std::vector<std::string> columns;
  SorvoRow full, padding;
  for (int c = 0; c < kColumns; ++c) {
    columns.push_back("c" + std::to_string(100 + c));
    full.push_back(SorvoCell::number(*Decimal::parse("1e127")));
    padding.push_back(SorvoCell::text(""));
  }
  const std::size_t header = SorvoTable(columns, {}).csvData().size();
  const std::size_t fullRow = SorvoTable(columns, {full}).csvData().size() - header;
  const std::size_t paddingRow = SorvoTable(columns, {padding}).csvData().size() - header;
  // The division rounds down, and pad takes the remainder, which is always shorter than one full
  // row. A full row is 50 * 128 digits plus 49 commas and the line end, about 6,450 bytes, so the
  // limit needs roughly 9,750 rows. In the source such a row takes about 650 bytes, some 6.4 MB in
  // total.
  std::size_t rows = (csvBytes - header - paddingRow) / fullRow;
  const std::size_t pad = csvBytes - header - paddingRow - rows * fullRow;

  std::string json = "[";
  std::string fullObject = "{", paddingObject = "{";
  for (int c = 0; c < kColumns; ++c) {
    const std::string key = (c > 0 ? ",\"" : "\"") + columns[static_cast<std::size_t>(c)] + "\":";
    fullObject += key + "1e127";
    // Only the last column gets the padding, and each x adds one byte to the result.
    paddingObject += key + "\"" + (c + 1 == kColumns ? std::string(pad, 'x') : "") + "\"";
    // Every column holds numbers in the full rows and a text in the last row, hence both kinds.
    schema.push_back(columns[static_cast<std::size_t>(c)] + ":number|text");
  }
  for (std::size_t r = 0; r < rows; ++r) json += fullObject + "},";
  json += paddingObject + "}]";
  return json;
}

TEST_F(ExecutorTest, OutputOfExactlyTheLimitIsPublishedAndOneByteMoreIsRefused) {
  for (const std::size_t size : {kPublicationLimit, kPublicationLimit + 1}) {
    SCOPED_TRACE(size);
    std::vector<std::string> schema;
    SorvoPipeline p = makePipeline();
    p.source.location = folder_.write("numbers.json", sourceForCSVResult(size, schema)).string();
    p.source.format = SorvoFormat::json;
    p.rules.clear();
    p.includeProfile = false;
    // Each size has its own destination, so the folder made by the accepted run cannot hide one
    // made by the refused run.
    p.destination = (folder_ / ("out" + std::to_string(size))).string();
    p.validatedSchema = schema;
    p.validatedFingerprint = p.fingerprint();
    if (size == kPublicationLimit) {
      const SorvoRun record = SorvoExecutor::run(p, std::nullopt, SorvoUUID::random(), {});
      EXPECT_EQ(record.outputBytes, static_cast<std::int64_t>(size));
      EXPECT_EQ(fs::file_size(fs::path(*record.outputPath) / "data.csv"), size);
    } else {
      EXPECT_EQ(errorOf([&] { SorvoExecutor::run(p, std::nullopt, SorvoUUID::random(), {}); }), kTooLarge);
      EXPECT_FALSE(fs::exists(p.destination)) << "a folder was created for a refused output";
    }
  }
}

TEST_F(ExecutorTest, CancellationAtEachCheckpointLeavesNoFolder) {
  // Stopping as a phase ends reaches the next checkpoint: before the first
  // rule, after the rules, after encoding, and between the last write and
  // the rename.
  for (const SorvoPhase phase : {SorvoPhase::read, SorvoPhase::rules, SorvoPhase::encode, SorvoPhase::write}) {
    SCOPED_TRACE(static_cast<int>(phase));
    SorvoPipeline p = makePipeline();
    validate(p);
    std::stop_source stop;
    // The observer only requests the stop; the run itself notices it at its next checkpoint and
    // throws.
    const SorvoPhaseObserver observer = [&](SorvoPhase ended, double) {
      if (ended == phase) stop.request_stop();
    };
    EXPECT_THROW(SorvoExecutor::run(p, std::nullopt, SorvoUUID::random(), stop.get_token(), observer),
                 SorvoCancelled);
    // Only the destination itself may have been made, and it stays empty.
    EXPECT_TRUE(entries(destination_).empty());
    EXPECT_EQ(fs::exists(destination_), phase == SorvoPhase::write);
  }
}

TEST_F(ExecutorTest, LeftoverStagingFolderIsRefusedAndKept) {
  SorvoPipeline p = makePipeline();
  validate(p);
  const SorvoUUID id = SorvoUUID::random();
  // The staging name depends on the id alone, so a run with the same id meets this folder whatever
  // the time.
  const fs::path staging = destination_ / (".sorvo-staging-" + id.text());
  fs::create_directories(staging);
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // run starts.
  std::ofstream(staging / "left.txt") << "from an earlier run";
  EXPECT_THROW(SorvoExecutor::run(p, std::nullopt, id, {}), std::system_error);
  // The run may clean up only a staging folder it made itself; this one stays, and no result
  // folder appears beside it.
  EXPECT_EQ(entries(destination_), std::set<std::string>{staging.filename().string()});
  EXPECT_EQ(fileBytes(staging / "left.txt"), "from an earlier run");
}

TEST_F(ExecutorTest, ExistingResultFolderIsNeverReplacedEvenWhenEmpty) {
  SorvoPipeline p = makePipeline();
  validate(p);
  const SorvoUUID id = SorvoUUID::random();
  // The name holds the start second; claim the next few seconds' names.
  const auto now = static_cast<long long>(SorvoDate::toUnix(SorvoDate::now()));
  // Five names are claimed, from now to now + 4, because the run may start a little later than the
  // clock was read. The folders are empty on purpose: a plain POSIX rename replaces an empty
  // directory without an error.
  for (long long s = now; s < now + 5; ++s)
    fs::create_directories(destination_ / ("Sorvo-" + std::to_string(s) + "-" + id.text()));
  const auto before = entries(destination_);
  try {
    SorvoExecutor::run(p, std::nullopt, id, {});
    FAIL() << "an existing folder was replaced";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), EEXIST);
  }
  // A staging folder left behind would show up as an extra name here.
  EXPECT_EQ(entries(destination_), before) << "the staging folder was not removed";
  for (const auto& name : before) EXPECT_TRUE(entries(destination_ / name).empty());
}

TEST_F(ExecutorTest, FailuresLeaveNoResultFolder) {
  struct Case {
    const char* name;
    std::function<void(SorvoPipeline&)> arrange;
    bool fileSystemError;
  };
  const Case cases[] = {
      {"rule fails", [](SorvoPipeline& p) { p.rules = {SorvoRule::make(SorvoOperation::trim, "missing")}; }, false},
      {"destination is a file",
       [this](SorvoPipeline& p) { p.destination = folder_.write("plain-file", "x").string(); }, true},
      {"destination below a file",
       [this](SorvoPipeline& p) { p.destination = (folder_.write("blocker", "x") / "inner").string(); }, true},
      {"destination holding a zero byte",
       [this](SorvoPipeline& p) { p.destination = (folder_ / std::string("cut\0/inner", 10)).string(); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SorvoPipeline p = makePipeline();
    // Some cases write a file of their own, so the listing to compare with is taken after this
    // call.
    c.arrange(p);
    // Recorded by hand, since a preview of the failing rule would throw. The entries have to match
    // the source, or the run would stop at the schema check before reaching the failure under
    // test.
    p.validatedSchema = std::vector<std::string>{"name:text", "price:text"};
    p.validatedFingerprint = p.fingerprint();
    const std::set<std::string> before = entries(folder_.path());
    if (c.fileSystemError) {
      EXPECT_THROW(SorvoExecutor::run(p, std::nullopt, SorvoUUID::random(), {}), std::system_error);
    } else {
      EXPECT_THROW(SorvoExecutor::run(p, std::nullopt, SorvoUUID::random(), {}), SorvoError);
    }
    // For the path with a zero byte this also shows that no folder named "cut" was made from the
    // part before that byte.
    EXPECT_EQ(entries(folder_.path()), before);
  }
}

TEST_F(ExecutorTest, DestinationThatCannotBeMadeFailsWithTheSystemTextAndThePath) {
  const fs::path file = folder_.write("plain-file", "x");
  struct Case {
    const char* name;
    fs::path destination;
    // Folders are made from the top down and the message names the first that failed: for
    // plain-file/inner/more that is plain-file/inner.
    fs::path named;  // the path the message names
  };
  const Case cases[] = {
      {"destination is a file", file, file},
      {"destination below a file", file / "inner", file / "inner"},
      {"deeper below a file", file / "inner" / "more", file / "inner"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SorvoPipeline p = makePipeline();
    p.destination = c.destination.string();
    // The preview accepts these destinations, as it looks only at how the path is written; the
    // obstacle is met when the run creates folders.
    validate(p);
    try {
      SorvoExecutor::run(p, std::nullopt, SorvoUUID::random(), {});
      ADD_FAILURE() << "the run succeeded";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().value(), ENOTDIR);
      EXPECT_EQ(std::string(e.what()), c.named.string() + ": " + std::generic_category().message(ENOTDIR));
    }
  }
}

TEST_F(ExecutorTest, MissingDestinationFoldersAreMadeAsWrittenWithDefaultPermissions) {
  // The mask can be read only by setting it, so it is set to 0 and put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  SorvoPipeline p = makePipeline();
  // "made/.." must exist for the folder below it to be reached the same way.
  p.destination = (folder_ / "made" / ".." / "out" / "deep").string();
  validate(p);
  const SorvoRun record = SorvoExecutor::run(p, std::nullopt, SorvoUUID::random(), {});
  // The path in the record keeps the ".." as written instead of a shortened form.
  EXPECT_EQ(fs::path(*record.outputPath).parent_path(), fs::path(p.destination));
  for (const fs::path& made : {folder_ / "made", folder_ / "out", folder_ / "out" / "deep"}) {
    SCOPED_TRACE(made.string());
    struct stat info {};
    ASSERT_EQ(::stat(made.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // With a mask of 022 this expects 0755. Only the result folder itself is restricted to its
    // owner, not the parents made on the way.
    EXPECT_EQ(info.st_mode & 07777, 0777u & ~mask);
  }
}

}  // namespace

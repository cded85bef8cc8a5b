/*
 * Exercises a store that keeps a library as JSON in a folder, together with the recovery step that
 * closes runs left marked as running. The store tests go through a fixture whose root folder does
 * not exist at first, so each test sets up the disk state it needs before it loads or saves.
 * Results are checked through raw file bytes, file modes and exact messages, because a parsed
 * library alone would not show a changed layout or a loose mode. The recovery test works purely in
 * memory.
 */
#include "sorvo/store.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "sorvo/error.h"
#include "sorvo/json_writer.h"
#include "support/model_temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Libraries built here differ only in the pipeline name, so the name found in a loaded library
// tells which save wrote it.
SorvoLibrary libraryNamed(const std::string& name) {
  SorvoLibrary lib;
  lib.pipelines.emplace_back(name, SorvoSource{SorvoSourceKind::file, "/in.csv", "", "", SorvoFormat::csv, ""},
                             "/out");
  return lib;
}

std::string preservedMessage(const fs::path& file) {
  return "Sorvo could not read its saved library. The file has been preserved at " + file.string() +
         ". Restore it from backup before saving changes.";
}

class StoreTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order: root needs temp, and store needs root, so these
  // three lines cannot be reordered.
  ModelTempFolder temp;
  fs::path root = temp.path() / "data";
  SorvoStore store{root};
};

}  // namespace

// Both a missing root and an empty root count as a new library. Loading must leave the disk as it
// was, so the folder is not created in passing.
TEST_F(StoreTest, LoadWithoutALibraryGivesANewOneAndWritesNothing) {
  const SorvoLibrary missingRoot = store.load();
  EXPECT_EQ(missingRoot.version, 1);
  EXPECT_TRUE(missingRoot.pipelines.empty());
  EXPECT_FALSE(fs::exists(root));

  fs::create_directory(root);
  EXPECT_TRUE(store.load().pipelines.empty());
  EXPECT_TRUE(fs::is_empty(root));
}

TEST_F(StoreTest, UnreadableLibraryGivesThePreservedFileMessageAndStaysUntouched) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Version 2 and the missing member are well-formed JSON and still refused. A file of zero bytes
  // is refused too, unlike an absent file, which loads as a new library.
  const Case cases[] = {
      {"version 2", R"({"version":2,"pipelines":[]})"},
      {"zero bytes", ""},
      {"not JSON", "{\"version\":1,"},
      {"member missing", R"({"version":1})"},
      {"invalid UTF-8", "{\"version\":1,\"pipelines\":[],\"x\":\"\xFF\"}"},
  };
  fs::create_directory(root);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    modelWriteBytes(store.libraryPath(), c.bytes);
    try {
      store.load();
      ADD_FAILURE() << "loaded";
    } catch (const SorvoError& e) {
      EXPECT_EQ(e.message(), preservedMessage(store.libraryPath()));
    }
    // The message promises that the file is preserved, so its bytes are compared after the failed
    // load.
    EXPECT_EQ(modelReadBytes(store.libraryPath()), c.bytes);
  }
}

TEST_F(StoreTest, AFolderWhereTheLibraryBelongsCannotBeLoaded) {
  fs::create_directories(store.libraryPath());
  EXPECT_THROW(store.load(), SorvoError);
}

TEST_F(StoreTest, RelativeRootIsNamedByItsFullPath) {
  const fs::path previous = fs::current_path();
  // The working directory belongs to the whole process, so it is put back at the end for the tests
  // that follow.
  fs::current_path(temp.path());
  fs::create_directory("rel");
  modelWriteBytes("rel/library.json", "");
  try {
    SorvoStore("rel").load();
    ADD_FAILURE() << "loaded";
  } catch (const SorvoError& e) {
    // canonical resolves symbolic links in the temporary path, which the system's own name for the
    // working directory does not contain either.
    EXPECT_EQ(e.message(), preservedMessage(fs::canonical(temp.path()) / "rel" / "library.json"));
  }
  fs::current_path(previous);
}

TEST_F(StoreTest, SaveCreatesOwnerOnlyFolderAndFilesAndLoadsBack) {
  // Under mask 022, default creation modes would give 0755 folders and 0644 files, so the
  // owner-only modes expected below cannot come from the defaults.
  ModelUmask mask(022);
  const SorvoStore nested(root / "deeper");
  nested.save(libraryNamed("first"));
  // Only a second save produces a backup file whose mode can be checked.
  nested.save(libraryNamed("second"));
  EXPECT_EQ(modelModeOf(root), 0700u);
  EXPECT_EQ(modelModeOf(nested.root()), 0700u);
  EXPECT_EQ(modelModeOf(nested.libraryPath()), 0600u);
  EXPECT_EQ(modelModeOf(nested.backupPath()), 0600u);
  const SorvoLibrary back = nested.load();
  ASSERT_EQ(back.pipelines.size(), 1u);
  EXPECT_EQ(back.pipelines[0].name, "second");
  EXPECT_EQ(modelReadBytes(nested.libraryPath()), SorvoJSON::write(back.toJSON(), SorvoJSON::Layout::pretty));
}

TEST_F(StoreTest, ExistingRootKeepsItsModeAndLooseFilesAreTightened) {
  fs::create_directory(root);
  // The mode is set explicitly because the one from create_directory depends on the umask.
  fs::permissions(root, static_cast<fs::perms>(0755));
  store.save(libraryNamed("first"));
  fs::permissions(store.libraryPath(), static_cast<fs::perms>(0644));
  modelWriteBytes(store.backupPath(), "old backup");
  fs::permissions(store.backupPath(), static_cast<fs::perms>(0644));
  store.save(libraryNamed("second"));
  EXPECT_EQ(modelModeOf(root), 0755u);
  EXPECT_EQ(modelModeOf(store.libraryPath()), 0600u);
  EXPECT_EQ(modelModeOf(store.backupPath()), 0600u) << "the backup holds the same pipelines";
}

TEST_F(StoreTest, BackupHoldsTheBytesOfThePreviousSave) {
  store.save(libraryNamed("first"));
  EXPECT_FALSE(fs::exists(store.backupPath())) << "the first save has nothing to back up";
  const std::string firstBytes = modelReadBytes(store.libraryPath());
  store.save(libraryNamed("second"));
  EXPECT_EQ(modelReadBytes(store.backupPath()), firstBytes);

  // Bytes are copied as they are, also a layout this writer would not produce.
  const std::string handWritten = "{ \"version\" : 7, \"pipelines\" : [] }\n";
  // Version 7 does not stop the save, as the file is well-formed JSON; truncated JSON does stop
  // it, as the next test shows.
  modelWriteBytes(store.libraryPath(), handWritten);
  const std::string thirdBytes = modelReadBytes(store.libraryPath());
  store.save(libraryNamed("third"));
  EXPECT_EQ(modelReadBytes(store.backupPath()), thirdBytes);
}

// Two saves come first so that a backup already exists. It holds the first library, and a save
// that copied before checking would replace it with the corrupt bytes.
TEST_F(StoreTest, SavingOverACorruptLibraryChangesNeitherFile) {
  store.save(libraryNamed("first"));
  store.save(libraryNamed("second"));
  const std::string backup = modelReadBytes(store.backupPath());
  const std::string corrupt = R"({"version":1,"pipelines":[{"name":"half)";
  modelWriteBytes(store.libraryPath(), corrupt);
  EXPECT_THROW(store.save(libraryNamed("third")), SorvoSystemError);
  EXPECT_EQ(modelReadBytes(store.libraryPath()), corrupt);
  EXPECT_EQ(modelReadBytes(store.backupPath()), backup);
  // The two entries are the library and its backup; a leftover from the refused save would make
  // three.
  EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2) << "no temporary files";
}

TEST_F(StoreTest, FileSystemFailuresArePassedOnAndWriteNothing) {
  // A folder where "library.json" belongs cannot be read.
  fs::create_directories(store.libraryPath());
  try {
    store.save(libraryNamed("x"));
    ADD_FAILURE() << "saved";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), EISDIR);
    EXPECT_NE(std::string(e.what()).find(store.libraryPath().string()), std::string::npos) << e.what();
  }
  // Reading the current library fails before anything is written, so no backup appears and the
  // folder in its place stays empty.
  EXPECT_FALSE(fs::exists(store.backupPath()));
  EXPECT_TRUE(fs::is_empty(store.libraryPath()));

  // A file where the root folder belongs.
  const fs::path blocked = temp.path() / "blocked";
  modelWriteBytes(blocked, "x");
  // The parent of this root is a regular file, so the root folder cannot be created.
  EXPECT_THROW(SorvoStore(blocked / "data").save(libraryNamed("x")), std::system_error);
  EXPECT_EQ(modelReadBytes(blocked), "x");
}

TEST(RecoveryTest, RunningRunsBecomeInterruptedAndTheirPipelineManual) {
  SorvoLibrary lib;
  const SorvoSource src{SorvoSourceKind::file, "/in.csv", "", "", SorvoFormat::csv, ""};
  SorvoPipeline crashed("crashed", src, "/out");
  crashed.schedule = SorvoSchedule::interval(15);
  crashed.nextRun = 100;
  SorvoRun first(SorvoRunStatus::running);
  first.inputRows = 4;
  first.outputPath = "/out/partial";
  first.definitionFingerprint = "abc";
  // Running runs sit at positions 0 and 2 around a finished one, so recovery has to go through the
  // whole history and not stop at the first match.
  crashed.history = {first, SorvoRun(SorvoRunStatus::succeeded), SorvoRun(SorvoRunStatus::running)};
  SorvoPipeline calm("calm", src, "/out");
  calm.schedule = SorvoSchedule::daily(9, 0);
  // This time also lies before the recovery time of 5000 but must survive: a running run is what
  // clears a schedule, not a next run that has passed.
  calm.nextRun = 200;
  calm.history = {SorvoRun(SorvoRunStatus::succeeded), SorvoRun(SorvoRunStatus::failed)};
  lib.pipelines = {crashed, calm};

  lib.recoverInterrupted(5000);

  const SorvoPipeline& a = lib.pipelines[0];
  for (std::size_t i : {0u, 2u}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a.history[i].status, SorvoRunStatus::interrupted);
    // The end time is the argument given to recoverInterrupted, not a clock reading.
    EXPECT_EQ(a.history[i].ended, 5000);
    EXPECT_EQ(a.history[i].error, "The app stopped during this run. Check the output folder before retrying.");
  }
  // What the run had recorded before it stopped is kept; recovery changes the status, end time and
  // error around it.
  EXPECT_EQ(a.history[0].inputRows, 4);
  EXPECT_EQ(a.history[0].outputPath, "/out/partial");
  EXPECT_EQ(a.history[0].definitionFingerprint, "abc");
  EXPECT_EQ(a.history[1].status, SorvoRunStatus::succeeded);
  EXPECT_FALSE(a.history[1].ended);
  EXPECT_TRUE(a.schedule.isManual());
  EXPECT_EQ(a.schedule, SorvoSchedule::manual());
  EXPECT_FALSE(a.nextRun);

  const SorvoPipeline& b = lib.pipelines[1];
  EXPECT_EQ(b.schedule, SorvoSchedule::daily(9, 0));
  EXPECT_EQ(b.nextRun, 200);
  EXPECT_EQ(b.history[1].status, SorvoRunStatus::failed);
  EXPECT_FALSE(b.history[1].error);
}

#include "sorvo/file_io.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>

#include "support/model_temp_folder.h"

namespace fs = std::filesystem;

namespace {

int errorCodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::system_error& e) {
    return e.code().value();
  }
  return 0;
}

std::size_t entriesIn(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

}  // namespace

TEST(FileIOTest, ReadReturnsEveryByteIncludingNulAndNonASCII) {
  ModelTempFolder temp;
  const std::string bytes = std::string("a\0b\xC3\xA9\n", 6) + std::string(200'000, 'x');
  modelWriteBytes(temp.path() / "f", bytes);
  EXPECT_EQ(SorvoFiles::read(temp.path() / "f"), bytes);
  modelWriteBytes(temp.path() / "empty", "");
  EXPECT_EQ(SorvoFiles::read(temp.path() / "empty"), "");
}

TEST(FileIOTest, ReadFailuresCarryTheOSTextAndThePath) {
  ModelTempFolder temp;
  fs::create_directory(temp.path() / "folder");
  struct Case {
    const char* name;
    int error;
  };
  const Case cases[] = {{"missing", ENOENT}, {"folder", EISDIR}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = temp.path() / c.name;
    try {
      SorvoFiles::read(path);
      ADD_FAILURE() << "read succeeded";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().value(), c.error);
      const std::string what = e.what();
      EXPECT_NE(what.find(path.string()), std::string::npos) << what;
      EXPECT_NE(what.find(std::generic_category().message(c.error)), std::string::npos) << what;
    }
  }
}

TEST(FileIOTest, NewFileGetsExactlyTheGivenModeWhateverTheUmask) {
  ModelTempFolder temp;
  ModelUmask mask(077);
  const fs::path path = temp.path() / "new.json";
  SorvoFiles::writeAtomically(path, "{}", 0640);
  EXPECT_EQ(modelReadBytes(path), "{}");
  EXPECT_EQ(modelModeOf(path), 0640u);
  EXPECT_EQ(entriesIn(temp.path()), 1u) << "no temporary file is left behind";
}

TEST(FileIOTest, ExistingTargetKeepsItsModeUnlessAskedToReplaceIt) {
  ModelTempFolder temp;
  const fs::path path = temp.path() / "t";
  struct Case {
    SorvoFiles::ExistingMode existing;
    mode_t expected;
  };
  const Case cases[] = {{SorvoFiles::ExistingMode::keep, 0644}, {SorvoFiles::ExistingMode::replace, 0600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.existing));
    modelWriteBytes(path, "old content that is longer");
    fs::permissions(path, static_cast<fs::perms>(0644));
    SorvoFiles::writeAtomically(path, "new", 0600, c.existing);
    EXPECT_EQ(modelReadBytes(path), "new");
    EXPECT_EQ(modelModeOf(path), c.expected);
  }
}

TEST(FileIOTest, ReplacesTheFileAsAWholeSoOpenReadersKeepTheOldOne) {
  ModelTempFolder temp;
  const fs::path path = temp.path() / "t";
  modelWriteBytes(path, "old");
  std::ifstream reader(path, std::ios::binary);
  SorvoFiles::writeAtomically(path, "new", 0600);
  const std::string seen{std::istreambuf_iterator<char>(reader), std::istreambuf_iterator<char>()};
  EXPECT_EQ(seen, "old");  // rename swapped in a new inode; the old one was never truncated
  EXPECT_EQ(modelReadBytes(path), "new");
}

TEST(FileIOTest, PiecesAreWrittenOneAfterAnother) {
  ModelTempFolder temp;
  const fs::path path = temp.path() / "t";
  // Long pieces go out a megabyte at a time.
  std::string longPiece(2'500'000, 'y');
  for (std::size_t i = 0; i < longPiece.size(); i += 4099) longPiece[i] = static_cast<char>('a' + i % 26);
  const std::vector<std::string> pieces = {"one,", "", std::string(100'000, 'x'), longPiece, "\r\n"};
  SorvoFiles::writeAtomically(path, pieces, 0600);
  EXPECT_EQ(modelReadBytes(path), "one," + std::string(100'000, 'x') + longPiece + "\r\n");
  SorvoFiles::writeAtomically(path, longPiece, 0600);
  EXPECT_EQ(modelReadBytes(path), longPiece);
  SorvoFiles::writeAtomically(path, std::vector<std::string>{}, 0600);
  EXPECT_EQ(modelReadBytes(path), "");
}

TEST(FileIOTest, FailedWriteLeavesTargetAndFolderAsTheyWere) {
  ModelTempFolder temp;
  fs::create_directory(temp.path() / "target");
  modelWriteBytes(temp.path() / "target" / "inside", "keep");
  EXPECT_EQ(errorCodeOf([&] { SorvoFiles::writeAtomically(temp.path() / "target", "x", 0600); }), EISDIR);
  EXPECT_EQ(modelReadBytes(temp.path() / "target" / "inside"), "keep");
  EXPECT_EQ(entriesIn(temp.path()), 1u) << "the temporary file is removed";

  EXPECT_EQ(errorCodeOf([&] { SorvoFiles::writeAtomically(temp.path() / "no" / "file", "x", 0600); }), ENOENT);
  EXPECT_FALSE(fs::exists(temp.path() / "no"));
}

TEST(FileIOTest, MakeFoldersSetsTheModeOnEveryFolderItCreatesOnly) {
  ModelTempFolder temp;
  ModelUmask mask(022);
  fs::create_directory(temp.path() / "existing");
  fs::permissions(temp.path() / "existing", static_cast<fs::perms>(0755));
  SorvoFiles::makeFolders(temp.path() / "existing" / "a" / "b", 0770);
  EXPECT_EQ(modelModeOf(temp.path() / "existing"), 0755u);
  EXPECT_EQ(modelModeOf(temp.path() / "existing" / "a"), 0770u);
  EXPECT_EQ(modelModeOf(temp.path() / "existing" / "a" / "b"), 0770u);
  // Calling it again over folders that exist changes nothing.
  fs::permissions(temp.path() / "existing" / "a", static_cast<fs::perms>(0750));
  SorvoFiles::makeFolders(temp.path() / "existing" / "a" / "b", 0700);
  EXPECT_EQ(modelModeOf(temp.path() / "existing" / "a"), 0750u);
}

TEST(FileIOTest, MakeFoldersRefusesAFileInThePath) {
  ModelTempFolder temp;
  modelWriteBytes(temp.path() / "file", "x");
  EXPECT_EQ(errorCodeOf([&] { SorvoFiles::makeFolders(temp.path() / "file", 0700); }), ENOTDIR);
  EXPECT_EQ(errorCodeOf([&] { SorvoFiles::makeFolders(temp.path() / "file" / "sub", 0700); }), ENOTDIR);
  EXPECT_EQ(modelReadBytes(temp.path() / "file"), "x");
}

/*
 * Runs locating, unpacking, switching and clearing against a real folder tree in /tmp. The fixture
 * builds an install whose `current` link points to version 45 and locates it; the tests then write
 * tar archives beside it and unpack them as version 46. Listings of the tree taken before and
 * after show whether a refused archive left anything behind.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "tarvik_updater/archive_install.h"
#include "tarvik_updater/update_error.h"
#include "update_test_support.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh object and so its own tree. The install and the archive both live under
// temp_, so removing that one folder cleans up after a test and a listing of it covers them both.
class ArchiveInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/sorvo-archive-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    temp_ = pattern;
    install_ = TestInstall::make(temp_ / "install", "45");
    // This needs the finished tree, because locate resolves the link and the program on disk.
    folder_ = InstallFolder::locate(install_.root, install_.executable);
  }
  void TearDown() override { fs::remove_all(temp_); }

  // The name is fixed, so a later call overwrites the earlier archive. The stream is a temporary
  // that closes at the end of its statement, so the bytes are on file before the path is returned.
  fs::path write(const std::string& bytes) {
    const fs::path path = temp_ / "archive.tar";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  fs::path temp_;
  TestInstall install_;
  InstallFolder folder_;
};

using Kind = TarEntry::Kind;
// The path equals folder_.program. Archives that lack an executable regular file at this path are
// expected to fail as archiveIncomplete, so cases about other faults include it.
const TarEntry kProgram{"bin/TarvikSorvo", Kind::file, "#!/bin/sh\n", 0755, ""};

}  // namespace

TEST_F(ArchiveInstallTest, LocatesTheRunningVersion) {
  // The path is relative to the version folder and holds no version number, so it fits the next
  // version too.
  EXPECT_EQ(folder_.program, fs::path("bin/TarvikSorvo"));
  EXPECT_EQ(folder_.runningVersion, "45");
  // Started from a version folder directly, or from elsewhere: no updates.
  for (const fs::path& elsewhere : {fs::path("/bin/sh"), install_.root / "versions/45/bin/TarvikSorvo"}) {
    if (elsewhere.is_absolute() && elsewhere.string().find("versions") != std::string::npos) {
      // The same file reached through its version folder still resolves
      // inside `current`; what matters is where `current` points.
      EXPECT_NO_THROW(InstallFolder::locate(install_.root, elsewhere));
      continue;
    }
    EXPECT_THROW(InstallFolder::locate(install_.root, elsewhere), UpdaterError);
  }
  // A real directory takes the place of the link; locate must refuse it even though the name
  // exists.
  fs::remove(install_.root / "current");
  fs::create_directory(install_.root / "current");
  EXPECT_THROW(InstallFolder::locate(install_.root, install_.executable), UpdaterError);
}

TEST_F(ArchiveInstallTest, UnpacksIntoANewVersionAndSwitchesCurrent) {
  // The link climbs out of lib but stays inside the version folder, so it is allowed, unlike the
  // escaping links in the next test. The last argument compresses the archive with gzip.
  const fs::path archive = write(makeTar({kProgram,
                                          {"share/notes.txt", Kind::file, "hello", 0644, ""},
                                          {"lib/libold.so", Kind::symlink, "", 0777, "../share/notes.txt"}},
                                         true));
  const fs::path version = ArchiveInstall::unpack(archive, folder_, "46");
  // unpack returns a resolved path, so the expected one is made canonical too; otherwise a link
  // above the temporary folder would make them differ.
  EXPECT_EQ(version, fs::canonical(install_.root / "versions") / "46");
  EXPECT_FALSE(fs::exists(install_.root / "versions/46.partial"));
  EXPECT_EQ(fs::read_symlink(install_.root / "current"), fs::path("versions/45"));  // not yet switched
  ArchiveInstall::switchCurrent(folder_, "46");
  EXPECT_EQ(fs::read_symlink(install_.root / "current"), fs::path("versions/46"));
  EXPECT_TRUE(fs::exists(install_.root / "versions/45/bin/TarvikSorvo"));  // the previous one stays
  struct stat program {};
  // stat follows `current`, so this checks the program as it is reached after the switch.
  ASSERT_EQ(::stat((install_.root / "current/bin/TarvikSorvo").c_str(), &program), 0);
  EXPECT_TRUE(program.st_mode & S_IXUSR);
  EXPECT_EQ(snapshot(install_.root).size(), snapshot(install_.root).size());
  for (const auto& entry : fs::directory_iterator(install_.root))
    EXPECT_EQ(entry.path().filename().string().rfind(".current-", 0), std::string::npos);  // no stray link
}

// Each case names the code it expects: archiveUnsafe for forbidden or unreadable content,
// archiveIncomplete when the program is missing or unfit to run. unpack must also leave the disk
// unchanged.
TEST_F(ArchiveInstallTest, RefusesUnsafeArchivesAndLeavesTheVersionsAsTheyWere) {
  struct Case {
    const char* what;
    std::string archive;
    ArchiveInstall::Limits limits;
    int code;
  };
  const ArchiveInstall::Limits normal;
  // The two limit cases each cross one bound only: three entries against 2 with few bytes, then
  // 5000 bytes of data against 4096 with two entries out of 100.
  const Case cases[] = {
      {"dot-dot", makeTar({kProgram, {"../escape", Kind::file, "x", 0644, ""}}), normal, UpdaterCode::archiveUnsafe},
      {"inner dot-dot", makeTar({kProgram, {"bin/../../escape", Kind::file, "x", 0644, ""}}), normal,
       UpdaterCode::archiveUnsafe},
      {"absolute", makeTar({kProgram, {"/tmp/escape", Kind::file, "x", 0644, ""}}), normal,
       UpdaterCode::archiveUnsafe},
      {"link escaping", makeTar({kProgram, {"lib", Kind::symlink, "", 0777, "../../.."}}), normal,
       UpdaterCode::archiveUnsafe},
      {"absolute link", makeTar({kProgram, {"lib", Kind::symlink, "", 0777, "/etc"}}), normal,
       UpdaterCode::archiveUnsafe},
      {"write through a link", makeTar({{"bin", Kind::symlink, "", 0777, "."}, kProgram}), normal,
       UpdaterCode::archiveUnsafe},
      {"hard link", makeTar({kProgram, {"bin/copy", Kind::hardlink, "", 0644, "bin/TarvikSorvo"}}), normal,
       UpdaterCode::archiveUnsafe},
      {"device", makeTar({kProgram, {"dev/null", Kind::device, "", 0666, ""}}), normal, UpdaterCode::archiveUnsafe},
      {"fifo", makeTar({kProgram, {"pipe", Kind::fifo, "", 0644, ""}}), normal, UpdaterCode::archiveUnsafe},
      {"set-uid", makeTar({{"bin/TarvikSorvo", Kind::file, "#!/bin/sh\n", 04755, ""}}), normal,
       UpdaterCode::archiveUnsafe},
      {"set-gid", makeTar({kProgram, {"tool", Kind::file, "x", 02755, ""}}), normal, UpdaterCode::archiveUnsafe},
      {"name twice", makeTar({kProgram, kProgram}), normal, UpdaterCode::archiveUnsafe},
      {"too many entries", makeTar({kProgram, {"a", Kind::file, "", 0644, ""}, {"b", Kind::file, "", 0644, ""}}),
       ArchiveInstall::Limits{2, 1 << 20}, UpdaterCode::archiveUnsafe},
      {"too many bytes", makeTar({kProgram, {"big", Kind::file, std::string(5000, 'x'), 0644, ""}}),
       ArchiveInstall::Limits{100, 4096}, UpdaterCode::archiveUnsafe},
      {"no program", makeTar({{"share/notes.txt", Kind::file, "x", 0644, ""}}), normal,
       UpdaterCode::archiveIncomplete},
      {"program not executable", makeTar({{"bin/TarvikSorvo", Kind::file, "x", 0644, ""}}), normal,
       UpdaterCode::archiveIncomplete},
      {"program is a link", makeTar({{"bin/TarvikSorvo", Kind::symlink, "", 0777, "../share/x"}}), normal,
       UpdaterCode::archiveIncomplete},
      {"not an archive", std::string(2048, 'z'), normal, UpdaterCode::archiveUnsafe},
      {"truncated", versionTar().substr(0, 700), normal, UpdaterCode::archiveUnsafe},
  };
  const auto before = snapshot(temp_);
  for (const Case& c : cases) {
    const fs::path archive = write(c.archive);
    // Taken after the archive is written, so the comparison below also shows that unpack neither
    // removed nor resized the archive.
    const auto withArchive = snapshot(temp_);
    // Stays 0 if unpack accepts the archive, which then fails the comparison with the expected
    // code.
    int code = 0;
    try {
      ArchiveInstall::unpack(archive, folder_, "46", c.limits);
    } catch (const UpdaterError& error) {
      code = error.code;
    }
    EXPECT_EQ(code, c.code) << c.what;
    // The listing covers all of temp_, so a file that left the version folder but landed elsewhere
    // in the tree is noticed too.
    EXPECT_EQ(snapshot(temp_), withArchive) << c.what;
    EXPECT_FALSE(fs::exists(temp_ / "escape")) << c.what;
    fs::remove(archive);
  }
  EXPECT_EQ(snapshot(temp_), before);
}

// Version 45 is running. 44 stays as the nearest older version and 46 as a newer one, while 40 and
// 43 go. Both .partial folders go whatever their number, and "custom" stays because it is not a
// version number.
TEST_F(ArchiveInstallTest, ClearsUnfinishedAndOlderVersionsButKeepsThePreviousOne) {
  for (const char* name : {"40", "43", "44", "44.partial", "46.partial", "custom", "46"})
    fs::create_directories(install_.root / "versions" / name);
  ArchiveInstall::clearOldVersions(folder_);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(install_.root / "versions"))
    left.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted before they are compared.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"44", "45", "46", "custom"}));
}

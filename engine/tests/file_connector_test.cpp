#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>

#include "sorvo/connectors.h"
#include "sorvo/error.h"
#include "support/connector_payloads.h"
#include "support/connector_error_text.h"
#include "support/connector_temp_folder.h"

namespace {

SorvoSource fileSource(const std::string& path, SorvoFormat format = SorvoFormat::csv) {
  SorvoSource s;
  s.kind = SorvoSourceKind::file;
  s.location = path;
  s.format = format;
  return s;
}

TEST(FileConnectorTest, FileOfExactlyTheLimitIsReadAndOneByteMoreFails) {
  ConnectorTempFolder folder;
  std::size_t rows = 0;
  const auto exact = folder.write("exact.csv", csvOfSize(SorvoTable::byteLimit, &rows));
  const auto over = folder.write("over.csv", csvOfSize(SorvoTable::byteLimit + 1));
  ASSERT_EQ(std::filesystem::file_size(exact), SorvoTable::byteLimit);

  EXPECT_EQ(SorvoConnectors::read(fileSource(exact), std::nullopt).rows.size(), rows);
  EXPECT_EQ(errorOf([&] { SorvoConnectors::read(fileSource(over), std::nullopt); }),
            "The file exceeds the 20 MB run limit.");
}

TEST(FileConnectorTest, EmptyFileReachesTheReaderAsEmptyBytes) {
  ConnectorTempFolder folder;
  const auto empty = folder.write("empty.csv", "");
  EXPECT_EQ(errorOf([&] { SorvoConnectors::read(fileSource(empty), std::nullopt); }),
            errorOf([] { SorvoTable::csv("", ',', SorvoTable::rowLimit); }));
  EXPECT_EQ(errorOf([&] { SorvoConnectors::read(fileSource(empty, SorvoFormat::json), std::nullopt); }),
            errorOf([] { SorvoTable::json("", ""); }));
}

TEST(FileConnectorTest, FileSystemErrorsPassThroughWithThePath) {
  ConnectorTempFolder folder;
  struct Case {
    const char* name;
    std::string path;
    int error;
  };
  const Case cases[] = {
      {"missing", (folder / "nowhere.csv").string(), ENOENT},
      {"a folder", folder.path().string(), EISDIR},
      {"below a file", folder.write("plain.csv", "a\n1\n").string() + "/inner.csv", ENOTDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      SorvoConnectors::read(fileSource(c.path), std::nullopt);
      ADD_FAILURE() << "read succeeded";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().value(), c.error);
      EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
    }
  }
}

TEST(FileConnectorTest, RelativePathIsTakenFromTheWorkingFolder) {
  ConnectorTempFolder folder;
  folder.write("here.csv", "a\n1\n");
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  const SorvoTable t = SorvoConnectors::read(fileSource("here.csv"), std::nullopt);
  std::filesystem::current_path(previous);
  EXPECT_EQ(t.rows.size(), 1u);
}

TEST(ConnectorEntryTest, EmptyLocationAndCancellationComeFirstForEveryKind) {
  std::stop_source stopped;
  stopped.request_stop();
  for (const SorvoSourceKind kind : {SorvoSourceKind::file, SorvoSourceKind::http, SorvoSourceKind::sqlite}) {
    SCOPED_TRACE(static_cast<int>(kind));
    SorvoSource s;
    s.kind = kind;
    EXPECT_EQ(errorOf([&] { SorvoConnectors::read(s, std::nullopt); }), "Choose a source first.");
    EXPECT_THROW(SorvoConnectors::read(s, std::nullopt, stopped.get_token()), SorvoCancelled);
    s.location = "   ";  // blanks are a location like any other
    EXPECT_NE(errorOf([&] { SorvoConnectors::read(s, std::nullopt); }), "Choose a source first.");
  }
}

}  // namespace

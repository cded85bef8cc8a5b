#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>

#include "sorvo/connectors.h"
#include "sorvo/error.h"
#include "source_fetch.h"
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

// The read buffer is never cleared first, so every byte handed on must be
// one the file gave: sizes around the first buffer's size, the limit, and
// large enough for the buffer's huge-page hint.
TEST(FileConnectorTest, ReadBytesAreExactlyTheFilesBytes) {
  ConnectorTempFolder folder;
  for (const std::size_t size : {std::size_t{1}, std::size_t{64 * 1024 - 1}, std::size_t{64 * 1024},
                                 std::size_t{64 * 1024 + 1}, std::size_t{(4 << 20) + 3}, SorvoTable::byteLimit}) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7919 + i / 4096) % 26);
    const auto path = folder.write("bytes-" + std::to_string(size), text);
    const SorvoFetch::FileBytes read = SorvoFetch::readFile(path, {});
    ASSERT_EQ(read.size(), size);
    EXPECT_TRUE(read.view() == text) << size;
  }
  // A file in /proc tells no size; its bytes still arrive whole.
  const std::string cmdline = "/proc/self/cmdline";
  const SorvoFetch::FileBytes first = SorvoFetch::readFile(cmdline, {});
  EXPECT_GT(first.size(), 0u);
  EXPECT_EQ(first.view(), SorvoFetch::readFile(cmdline, {}).view());
}

// A JSON file is parsed in the read buffer, the parser's spare bytes after
// it: documents ending on the buffer's last byte, at sizes around the
// parser's 64-byte blocks and the limit, read as their bytes do.
TEST(FileConnectorTest, JSONIsReadInTheReadBufferAsItsBytesAre) {
  ConnectorTempFolder folder;
  for (const std::size_t size : {std::size_t{63}, std::size_t{64}, std::size_t{65}, std::size_t{128},
                                 std::size_t{64 * 1024 + 1}, SorvoTable::byteLimit}) {
    SCOPED_TRACE(size);
    // One record, a text long enough to make the size; then the same text
    // cut before its last byte, which ends inside a number.
    const std::string head = "[{\"n\":-12.5,\"t\":\"";
    const std::string document = head + std::string(size - head.size() - 3, 'x') + "\"}]";
    ASSERT_EQ(document.size(), size);
    const std::string cut = "[{\"t\":\"" + std::string(size - 14, 'y') + "\",\"n\":7";
    ASSERT_EQ(cut.size(), size);
    for (const std::string& text : {document, cut}) {
      const auto path = folder.write("doc.json", text);
      EXPECT_EQ(errorOf([&] {
                  EXPECT_EQ(SorvoConnectors::read(fileSource(path, SorvoFormat::json), std::nullopt),
                            SorvoTable::json(text, ""));
                }),
                errorOf([&] { SorvoTable::json(text, ""); }));
    }
  }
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

// A source that is there but is not a file (a pipe with or without a
// writer, a socket, a device, a link to a pipe) is refused before a byte is
// read, so no run can wait forever on a writer.
TEST(FileConnectorTest, SourcesThatAreNotFilesAreRefusedWithoutBlocking) {
  ConnectorTempFolder folder;
  const std::string fifo = (folder / "orders.csv").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  const std::string fifoLink = (folder / "link.csv").string();
  std::filesystem::create_symlink(fifo, fifoLink);
  const std::string busyFifo = (folder / "busy.csv").string();
  ASSERT_EQ(::mkfifo(busyFifo.c_str(), 0600), 0);
  // O_RDWR never blocks on a FIFO: this end is a writer that writes
  // nothing, as a slow producer would.
  int slowWriter = ::open(busyFifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(slowWriter, 0);

  const std::string socketPath = (folder / "socket.csv").string();
  const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(::listen(server, 1), 0);

  struct Case {
    const char* name;
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {"a FIFO without a writer", fifo, "Not a regular file"},
      {"a link to a FIFO", fifoLink, "Not a regular file"},
      {"a FIFO with a slow writer", busyFifo, "Not a regular file"},
      {"a socket", socketPath, std::strerror(ENXIO)},
      {"/dev/zero", "/dev/zero", "Not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto outcome = std::async(std::launch::async,
                              [&] { return errorOf([&] { SorvoConnectors::read(fileSource(c.path), std::nullopt); }); });
    if (outcome.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "the read is still waiting";
      // Let a blocked open or read end, so the test itself can finish.
      const int unblock = ::open(c.path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (unblock >= 0) ::close(unblock);
      if (c.path == busyFifo) {
        ::close(slowWriter);  // the reader sees the end of the data
        slowWriter = -1;
      }
    }
    EXPECT_EQ(outcome.get(), "(other error) " + c.path + ": " + c.reason);
  }
  if (slowWriter >= 0) ::close(slowWriter);
  ::close(server);
}

TEST(FileConnectorTest, PathWithAZeroByteNamesTheReason) {
  const std::string path = std::string("/tmp/a\0b.csv", 8) + ".csv";
  EXPECT_EQ(errorOf([&] { SorvoConnectors::read(fileSource(path), std::nullopt); }),
            std::string("(other error) /tmp/a\\0b.csv: ") + std::strerror(EINVAL));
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

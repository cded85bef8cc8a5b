#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <openssl/evp.h>

namespace httplib {
class SSLServer;
}
class TestCertificate;

// An Ed25519 key pair made for one test, standing in for the maker's.
class TestSigningKey {
 public:
  TestSigningKey();
  ~TestSigningKey();
  TestSigningKey(const TestSigningKey&) = delete;
  TestSigningKey& operator=(const TestSigningKey&) = delete;

  std::string publicKeyBase64() const;
  std::string sign(const std::string& message) const;  // base64

 private:
  EVP_PKEY* key_ = nullptr;
};

std::string base64(const std::string& bytes);

// One entry of a tar archive a test builds.
struct TarEntry {
  enum class Kind { file, folder, symlink, hardlink, fifo, device };
  std::string name;
  Kind kind = Kind::file;
  std::string data;    // file contents
  unsigned mode = 0644;
  std::string target;  // link target
};
std::string makeTar(const std::vector<TarEntry>& entries, bool gzip = false);
// The archive of one version: an executable program at `program` printing
// nothing, and a notes file.
std::string versionTar(const std::string& program = "bin/TarvikSorvo", const std::string& marker = "new");

// A real HTTPS server on 127.0.0.1 that answers the paths it was given.
class UpdateServer {
 public:
  struct Answer {
    int status = 200;
    std::string body;
    std::string location;  // for redirects
  };
  explicit UpdateServer(const TestCertificate& certificate);
  ~UpdateServer();

  std::string base() const;  // "https://127.0.0.1:<port>"
  void answer(const std::string& path, Answer answer);
  void serve(const std::string& path, const std::string& body) { answer(path, {200, body, {}}); }
  std::vector<std::string> requested() const;

 private:
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  std::vector<std::string> requested_;
};

// A per-user install folder like the one the installer makes:
// <root>/versions/<version>/bin/TarvikSorvo and <root>/current.
struct TestInstall {
  std::filesystem::path root;
  std::filesystem::path executable;  // reached through `current`
  static TestInstall make(const std::filesystem::path& root, const std::string& version = "1");
};

// Every file, folder and link below `folder`, with sizes and link targets,
// so a test can say that nothing changed.
std::vector<std::string> snapshot(const std::filesystem::path& folder);

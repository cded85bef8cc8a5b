/*
 * Supplies what the updater tests share: signing keys, tar archives, a local HTTPS server, a small
 * install tree and folder listings. Archives are built in memory and can hold entries that a
 * proper release would not. The server answers on its own thread from a table that tests fill in,
 * and records the paths asked for.
 */
#include "update_test_support.h"

#include <archive.h>
#include <archive_entry.h>
#include <httplib.h>
#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "support/telemetry_https_server_fixture.h"

namespace fs = std::filesystem;

// EVP_EncodeBlock also writes a closing zero byte, hence the extra one, but does not count it. For
// 64 bytes the buffer is 89 long and is cut to 88.
std::string base64(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

TestSigningKey::TestSigningKey() {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
  if (ctx == nullptr || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_keygen(ctx, &key_) != 1)
    throw std::runtime_error("could not make an Ed25519 key");
  EVP_PKEY_CTX_free(ctx);
}

// The object owns the generated key, which publicKeyBase64 and sign both use.
TestSigningKey::~TestSigningKey() { EVP_PKEY_free(key_); }

std::string TestSigningKey::publicKeyBase64() const {
  // The raw 32-byte form, which is what UpdateSignature::publicKey expects once decoded.
  std::string raw(32, '\0');
  std::size_t size = raw.size();
  EVP_PKEY_get_raw_public_key(key_, reinterpret_cast<unsigned char*>(raw.data()), &size);
  return base64(raw);
}

std::string TestSigningKey::sign(const std::string& message) const {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  std::string signature(64, '\0');
  std::size_t size = signature.size();
  // The null digest and the single signing call mirror UpdateSignature::verify, as Ed25519
  // requires.
  if (EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_) != 1 ||
      EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &size,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
    throw std::runtime_error("could not sign");
  EVP_MD_CTX_free(ctx);
  return base64(signature);
}

std::string makeTar(const std::vector<TarEntry>& entries, bool gzip) {
  archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  if (gzip) archive_write_add_filter_gzip(a);
  // libarchive writes into this fixed 4 MiB block and counts the bytes in `used`, so a test
  // archive has to fit in it.
  std::vector<char> buffer(1 << 22);
  std::size_t used = 0;
  if (archive_write_open_memory(a, buffer.data(), buffer.size(), &used) != ARCHIVE_OK)
    throw std::runtime_error("could not open the test archive");
  for (const TarEntry& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    // The mode carries the set-uid and set-gid bits too, so 04755 reaches the archive unchanged.
    archive_entry_set_perm(entry, e.mode);
    switch (e.kind) {
      case TarEntry::Kind::file:
        archive_entry_set_filetype(entry, AE_IFREG);
        // The size belongs to the header, so it must be set before the header is written; the data
        // follows afterwards.
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
        break;
      case TarEntry::Kind::folder:
        archive_entry_set_filetype(entry, AE_IFDIR);
        break;
      case TarEntry::Kind::symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, e.target.c_str());
        break;
      case TarEntry::Kind::hardlink:
        // A hard link is a regular entry that names another path; it gets no size because no data
        // is written for it.
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink(entry, e.target.c_str());
        break;
      case TarEntry::Kind::fifo:
        archive_entry_set_filetype(entry, AE_IFIFO);
        break;
      case TarEntry::Kind::device:
        archive_entry_set_filetype(entry, AE_IFCHR);
        archive_entry_set_rdev(entry, 0x0103);
        break;
    }
    archive_write_header(a, entry);
    if (e.kind == TarEntry::Kind::file && !e.data.empty()) archive_write_data(a, e.data.data(), e.data.size());
    archive_entry_free(entry);
  }
  // Closing writes the end of the archive and flushes the gzip filter, so `used` is final only
  // after this, and the buffer must still exist.
  archive_write_close(a);
  archive_write_free(a);
  return std::string(buffer.data(), used);
}

// Makes a small complete version. The marker becomes the content of share/marker.txt, so archives
// with the same program can still be told apart.
std::string versionTar(const std::string& program, const std::string& marker) {
  return makeTar({{"bin", TarEntry::Kind::folder, "", 0755, ""},
                  {program, TarEntry::Kind::file, "#!/bin/sh\nexit 0\n", 0755, ""},
                  {"share/marker.txt", TarEntry::Kind::file, marker, 0644, ""}});
}

UpdateServer::UpdateServer(const TestCertificate& certificate)
    : server_(std::make_unique<httplib::SSLServer>(certificate.certificate(), certificate.key())) {
  if (!server_->is_valid()) throw std::runtime_error("the test HTTPS server could not start");
  // One handler serves every GET path. It runs on the server's threads while tests call answer and
  // requested from their own, so the mutex guards both containers.
  server_->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    // Recorded before the lookup, so paths that end in a 404 are listed too.
    requested_.push_back(req.path);
    const auto found = answers_.find(req.path);
    if (found == answers_.end()) {
      res.status = 404;
      return;
    }
    res.status = found->second.status;
    if (!found->second.location.empty()) res.set_header("Location", found->second.location);
    res.set_content(found->second.body, "application/octet-stream");
  });
  // The system picks a free port, which avoids clashes. Binding comes before the thread starts, so
  // port_ is known when the constructor returns.
  port_ = server_->bind_to_any_port("127.0.0.1");
  // The constructor waits until the server is running, so a test can connect at once.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::yield();
}

UpdateServer::~UpdateServer() {
  // stop makes the listening call return, so the join can finish; both must happen before the
  // members used by the handler are destroyed.
  server_->stop();
  thread_.join();
}

std::string UpdateServer::base() const { return "https://127.0.0.1:" + std::to_string(port_); }

void UpdateServer::answer(const std::string& path, Answer answer) {
  std::lock_guard lock(mutex_);
  // A second answer for the same path replaces the first, so a test can change it between
  // requests.
  answers_[path] = std::move(answer);
}

std::vector<std::string> UpdateServer::requested() const {
  std::lock_guard lock(mutex_);
  // The copy is made while the lock is held, so the caller can read it as more requests arrive.
  return requested_;
}

TestInstall TestInstall::make(const fs::path& root, const std::string& version) {
  const fs::path folder = root / "versions" / version / "bin";
  fs::create_directories(folder);
  const fs::path program = folder / "TarvikSorvo";
  std::ofstream(program) << "#!/bin/sh\nexit 0\n";
  fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  // The link text is relative to the root, for example versions/45, and tests compare it in that
  // form.
  fs::create_directory_symlink(fs::path("versions") / version, root / "current");
  // The executable path goes through `current`, so locating it has to resolve the link.
  return {root, root / "current" / "bin" / "TarvikSorvo"};
}

// Lists a tree as sorted text so that two states can be compared with ==. A folder that does not
// exist gives an empty list.
std::vector<std::string> snapshot(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code error;
  if (!fs::exists(fs::symlink_status(folder, error))) return out;
  for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator();
       it.increment(error)) {
    const fs::path relative = it->path().lexically_relative(folder);
    // The status is that of the link itself, so a link is listed with its target, as in "current
    // -> versions/45", even if the target is missing.
    const auto status = it->symlink_status();
    if (fs::is_symlink(status)) {
      out.push_back(relative.string() + " -> " + fs::read_symlink(it->path()).string());
    } else if (fs::is_directory(status)) {
      out.push_back(relative.string() + "/");
    } else {
      // Files are recorded by size, not by content.
      out.push_back(relative.string() + " " + std::to_string(fs::file_size(it->path())));
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

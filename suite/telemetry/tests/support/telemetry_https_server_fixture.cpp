/*
 * Builds a self-signed certificate and uses it to run an HTTPS server on a background thread
 * inside the test process. Each POST or GET is recorded under one mutex, announced through one
 * condition variable, and answered once no hold is in force. Test threads use the same pair to
 * wait for arrivals, change the status or let held handlers go.
 */
#include "support/telemetry_https_server_fixture.h"

#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <stdexcept>

namespace {

void addExtension(X509* cert, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Issuer and subject are the same certificate, because it signs itself.
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (ext == nullptr) throw std::runtime_error("certificate extension refused: " + value);
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

}  // namespace

TestCertificate::TestCertificate(const std::string& subjectAltName, const std::string& commonName) {
  key_ = EVP_EC_gen("P-256");
  cert_ = X509_new();
  if (key_ == nullptr || cert_ == nullptr) throw std::runtime_error("could not make a test key");
  // The field counts from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert_, 2);
  unsigned char serial[8];
  RAND_bytes(serial, sizeof serial);
  // With the top bit clear the serial stays positive in eight bytes: a first byte of 0xFF becomes
  // 0x7F.
  serial[0] &= 0x7F;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert_));
  BN_free(bn);
  // Valid from an hour ago until a day ahead, so a small clock difference does not reject it.
  X509_gmtime_adj(X509_getm_notBefore(cert_), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert_), 86400);
  X509_set_pubkey(cert_, key_);
  X509_NAME* name = X509_get_subject_name(cert_);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                             -1, -1, 0);
  X509_set_issuer_name(cert_, name);
  addExtension(cert_, NID_basic_constraints, "critical,CA:TRUE");
  addExtension(cert_, NID_subject_alt_name, subjectAltName);
  // Signing comes last because the signature covers every field and extension set above.
  if (X509_sign(cert_, key_, EVP_sha256()) == 0) throw std::runtime_error("could not sign the test certificate");
}

TestCertificate::~TestCertificate() {
  X509_free(cert_);
  EVP_PKEY_free(key_);
}

std::string TestCertificate::writePEM(const std::string& folder, const std::string& name) const {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert_);
  char* data = nullptr;
  // `data` points into the BIO's own buffer, so the file is written before the BIO is freed.
  const long size = BIO_get_mem_data(bio, &data);
  const std::string path = folder + "/" + name;
  std::ofstream(path, std::ios::binary).write(data, size);
  BIO_free(bio);
  return path;
}

TelemetryHttpsServer::TelemetryHttpsServer(const TestCertificate& certificate)
    : server_(std::make_unique<httplib::SSLServer>(certificate.certificate(), certificate.key())) {
  if (!server_->is_valid()) throw std::runtime_error("the test HTTPS server could not start");
  const auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    std::unique_lock lock(mutex_);
    requests_.push_back({req.method, req.path, req.get_header_value("Authorization"),
                         req.get_header_value("Content-Type"), req.body});
    changed_.notify_all();
    // Waiting gives up the mutex, so other requests can still be recorded during a hold.
    changed_.wait(lock, [this] { return !holding_; });
    // Read after the wait: a request held at 200 answers 503 if the test calls setStatus(503)
    // before release().
    res.status = status_;
    if (status_ >= 300 && status_ < 400) res.set_header("Location", "/moved");
  };
  server_->set_tcp_nodelay(true);
  server_->Post(".*", handler);
  server_->Get(".*", handler);
  // Binding before the thread starts fixes the port that base() reports.
  port_ = server_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Bounded: a server that cannot listen fails the test at once instead of
  // hanging it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!server_->is_running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!server_->is_running()) {
    server_->stop();
    // A throwing constructor skips the destructor, and destroying a joinable thread would end the
    // process.
    thread_.join();
    throw std::runtime_error("the test HTTPS server could not listen on 127.0.0.1");
  }
}

TelemetryHttpsServer::~TelemetryHttpsServer() {
  // Held handlers must wake first, or the join would wait for them forever.
  release();
  server_->stop();
  thread_.join();
}

std::string TelemetryHttpsServer::base() const { return "https://127.0.0.1:" + std::to_string(port_); }

void TelemetryHttpsServer::setStatus(int status) {
  std::lock_guard lock(mutex_);
  status_ = status;
}

void TelemetryHttpsServer::hold() {
  std::lock_guard lock(mutex_);
  holding_ = true;
}

void TelemetryHttpsServer::release() {
  {
    std::lock_guard lock(mutex_);
    holding_ = false;
  }
  changed_.notify_all();
}

bool TelemetryHttpsServer::waitForRequests(std::size_t count, std::chrono::seconds timeout) {
  std::unique_lock lock(mutex_);
  // The count covers the server's whole life, so a second wait for one more request after two
  // needs 3.
  return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

std::vector<TelemetryHttpsServer::Request> TelemetryHttpsServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace httplib {
class SSLServer;
}

// A self-signed certificate made in memory for one test; `subjectAltName`
// is OpenSSL's text form, e.g. "IP:127.0.0.1" or "DNS:other.invalid".
class TestCertificate {
 public:
  explicit TestCertificate(const std::string& subjectAltName, const std::string& commonName = "Sorvo test");
  ~TestCertificate();
  TestCertificate(const TestCertificate&) = delete;
  TestCertificate& operator=(const TestCertificate&) = delete;

  X509* certificate() const { return cert_; }
  EVP_PKEY* key() const { return key_; }
  // The certificate as a PEM file inside `folder`; returns its path.
  std::string writePEM(const std::string& folder, const std::string& name) const;

 private:
  X509* cert_ = nullptr;
  EVP_PKEY* key_ = nullptr;
};

// A real HTTPS server on 127.0.0.1 (any free port) that records every
// request and answers each with the status set by the test. `hold()` makes
// handlers wait, after recording their request, until `release()`.
class TelemetryHttpsServer {
 public:
  struct Request {
    std::string method;
    std::string path;
    std::string authorization;
    std::string contentType;
    std::string body;
  };

  explicit TelemetryHttpsServer(const TestCertificate& certificate);
  ~TelemetryHttpsServer();

  std::string base() const;  // "https://127.0.0.1:<port>"
  void setStatus(int status);
  void hold();
  void release();
  // Waits until at least `count` requests arrived; false on time-out.
  bool waitForRequests(std::size_t count, std::chrono::seconds timeout = std::chrono::seconds(20));
  std::vector<Request> requests() const;

 private:
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Request> requests_;
  int status_ = 200;
  bool holding_ = false;
};

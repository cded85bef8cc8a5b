/*
 * Runs one blocking libcurl transfer per call and delivers the body to a string or a file
 * descriptor. get and download fill a Transfer; run sets up the handle, and curl calls onData and
 * onProgress with that Transfer while curl_easy_perform is running. To end a transfer early, the
 * callbacks set a field in it and abort, and run turns that field into the matching UpdaterError
 * afterwards.
 */
#include "tarvik_updater/https_fetch.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include "tarvik_updater/update_error.h"

namespace {

// Lives as long as one call. memory decides the target: if set, the body goes to the string,
// otherwise to fd. received counts only blocks delivered in full.
struct Transfer {
  std::uint64_t maxBytes = 0;
  std::uint64_t received = 0;
  std::stop_token stop;
  const HttpsFetch::Progress* progress = nullptr;
  std::string* memory = nullptr;
  int fd = -1;
  bool tooLong = false;
  bool canceled = false;
  int writeErrno = 0;
};

// Returning fewer than n bytes makes curl end the transfer with a write error.
std::size_t onData(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (t.stop.stop_requested()) {
    t.canceled = true;
    return 0;
  }
  // Checked before the block is stored, so the target never gets more than maxBytes; exactly
  // maxBytes is allowed.
  if (t.received + n > t.maxBytes) {
    t.tooLong = true;
    return 0;
  }
  if (t.memory) {
    t.memory->append(data, n);
  } else {
    std::size_t done = 0;
    while (done < n) {
      // write may take only part of the data or be interrupted by a signal, hence the loop.
      const ssize_t w = ::write(t.fd, data + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        t.writeErrno = errno;
        return 0;
      }
      done += static_cast<std::size_t>(w);
    }
  }
  t.received += n;
  return n;
}

// curl calls this while no data arrives as well, so a stop request also ends a stalled transfer.
// Any value but 0 aborts.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  if (t.stop.stop_requested() || (t.progress && *t.progress && !(*t.progress)(t.received))) {
    t.canceled = true;
    return 1;
  }
  return 0;
}

void globalInit() {
  static std::once_flag once;
  // curl's global set-up has to come before the first handle, and call_once holds back other
  // threads until it is done.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void run(const std::string& url, Transfer& t, const HttpsFetch::Options& options, int failureCode) {
  globalInit();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
  if (!handle) throw UpdaterError(failureCode, "The update could not be downloaded: no connection could be set up.");
  CURL* h = handle.get();
  char errorText[CURL_ERROR_SIZE] = {0};
  bool ok = true;
  auto set = [&ok](CURLcode c) { ok = ok && c == CURLE_OK; };
  set(curl_easy_setopt(h, CURLOPT_URL, url.c_str()));
  set(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https"));
  set(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https"));
  set(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L));
  set(curl_easy_setopt(h, CURLOPT_MAXREDIRS, options.maxRedirects));
  set(curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L));
  set(curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L));
  set(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds));
  set(curl_easy_setopt(h, CURLOPT_TIMEOUT, options.totalTimeoutSeconds));
  set(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText));
  set(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onData));
  set(curl_easy_setopt(h, CURLOPT_WRITEDATA, &t));
  set(curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress));
  set(curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t));
  set(curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L));
  if (!options.caFile.empty()) set(curl_easy_setopt(h, CURLOPT_CAINFO, options.caFile.c_str()));
  if (!ok) throw UpdaterError(failureCode, "The update could not be downloaded: the connection could not be set up.");

  const CURLcode result = curl_easy_perform(h);
  // The fields set by the callbacks come before result, which for a deliberate abort holds only a
  // general curl error.
  if (t.canceled) throw UpdaterError(UpdaterCode::installationCanceled, "The update was canceled.");
  // A download longer than its announced length is a wrong archive, not a
  // network fault.
  if (t.tooLong && t.fd >= 0)
    throw UpdaterError(UpdaterCode::archiveLengthInvalid, "The update archive is longer than announced.");
  if (t.tooLong) throw UpdaterError(failureCode, "The update server sent more data than allowed.");
  if (t.writeErrno != 0)
    throw UpdaterError(failureCode, std::string("The update could not be stored: ") + std::strerror(t.writeErrno) + ".");
  if (result != CURLE_OK) {
    const std::string why = errorText[0] != '\0' ? errorText : curl_easy_strerror(result);
    throw UpdaterError(failureCode, "The update server could not be reached: " + why + ".");
  }
  // curl counts an answer such as 404 as a success, so the status is checked here. Its body has
  // already been delivered by then, and the caller must discard it when run throws.
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299)
    throw UpdaterError(failureCode, "The update server answered with status " + std::to_string(status) + ".");
}

}  // namespace

namespace HttpsFetch {

std::string get(const std::string& url, std::uint64_t maxBytes, const Options& options, std::stop_token stop,
                int failureCode) {
  std::string body;
  Transfer t;
  t.maxBytes = maxBytes;
  t.stop = std::move(stop);
  t.memory = &body;
  run(url, t, options, failureCode);
  return body;
}

std::uint64_t download(const std::string& url, int fd, std::uint64_t maxBytes, const Options& options,
                       std::stop_token stop, const Progress& progress, int failureCode) {
  Transfer t;
  t.maxBytes = maxBytes;
  t.stop = std::move(stop);
  // The pointer stays valid because run returns only after the transfer has ended.
  t.progress = &progress;
  t.fd = fd;
  run(url, t, options, failureCode);
  return t.received;
}

}  // namespace HttpsFetch

#include "corvel_transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace TarvikInternal {
namespace {

constexpr std::size_t kAnswerLimit = 64 * 1024;

struct Transfer {
  const std::atomic<bool>* abort = nullptr;
  std::size_t answerBytes = 0;
  bool answerTooLarge = false;
};

// The answer is not used; a service that keeps talking is cut off rather
// than read to the end.
std::size_t discardAnswer(char*, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  transfer->answerBytes += size * count;
  if (transfer->answerBytes > kAnswerLimit) {
    transfer->answerTooLarge = true;
    return 0;
  }
  return size * count;
}

int checkAbort(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->abort->load() ? 1 : 0;
}

struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct EasyFree {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

// How often a transfer waiting on the network looks at `abort`: a quit
// must not wait for a held request, and curl's own progress callback can
// be a second apart while nothing arrives.
constexpr int kAbortPollMs = 25;

// Drives one transfer through a multi handle so that `abort` is seen
// within kAbortPollMs. Answers the transfer's result code.
CURLcode perform(CURL* handle, const std::atomic<bool>& abort) {
  CURLM* multi = curl_multi_init();
  if (multi == nullptr) return CURLE_OUT_OF_MEMORY;
  if (curl_multi_add_handle(multi, handle) != CURLM_OK) {
    curl_multi_cleanup(multi);
    return CURLE_FAILED_INIT;
  }
  CURLcode result = CURLE_ABORTED_BY_CALLBACK;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    if (running == 0) {
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE) result = message->data.result;
      }
      break;
    }
    if (abort.load()) break;
    if (curl_multi_poll(multi, nullptr, 0, kAbortPollMs, nullptr) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
  }
  curl_multi_remove_handle(multi, handle);
  curl_multi_cleanup(multi);
  return result;
}

}  // namespace

bool postJSON(const CorvelConfiguration& configuration, const CorvelTransportOptions& options,
              std::string_view path, const std::string& body, const std::atomic<bool>& abort) {
  static std::once_flag globalInit;
  std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  const std::unique_ptr<CURL, EasyFree> handle(curl_easy_init());
  if (!handle) return false;
  CURL* h = handle.get();

  // The key reaches nothing but this header; curl copies the line.
  std::unique_ptr<curl_slist, SlistFree> headers;
  {
    std::string authorization = "Authorization: Bearer " + configuration.key();
    curl_slist* list = curl_slist_append(nullptr, authorization.c_str());
    std::fill(authorization.begin(), authorization.end(), '\0');
    if (list == nullptr) return false;
    headers.reset(list);
  }
  for (const char* line : {"Content-Type: application/json", "Expect:"}) {
    // Appending to a non-empty list keeps its head.
    if (curl_slist_append(headers.get(), line) == nullptr) return false;
  }

  Transfer transfer;
  transfer.abort = &abort;
  const std::string url = configuration.url(path);
  const auto seconds = [](std::chrono::milliseconds ms) { return std::max<long>(1, static_cast<long>(ms.count() / 1000)); };

  bool ok = curl_easy_setopt(h, CURLOPT_URL, url.c_str()) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_VERBOSE, 0L) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_POST, 1L) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data()) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count())) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options.totalTimeout.count())) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, seconds(options.idleTimeout)) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, discardAnswer) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, checkAbort) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer) == CURLE_OK;
  if (ok && !options.caFile.empty()) ok = curl_easy_setopt(h, CURLOPT_CAINFO, options.caFile.c_str()) == CURLE_OK;
  if (ok && !options.caPath.empty()) ok = curl_easy_setopt(h, CURLOPT_CAPATH, options.caPath.c_str()) == CURLE_OK;
  if (!ok || abort.load()) return false;

  const CURLcode result = perform(h, abort);
  if (result != CURLE_OK && !(result == CURLE_WRITE_ERROR && transfer.answerTooLarge)) return false;
  long status = 0;
  if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return false;
  return status >= 200 && status <= 299;
}

}  // namespace TarvikInternal

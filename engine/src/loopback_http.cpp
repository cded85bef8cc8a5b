/*
 * Runs one HTTP request through libcurl and returns its status, body and redirect target, and
 * tells whether a URL is plain http on a loopback host. The transfer is driven on the calling
 * thread by alternating multi_perform and multi_poll, so a stop request can wake the wait and
 * cancel it. The body arrives through writeBody, which keeps to the byte limit; passing that limit
 * is reported in the reply, while transport failures are thrown. Checking the host is the caller's
 * part, before the exchange starts.
 */
#include "loopback_http.h"

#include "curl_library.h"

#include <memory>
#include <mutex>
#include <string_view>

#include "sorvo/error.h"

namespace {

// Opens libcurl and runs its global initialisation, once.
void initialiseCurl() { SorvoCurl::library(); }

struct EasyDeleter {
  void operator()(CURL* c) const { SorvoCurl::easy_cleanup(c); }
};
struct MultiDeleter {
  void operator()(CURLM* m) const { SorvoCurl::multi_cleanup(m); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { SorvoCurl::slist_free_all(l); }
};
struct URLDeleter {
  void operator()(CURLU* u) const { SorvoCurl::url_cleanup(u); }
};

// State shared between the exchange and writeBody. body points at the reply's own string, and
// tooLarge later tells a stop at the limit from a real transport failure.
struct Sink {
  std::string* body;
  std::size_t limit;
  bool tooLarge = false;
};

std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t bytes = size * count;
  // The body never passes the limit, so the subtraction cannot wrap, as adding the sizes might.
  // With a limit of 10 and 8 bytes held, 2 more are taken and 3 stop the transfer.
  if (bytes > sink->limit - sink->body->size()) {
    sink->tooLarge = true;
    return 0;  // stops the transfer: memory never grows past the limit
  }
  sink->body->append(data, bytes);
  return bytes;
}

// Attached to the multi handle, removed before either goes away.
class Attached {
 public:
  Attached(CURLM* multi, CURL* easy) : multi_(multi), easy_(easy) { SorvoCurl::multi_add_handle(multi_, easy_); }
  Attached(const Attached&) = delete;
  Attached& operator=(const Attached&) = delete;
  ~Attached() { SorvoCurl::multi_remove_handle(multi_, easy_); }

 private:
  CURLM* multi_;
  CURL* easy_;
};

// Prefers the text libcurl wrote for this very transfer; if the buffer is still empty, the general
// description of the code is used.
[[noreturn]] void transportFailure(CURLcode code, const char* detail) {
  throw SorvoSystemError(detail[0] != '\0' ? std::string(detail) : std::string(SorvoCurl::easy_strerror(code)));
}

}  // namespace

bool sorvo_is_loopback_http(const std::string& url) {
  std::unique_ptr<CURLU, URLDeleter> parsed(SorvoCurl::url());
  if (!parsed || SorvoCurl::url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
  char* scheme = nullptr;
  char* host = nullptr;
  bool loopback = false;
  if (SorvoCurl::url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      SorvoCurl::url_get(parsed.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) {
    const std::string_view h(host);
    loopback = std::string_view(scheme) == "http" && (h == "localhost" || h == "127.0.0.1" || h == "[::1]");
  }
  // Both strings were allocated by libcurl and must go back to it; a part that was not obtained is
  // still null, which curl_free ignores.
  SorvoCurl::free(scheme);
  SorvoCurl::free(host);
  return loopback;
}

LoopbackReply sorvo_loopback_exchange(const LoopbackRequest& request, std::stop_token stop) {
  initialiseCurl();
  LoopbackReply reply;
  Sink sink{&reply.body, request.bodyLimit};
  // Declared before the easy handle, so it is still there whenever libcurl writes to it.
  char detail[CURL_ERROR_SIZE] = {0};

  // Declared before the handles so the header list outlives them.
  std::unique_ptr<curl_slist, ListDeleter> headers;
  std::unique_ptr<CURL, EasyDeleter> easy(SorvoCurl::easy_init());
  std::unique_ptr<CURLM, MultiDeleter> multi(SorvoCurl::multi_init());
  if (!easy || !multi) throw SorvoSystemError(SorvoCurl::easy_strerror(CURLE_OUT_OF_MEMORY));
  for (const auto& h : request.headers) {
    // A failed append returns null and leaves the old list with its owner. After a successful one
    // the old pointer is part of the grown list, so it must be released before the reset, which
    // would otherwise free the list just extended.
    curl_slist* grown = SorvoCurl::slist_append(headers.get(), h.c_str());
    if (grown == nullptr) throw SorvoSystemError(SorvoCurl::easy_strerror(CURLE_OUT_OF_MEMORY));
    (void)headers.release();
    headers.reset(grown);
  }
  if (request.postBody) {
    // No "Expect: 100-continue" round trip for large bodies.
    curl_slist* grown = SorvoCurl::slist_append(headers.get(), "Expect:");
    if (grown == nullptr) throw SorvoSystemError(SorvoCurl::easy_strerror(CURLE_OUT_OF_MEMORY));
    (void)headers.release();
    headers.reset(grown);
  }

  CURL* e = easy.get();
  SorvoCurl::easy_setopt(e, CURLOPT_URL, request.url.c_str());
  SorvoCurl::easy_setopt(e, CURLOPT_ERRORBUFFER, detail);
  // Keeps libcurl from using signals for its timeouts, which does not go well with several
  // threads.
  SorvoCurl::easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // An empty proxy turns off every proxy, the environment's included, so
  // loopback traffic never leaves this machine.
  SorvoCurl::easy_setopt(e, CURLOPT_PROXY, "");
  // A redirect is handed back in redirectURL, so the caller can judge the target before going
  // there.
  SorvoCurl::easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
#if LIBCURL_VERSION_NUM >= 0x075500
  SorvoCurl::easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http");
#else
  SorvoCurl::easy_setopt(e, CURLOPT_PROTOCOLS, CURLPROTO_HTTP);
#endif
  SorvoCurl::easy_setopt(e, CURLOPT_CONNECTTIMEOUT, request.idleSeconds);
  // Together with the next option this fails a transfer that stays below one byte per second for
  // idleSeconds.
  SorvoCurl::easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  SorvoCurl::easy_setopt(e, CURLOPT_LOW_SPEED_TIME, request.idleSeconds);
  SorvoCurl::easy_setopt(e, CURLOPT_TIMEOUT, request.totalSeconds);
  // Refuses a body whose announced length is over the limit; writeBody covers those sent without a
  // length.
  SorvoCurl::easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.bodyLimit));
  SorvoCurl::easy_setopt(e, CURLOPT_WRITEFUNCTION, writeBody);
  SorvoCurl::easy_setopt(e, CURLOPT_WRITEDATA, &sink);
  if (headers) SorvoCurl::easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  if (request.postBody) {
    SorvoCurl::easy_setopt(e, CURLOPT_POST, 1L);
    // libcurl does not copy these bytes, so the request must stay unchanged until the exchange
    // returns. The explicit size lets the body hold zero bytes.
    SorvoCurl::easy_setopt(e, CURLOPT_POSTFIELDS, request.postBody->data());
    SorvoCurl::easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.postBody->size()));
  }

  // Declared after both handles and thus destroyed first, which detaches the easy handle before
  // either is cleaned up.
  Attached attached(multi.get(), e);
  CURLM* m = multi.get();
  // Wakes the poll below at once when a stop is requested; destroyed before
  // the handles.
  std::stop_callback wake(stop, [m] { SorvoCurl::multi_wakeup(m); });
  int running = 1;
  while (running > 0) {
    if (SorvoCurl::multi_perform(m, &running) != CURLM_OK) transportFailure(CURLE_FAILED_INIT, detail);
    if (running == 0) break;
    sorvo_check_cancel(stop);  // checkpoint: while the request is in flight
    // Waits at most a second for traffic or a wakeup. After a wakeup multi_perform runs once more
    // before the cancel check, so a transfer that finishes in that step still returns its reply.
    SorvoCurl::multi_poll(m, nullptr, 0, 1000, nullptr);
  }

  CURLcode code = CURLE_OK;
  int left = 0;
  // How the transfer ended is told only by this message; multi_perform's own result covers the
  // multi handle alone.
  while (CURLMsg* message = SorvoCurl::multi_info_read(m, &left))
    if (message->msg == CURLMSG_DONE && message->easy_handle == e) code = message->data.result;

  // An announced length over the limit ends with this code, while a stop by writeBody ends as a
  // write error with tooLarge already set. Neither is thrown.
  if (code == CURLE_FILESIZE_EXCEEDED) sink.tooLarge = true;
  if (code != CURLE_OK && !sink.tooLarge) transportFailure(code, detail);
  SorvoCurl::easy_getinfo(e, CURLINFO_RESPONSE_CODE, &reply.status);
  reply.tooLarge = sink.tooLarge;
  // The string belongs to the easy handle, so it is copied into the reply before the handle goes.
  char* location = nullptr;
  if (SorvoCurl::easy_getinfo(e, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr)
    reply.redirectURL = location;
  return reply;
}

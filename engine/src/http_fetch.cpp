/*
 * Fetches a source with libcurl, over HTTPS from any host or plain HTTP from a loopback host.
 * readHTTP checks the address and token, puts one easy handle on a multi handle and drives it in a
 * loop, while libcurl calls onHeader, onBody and onProgress, which share one Transfer. A callback
 * that ends the transfer first records why in that Transfer, then returns a value libcurl takes as
 * an abort. After the loop the recorded reason is turned into an exception before libcurl's own
 * result is looked at.
 */
#include "curl_library.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "source_fetch.h"
#include "sorvo/error.h"
#include "sorvo/table.h"

namespace SorvoFetch {
namespace {

constexpr char kEndpoint[] =
    "Enter an HTTPS endpoint, or HTTP on localhost. Put bearer credentials in the token field.";
constexpr char kUnsuccessful[] =
    "The endpoint did not return a successful response. Check its address and token. Redirects are not followed.";
constexpr char kTooLarge[] = "The response exceeds the 20 MB run limit.";
constexpr char kBadToken[] =
    "The bearer token contains a line break or a zero byte, which cannot be sent in a request header. "
    "Enter the token again.";

constexpr std::size_t kCancelStride = 4096;
constexpr long kRequestTimeoutSeconds = 45;
constexpr long kResourceTimeoutSeconds = 60;

// Both views point into the URL given to splitEndpoint, which must outlive them.
struct Endpoint {
  std::string_view scheme;
  std::string_view host;  // as written, brackets of an IPv6 literal removed
};

// Scheme and host exactly as written in `url`. The comparison must see the
// text itself: libcurl's parser lower-cases schemes and rewrites addresses
// (127.1 becomes 127.0.0.1), which would let other forms through.
std::optional<Endpoint> splitEndpoint(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  Endpoint e;
  e.scheme = url.substr(0, colon);
  std::string_view rest = url.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return e;  // no authority, so no host
  rest.remove_prefix(2);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return std::nullopt;  // user or password
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    e.host = authority.substr(1, close - 1);
  } else {
    e.host = authority.substr(0, authority.find(':'));
  }
  return e;
}

bool isLoopbackHost(std::string_view host) { return host == "localhost" || host == "127.0.0.1" || host == "::1"; }

// Opens libcurl and runs its global initialisation, once.
void globalInit() { SorvoCurl::library(); }

// With none, no stop was recorded and libcurl's result decides the outcome.
enum class Stop { none, cancelled, unsuccessful, tooLarge };

struct Transfer {
  CURL* easy = nullptr;
  std::stop_token stop;
  std::string body;
  Stop reason = Stop::none;
  bool headChecked = false;
};

// The status and announced length of the final response, before any body
// byte is kept. Returns false (and the reason) when the body is not wanted.
bool checkHead(Transfer& t) {
  t.headChecked = true;
  long status = 0;
  SorvoCurl::easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) {
    t.reason = Stop::unsuccessful;
    return false;
  }
  // libcurl reports an unknown length as -1, which passes the limit and reserves nothing; onBody
  // then does the counting.
  curl_off_t announced = -1;
  SorvoCurl::easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  if (announced > static_cast<curl_off_t>(SorvoTable::byteLimit)) {
    t.reason = Stop::tooLarge;
    return false;
  }
  if (announced > 0) t.body.reserve(static_cast<std::size_t>(announced));
  return true;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t total = size * count;
  const std::string_view line(data, total);
  // libcurl hands over one header line per call, and the blank line marks the end of a head.
  if (line != "\r\n" && line != "\n") return total;
  long status = 0;
  SorvoCurl::easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  // Checking a 100 Continue here would refuse it as outside 200 to 299 before the real status
  // arrived.
  if (status >= 100 && status < 200) return total;  // an interim response; the real head follows
  // A count other than the one offered makes libcurl abort the transfer.
  return checkHead(t) ? total : 0;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t total = size * count;
  if (!t.headChecked && !checkHead(t)) return 0;
  std::size_t done = 0;
  while (done < total) {
    if (t.body.size() % kCancelStride == 0 && t.stop.stop_requested()) {  // checkpoint: every 4,096 body bytes
      t.reason = Stop::cancelled;
      return 0;
    }
    // Pieces end on multiples of 4,096 so that the stop test above is reached at each one. With
    // 4,000 bytes held and 5,000 arriving, the pieces are 96, 4,096 and 808, and the test runs at
    // 4,096 and 8,192.
    const std::size_t piece = std::min(total - done, kCancelStride - t.body.size() % kCancelStride);
    // Tested before the append, so the body never passes the limit; a body of exactly the limit is
    // accepted.
    if (t.body.size() + piece > SorvoTable::byteLimit) {
      t.reason = Stop::tooLarge;
      return 0;
    }
    t.body.append(data + done, piece);
    done += piece;
  }
  return total;
}

// Called by libcurl while it waits, also on a silent server, so a stop
// never waits for the next body byte.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  if (!t.stop.stop_requested()) return 0;
  t.reason = Stop::cancelled;
  return 1;
}

// Owns the transfer's handles and releases them on every exit.
struct Handles {
  CURL* easy = SorvoCurl::easy_init();
  CURLM* multi = SorvoCurl::multi_init();
  curl_slist* headers = nullptr;
  bool added = false;
  Handles() = default;
  Handles(const Handles&) = delete;
  Handles& operator=(const Handles&) = delete;
  ~Handles() {
    // The easy handle has to leave the multi handle before either is cleaned up. The header list
    // goes last because libcurl keeps a pointer to it instead of a copy.
    if (added) SorvoCurl::multi_remove_handle(multi, easy);
    SorvoCurl::easy_cleanup(easy);
    SorvoCurl::multi_cleanup(multi);
    SorvoCurl::slist_free_all(headers);
  }
};

void addHeader(Handles& h, const std::string& line) {
  // On failure the old list is untouched and still held by h, so its destructor frees it;
  // h.headers is replaced only after the check.
  curl_slist* next = SorvoCurl::slist_append(h.headers, line.c_str());
  if (next == nullptr) throw SorvoSystemError(SorvoCurl::easy_strerror(CURLE_OUT_OF_MEMORY));
  h.headers = next;
}

}  // namespace

bool isAllowedEndpoint(std::string_view url) {
  // libcurl takes a C string and would see only the text before the zero byte.
  if (url.find('\0') != std::string_view::npos) return false;
  const auto endpoint = splitEndpoint(url);
  if (!endpoint || endpoint->host.empty()) return false;
  if (endpoint->scheme != "https" && !(endpoint->scheme == "http" && isLoopbackHost(endpoint->host))) return false;

  globalInit();
  CURLU* parsed = SorvoCurl::url();
  if (parsed == nullptr) return false;
  const std::string text(url);
  // The rules above look at the text as written; libcurl must then also be able to parse it, find
  // a host and find no user or password.
  bool ok = SorvoCurl::url_set(parsed, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK;
  for (const CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD}) {
    char* value = nullptr;
    if (ok && SorvoCurl::url_get(parsed, part, &value, 0) == CURLUE_OK) ok = false;
    SorvoCurl::free(value);
  }
  char* host = nullptr;
  if (ok && SorvoCurl::url_get(parsed, CURLUPART_HOST, &host, 0) != CURLUE_OK) ok = false;
  SorvoCurl::free(host);
  SorvoCurl::url_cleanup(parsed);
  return ok;
}

std::string readHTTP(const std::string& url, const std::optional<std::string>& bearer, std::stop_token stop) {
  if (!isAllowedEndpoint(url)) throw SorvoError(kEndpoint);
  // An empty token counts as none, and no Authorization header is sent.
  const bool sendToken = bearer && !bearer->empty();
  // A CR, LF or NUL would end the header line early and let the token's
  // text forge further headers.
  if (sendToken && bearer->find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
    throw SorvoError(kBadToken);

  globalInit();
  Handles h;
  if (h.easy == nullptr || h.multi == nullptr) throw SorvoSystemError(SorvoCurl::easy_strerror(CURLE_OUT_OF_MEMORY));
  Transfer t;
  t.easy = h.easy;
  t.stop = stop;
  char errors[CURL_ERROR_SIZE] = {};

  addHeader(h, "Accept: application/json, text/csv");
  if (sendToken) addHeader(h, "Authorization: Bearer " + *bearer);

  CURL* e = h.easy;
  SorvoCurl::easy_setopt(e, CURLOPT_URL, url.c_str());
  SorvoCurl::easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  SorvoCurl::easy_setopt(e, CURLOPT_HTTPGET, 1L);
  SorvoCurl::easy_setopt(e, CURLOPT_HTTPHEADER, h.headers);
  // A redirect could lead to an address that isAllowedEndpoint has not checked. Left unfollowed,
  // its 3xx status is refused by checkHead.
  SorvoCurl::easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  SorvoCurl::easy_setopt(e, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
  SorvoCurl::easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // A proxy's reply to CONNECT would otherwise reach onHeader, and its blank line would be taken
  // for the end of the server's head.
  SorvoCurl::easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  SorvoCurl::easy_setopt(e, CURLOPT_ERRORBUFFER, errors);
  SorvoCurl::easy_setopt(e, CURLOPT_CONNECTTIMEOUT, kRequestTimeoutSeconds);
  // Gives up when the speed stays below 1 byte per second for 45 seconds; CURLOPT_TIMEOUT caps the
  // whole transfer at 60.
  SorvoCurl::easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  SorvoCurl::easy_setopt(e, CURLOPT_LOW_SPEED_TIME, kRequestTimeoutSeconds);
  SorvoCurl::easy_setopt(e, CURLOPT_TIMEOUT, kResourceTimeoutSeconds);
  if (isLoopbackHost(splitEndpoint(url)->host)) {
    // Loopback traffic stays on this machine: never hand it to a proxy
    // named in the environment.
    SorvoCurl::easy_setopt(e, CURLOPT_PROXY, "");
    SorvoCurl::easy_setopt(e, CURLOPT_NOPROXY, "*");
  }
  SorvoCurl::easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
  SorvoCurl::easy_setopt(e, CURLOPT_HEADERDATA, &t);
  SorvoCurl::easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
  SorvoCurl::easy_setopt(e, CURLOPT_WRITEDATA, &t);
  // libcurl calls the progress function only when this is switched off.
  SorvoCurl::easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  SorvoCurl::easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onProgress);
  SorvoCurl::easy_setopt(e, CURLOPT_XFERINFODATA, &t);

  if (SorvoCurl::multi_add_handle(h.multi, e) != CURLM_OK) throw SorvoSystemError(SorvoCurl::easy_strerror(CURLE_OUT_OF_MEMORY));
  h.added = true;
  {
    // A stop request wakes the wait at once instead of at the next poll.
    std::stop_callback wake(stop, [multi = h.multi] { SorvoCurl::multi_wakeup(multi); });
    // The stop callback lives only as long as this block, and its destructor waits for a call in
    // progress, so the wakeup cannot reach a multi handle already freed by h.
    int running = 1;
    while (true) {
      CURLMcode code = SorvoCurl::multi_perform(h.multi, &running);
      if (code != CURLM_OK) throw SorvoSystemError(SorvoCurl::multi_strerror(code));
      if (running == 0) break;
      if (stop.stop_requested()) {
        t.reason = Stop::cancelled;
        break;
      }
      // Returns early on socket activity or a wakeup; 1,000 ms is only the longest wait.
      code = SorvoCurl::multi_poll(h.multi, nullptr, 0, 1000, nullptr);
      if (code != CURLM_OK) throw SorvoSystemError(SorvoCurl::multi_strerror(code));
    }
  }

  CURLcode result = CURLE_OK;
  int queued = 0;
  // multi_perform reports trouble with the multi handle only; the transfer's own result comes as a
  // message. After a cancelled loop there may be none, and the reason decides.
  while (CURLMsg* msg = SorvoCurl::multi_info_read(h.multi, &queued)) {
    if (msg->msg == CURLMSG_DONE) result = msg->data.result;
  }
  // The reason comes first because a stop made by a callback shows in result only as a general
  // write or abort error.
  switch (t.reason) {
    case Stop::cancelled: throw SorvoCancelled();
    case Stop::unsuccessful: throw SorvoError(kUnsuccessful);
    case Stop::tooLarge: throw SorvoError(kTooLarge);
    case Stop::none: break;
  }
  // The error buffer is more specific than the code's standard text, but libcurl may leave it
  // empty.
  if (result != CURLE_OK) throw SorvoSystemError(errors[0] != '\0' ? errors : SorvoCurl::easy_strerror(result));
  // Covers a transfer that finished without a blank header line or a body byte, so its status was
  // not yet checked.
  if (!t.headChecked && !checkHead(t)) throw SorvoError(t.reason == Stop::tooLarge ? kTooLarge : kUnsuccessful);
  sorvo_check_cancel(stop);  // checkpoint: end of the body
  // The move is spelled out because a member of a local is not moved by a plain return.
  return std::move(t.body);
}

}  // namespace SorvoFetch

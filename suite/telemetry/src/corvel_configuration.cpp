#include "tarvik/corvel_configuration.h"

#include <curl/curl.h>

#include <memory>

namespace {

// Any C0 control, DEL or C1 control (U+0080...U+009F, C2 80...C2 9F in
// UTF-8): none of them may reach a request header.
bool holdsControlCharacter(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < text.size()) {
      const auto n = static_cast<unsigned char>(text[i + 1]);
      if (n >= 0x80 && n <= 0x9F) return true;
    }
  }
  return false;
}

bool hasPart(CURLU* url, CURLUPart part) {
  char* value = nullptr;
  const CURLUcode rc = curl_url_get(url, part, &value, 0);
  const bool present = rc == CURLUE_OK && value != nullptr && value[0] != '\0';
  curl_free(value);
  return present;
}

bool isAcceptableEndpoint(std::string_view endpoint) {
  // The scheme is judged on the text itself, before any parser lower-cases it.
  constexpr std::string_view kScheme = "https://";
  if (endpoint.substr(0, kScheme.size()) != kScheme) return false;
  for (const char ch : endpoint) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7F) return false;
  }
  // Any query or fragment mark, even an empty one, and any user part
  // ("user@", ":pass@", a bare "@") in the authority is refused.
  if (endpoint.find_first_of("?#") != std::string_view::npos) return false;
  const auto authority = endpoint.substr(kScheme.size(), endpoint.find('/', kScheme.size()) - kScheme.size());
  if (authority.empty() || authority.find('@') != std::string_view::npos) return false;

  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  if (!url) return false;
  const std::string text(endpoint);
  if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return false;
  return hasPart(url.get(), CURLUPART_HOST) && !hasPart(url.get(), CURLUPART_USER) &&
         !hasPart(url.get(), CURLUPART_PASSWORD) && !hasPart(url.get(), CURLUPART_QUERY) &&
         !hasPart(url.get(), CURLUPART_FRAGMENT);
}

}  // namespace

std::optional<CorvelConfiguration> CorvelConfiguration::make(std::string_view endpoint, std::string_view key) {
  if (!isAcceptableEndpoint(endpoint)) return std::nullopt;
  if (key.empty() || holdsControlCharacter(key)) return std::nullopt;
  return CorvelConfiguration(std::string(endpoint), std::string(key));
}

std::optional<CorvelConfiguration> CorvelConfiguration::fromInfo(const InfoDictionary& info) {
  return make(infoValue(info, "TarvikCorvelEndpoint"), infoValue(info, "TarvikCorvelKey"));
}

std::string CorvelConfiguration::url(std::string_view path) const {
  std::string out = endpoint_;
  // "https://host" has an empty path: the component still needs its slash.
  if (out.empty() || out.back() != '/') out.push_back('/');
  out += path;
  return out;
}

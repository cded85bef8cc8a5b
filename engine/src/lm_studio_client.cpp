/*
 * Talks to an LM Studio server on this machine: one call lists the model ids it offers, the other
 * sends a single prompt and returns the text of the answer. Both first pass the endpoint through
 * localBase, which throws unless it is a plain loopback http address, then run the request through
 * sorvo_loopback_exchange and take the reply apart with simdjson. A reply with the wrong status,
 * size or shape ends in one fixed message per call, while whatever the exchange itself throws,
 * such as a cancellation, passes through unchanged.
 */
#include "sorvo/lm_studio_client.h"

#include <simdjson.h>

#include <algorithm>
#include <optional>

#include "loopback_http.h"
#include "sorvo/error.h"
#include "sorvo/json_writer.h"
#include "sorvo/text.h"

namespace {

constexpr long kModelsIdleSeconds = 5;
constexpr long kChatIdleSeconds = 180;
// Caps the whole chat exchange, so a reply that trickles in without ever idling for 180 seconds
// still ends after 200.
constexpr long kChatTotalSeconds = 200;
constexpr int kRedirectLimit = 10;

constexpr const char* kNoModels = "Could not list LM Studio models. Start its local server and refresh.";
constexpr const char* kNoAnswer =
    "LM Studio did not return an answer. Check that its server is running and the model can be loaded.";

[[noreturn]] void notLocal() {
  throw SorvoError("LM Studio must use a local address such as " + std::string(SorvoAI::defaultEndpoint) + ".");
}

// True for empty text too, which is how localBase accepts an endpoint that names no port.
bool allDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A base that already ends in a slash gets no second one, so an endpoint typed with or without it
// leads to the same URL.
std::string requestURL(const std::string& base, std::string_view path) {
  return base + (base.ends_with('/') ? "" : "/") + std::string(path);
}

// The element points into the parser's storage, so the parser must outlive it and must not parse
// again while it is in use. Malformed JSON and a root that is not an object both give nullopt.
std::optional<simdjson::dom::element> parsedObject(simdjson::dom::parser& parser, const std::string& body) {
  simdjson::dom::element root;
  if (parser.parse(body).get(root) != simdjson::SUCCESS || !root.is_object()) return std::nullopt;
  return root;
}

// The value of `key` in `e` when `e` is an object; with a member given twice
// the last one counts, as in a proposal.
std::optional<simdjson::dom::element> member(simdjson::dom::element e, std::string_view key) {
  simdjson::dom::object o;
  if (e.get_object().get(o) != simdjson::SUCCESS) return std::nullopt;
  std::optional<simdjson::dom::element> found;
  for (auto field : o)
    if (field.key == key) found = field.value;
  return found;
}

// A missing member and one that is not a string look the same to the caller. The view points into
// the parser's storage and must be copied to be kept.
std::optional<std::string_view> stringMember(simdjson::dom::element e, std::string_view key) {
  std::string_view s;
  if (const auto value = member(e, key); value && value->get_string().get(s) == simdjson::SUCCESS) return s;
  return std::nullopt;
}

// Only A to Z change; the bytes of multi-byte UTF-8 characters pass through untouched.
std::string lowerASCII(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

namespace SorvoAI {

std::string localBase(std::string_view endpoint) {
  // Accepts only the few forms a loopback endpoint can take; anything a URL
  // parser might read differently (escapes, user info, odd hosts) is refused.
  constexpr std::string_view scheme = "http://";
  if (!endpoint.starts_with(scheme)) notLocal();
  const std::string_view rest = endpoint.substr(scheme.size());
  // Without a slash, question mark or hash the search gives npos, which min turns into the length,
  // so the authority is then all of the rest and the tail is empty.
  const auto authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
  const std::string_view authority = rest.substr(0, authorityEnd);
  const std::string_view tail = rest.substr(authorityEnd);
  if (authority.find('@') != std::string_view::npos) notLocal();

  std::string_view host = authority;
  std::string_view port;
  // An IPv6 host holds colons itself, so its port is looked for only behind the closing bracket:
  // [::1]:1234 gives the host [::1] and the port 1234.
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) notLocal();
    host = authority.substr(0, close + 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty() && !after.starts_with(':')) notLocal();
    if (!after.empty()) port = after.substr(1);
  } else if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host != "localhost" && host != "127.0.0.1" && host != "[::1]") notLocal();
  // A port is its digits' value: leading zeros are allowed, as a URL parser
  // reads them, and only a value past 65535 names no port.
  if (!allDigits(port)) notLocal();
  // Stripping turns 00080 into 80, and a port of zeros only into empty text. The length is tested
  // first, so stoul sees one to five digits and cannot overflow.
  const std::string_view digits = port.substr(std::min(port.find_first_not_of('0'), port.size()));
  if (digits.size() > 5 || (!digits.empty() && std::stoul(std::string(digits)) > 65535)) notLocal();
  if (!tail.empty() && tail != "/") notLocal();  // a path, a query (even "?") or a fragment
  // The text goes back unchanged, with its trailing slash if it had one, which requestURL allows
  // for.
  return std::string(endpoint);
}

std::vector<std::string> models(std::string_view endpoint, std::stop_token stop) {
  const std::string base = localBase(endpoint);
  LoopbackRequest request;
  request.url = requestURL(base, "v1/models");
  // totalSeconds stays 0, so a slow listing is ended by lack of progress and not by its overall
  // length.
  request.idleSeconds = kModelsIdleSeconds;
  request.bodyLimit = replyByteLimit;

  // Redirects are followed only while they stay on a loopback host; one that
  // leaves the machine ends as the 3xx reply it is.
  LoopbackReply reply = sorvo_loopback_exchange(request, stop);
  // Up to ten redirects are followed after the first request; if the reply to the last is again a
  // redirect, the loop ends and the status check below refuses it.
  for (int hop = 0; hop < kRedirectLimit; ++hop) {
    const bool redirect = reply.status == 301 || reply.status == 302 || reply.status == 303 ||
                          reply.status == 307 || reply.status == 308;
    if (!redirect || reply.redirectURL.empty() || !sorvo_is_loopback_http(reply.redirectURL)) break;
    request.url = reply.redirectURL;
    reply = sorvo_loopback_exchange(request, stop);
  }
  if (reply.status != 200 || reply.tooLarge) throw SorvoError(kNoModels);

  simdjson::dom::parser parser;
  const auto root = parsedObject(parser, reply.body);
  const auto dataValue = root ? member(*root, "data") : std::nullopt;
  simdjson::dom::array data;
  if (!dataValue || dataValue->get_array().get(data) != simdjson::SUCCESS) throw SorvoError(kNoModels);
  std::vector<std::string> ids;
  for (simdjson::dom::element entry : data) {
    // An entry that is not an object spoils the whole list, while an object without a string id is
    // merely passed over.
    if (!entry.is_object()) throw SorvoError(kNoModels);
    const auto id = stringMember(entry, "id");
    if (!id) continue;
    // Embedding models turn text into vectors and cannot answer a chat, so ids with that word in
    // any ASCII case are left out.
    if (lowerASCII(*id).find("embedding") != std::string::npos) continue;
    ids.emplace_back(*id);
  }
  // Ids that compare as equal keep the order the server gave them.
  std::stable_sort(ids.begin(), ids.end(),
                   [](const std::string& a, const std::string& b) { return SorvoText::compare(a, b) < 0; });
  return ids;
}

std::string chat(std::string_view endpoint, std::string_view model, std::string_view prompt, std::stop_token stop) {
  const std::string base = localBase(endpoint);
  using SorvoJSON::Value;
  const Value message = Value::object({{"role", Value::string("user")}, {"content", Value::string(std::string(prompt))}});
  // With streaming off the answer arrives as one JSON document, which the single parse below
  // relies on.
  const Value body = Value::object({{"model", Value::string(std::string(model))},
                                    {"messages", Value::array({message})},
                                    {"temperature", Value::real(0.1)},
                                    {"max_tokens", Value::integer(3000)},
                                    {"stream", Value::boolean(false)}});

  LoopbackRequest request;
  request.url = requestURL(base, "v1/chat/completions");
  request.postBody = SorvoJSON::write(body, SorvoJSON::Layout::compact);
  request.headers = {"Content-Type: application/json"};
  request.idleSeconds = kChatIdleSeconds;
  request.totalSeconds = kChatTotalSeconds;
  request.bodyLimit = replyByteLimit;
  // No redirect is followed: a 3xx reply is not 200 and fails below.
  const LoopbackReply reply = sorvo_loopback_exchange(request, stop);
  if (reply.status != 200 || reply.tooLarge) throw SorvoError(kNoAnswer);

  simdjson::dom::parser parser;
  const auto root = parsedObject(parser, reply.body);
  const auto choicesValue = root ? member(*root, "choices") : std::nullopt;
  simdjson::dom::array choices;
  if (!choicesValue || choicesValue->get_array().get(choices) != simdjson::SUCCESS || choices.size() == 0)
    throw SorvoError(kNoAnswer);
  for (simdjson::dom::element choice : choices)
    if (!choice.is_object()) throw SorvoError(kNoAnswer);
  // The checks above proved that there is a first choice, so value_unsafe has no error to miss.
  // Further choices must be objects too but are not read.
  const auto answerMessage = member(choices.at(0).value_unsafe(), "message");
  const auto content = answerMessage ? stringMember(*answerMessage, "content") : std::nullopt;
  if (!content) throw SorvoError(kNoAnswer);
  // The copy is needed because content points into the parser, which ends with this function.
  return std::string(*content);
}

}  // namespace SorvoAI

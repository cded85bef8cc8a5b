#pragma once

#include <cstddef>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// The local LM Studio server: its model list and the chat exchange of a
// planning request. Every request stays on this machine: the endpoint must be
// a plain http loopback address, no proxy is ever used, and redirects are
// followed only while they stay on a loopback host (the chat follows none).
// Blocking: call these off the main thread.
namespace SorvoAI {

inline constexpr std::string_view defaultEndpoint = "http://127.0.0.1:1234";
inline constexpr std::size_t replyByteLimit = 1'048'576;

// The endpoint itself when it is "http://" + localhost, 127.0.0.1 or [::1],
// any port or none, no user, password, query or fragment, and a path that is
// empty or "/". Throws SorvoError "LM Studio must use a local address such as
// http://127.0.0.1:1234." otherwise.
std::string localBase(std::string_view endpoint);

// The ids of the server's models without embedding models, sorted by code
// point. Throws the localBase error, SorvoError "Could not list LM Studio
// models. Start its local server and refresh." for a reply that is not 200,
// is over 1 MiB or has the wrong shape, SorvoSystemError with libcurl's text
// for a transport failure (5 s without progress is one), SorvoCancelled.
std::vector<std::string> models(std::string_view endpoint, std::stop_token stop = {});

// Sends `prompt` to `model` (not empty) and returns choices[0].message.content,
// which may be empty. Throws the localBase error, SorvoError "LM Studio did
// not return an answer. Check that its server is running and the model can be
// loaded." for a reply that is not 200 (a redirect included), is over 1 MiB or
// lacks the content string, SorvoSystemError for a transport failure (180 s
// without progress or 200 s in all), SorvoCancelled when `stop` is requested
// while the request is in flight.
std::string chat(std::string_view endpoint, std::string_view model, std::string_view prompt,
                 std::stop_token stop = {});

}  // namespace SorvoAI

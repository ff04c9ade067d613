#pragma once

// The custom-scheme transport: POST ipc://localhost/<percent-encoded command>
// with the call's ids, key and origin in headers and its arguments as body.
// Pure functions from what the engine delivers to a command request or a
// transport-level answer, and from a command's answer to the response.

#include "bridge/command_request.hpp"
#include "bridge/http_response.hpp"
#include "bridge/reply.hpp"

#include <functional>
#include <string>
#include <variant>

namespace tavrin::bridge {

struct SchemeRequest {
    std::string method;
    // The URL's path as the engine reports it, still percent-encoded
    // ("/plugin%3Awindow%7Ctitle").
    std::string path;
    Headers headers;
    Bytes body;
};

// Either the call to hand to Bridge::handle_command_request, or the answer to
// send back at once (405, the OPTIONS preflight, or a 500 naming the first
// fault found in the request).
using SchemeReading = std::variant<CommandRequest, HttpResponse>;

SchemeReading read_scheme_request(SchemeRequest request, std::string window_label, std::string webview_label);

// Status 200 with the JSON text or raw bytes, the outcome header and CORS
// headers so any origin may read them.
HttpResponse scheme_reply_response(const CommandResponse& response);

// The answer when the web view that should receive the request is gone.
HttpResponse webview_gone_response();

// A Reply whose answer goes out as scheme_reply_response through respond.
// respond may run on any thread; the platform adapter marshals it.
Reply make_scheme_reply(std::function<void(HttpResponse)> respond);

} // namespace tavrin::bridge

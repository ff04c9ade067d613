/*
 * Turns a custom-scheme request from the engine into a CommandRequest or an immediate HTTP answer,
 * and turns a command's answer back into an HTTP response. read_scheme_request checks the request
 * in a fixed order: method, command path, content type, key, origin, the two callback ids, then
 * the body. It stops at the first fault and returns it as a 500 text response. Every response is
 * built from base_response, so each one carries the wildcard allow-origin header.
 * make_scheme_reply wraps a respond function so that a later CommandResponse goes out through
 * scheme_reply_response.
 */
#include "bridge/scheme_transport.hpp"

#include "base/percent.hpp"
#include "bridge/content_type.hpp"
#include "bridge/js_embed.hpp"
#include "bridge/json_depth.hpp"
#include "bridge/wire_names.hpp"

#include <nlohmann/json.hpp>

namespace tavrin::bridge {

namespace {

constexpr std::string_view JsonType = "application/json";
constexpr std::string_view OctetStreamType = "application/octet-stream";
constexpr std::string_view TextPlain = "text/plain";

// Copies the characters byte for byte, with no change of encoding.
Bytes to_bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Every answer lets any page read it: the permission table, not CORS, decides
// what a page may do.
HttpResponse base_response(int status) {
    HttpResponse response;
    response.status = status;
    response.headers.append("Access-Control-Allow-Origin", "*");
    return response;
}

// Plain-text answer used for the 405 and for every request fault.
HttpResponse text_response(int status, std::string_view body) {
    HttpResponse response = base_response(status);
    response.headers.append(std::string(wire::ContentTypeHeader), std::string(TextPlain));
    response.body = to_bytes(body);
    return response;
}

// Request faults are all reported as status 500 with the fault text as body, not as a 4xx status.
HttpResponse unreadable(std::string_view text) {
    return text_response(500, text);
}

// Reads a header that must be present and text; the fault as a response.
std::variant<std::string, HttpResponse> text_header(const Headers& headers, std::string_view name) {
    const std::string* value = headers.find(name);
    if (!value)
        return unreadable("missing " + std::string(name) + " header");
    if (!is_text_header_value(*value))
        return unreadable(std::string(name) + " header value must be a string");
    return *value;
}

// A missing or non-text header passes on text_header's fault unchanged; text that
// parse_u32_decimal rejects gets its own 500 naming the header.
std::variant<std::uint32_t, HttpResponse> id_header(const Headers& headers, std::string_view name) {
    auto text = text_header(headers, name);
    if (auto* fault = std::get_if<HttpResponse>(&text))
        return std::move(*fault);
    const auto id = parse_u32_decimal(std::get<std::string>(text));
    if (!id)
        return unreadable(std::string(name) + " header is not a valid u32");
    return *id;
}

} // namespace

SchemeReading read_scheme_request(SchemeRequest request, std::string window_label,
                                  std::string webview_label) {
    // The preflight is answered before the POST test, so it never gets a 405; it carries both
    // wildcard headers and no body.
    if (request.method == "OPTIONS") {
        HttpResponse response = base_response(200);
        response.headers.append("Access-Control-Allow-Headers", "*");
        return response;
    }
    if (request.method != "POST")
        return text_response(405, "only POST and OPTIONS are allowed");

    CommandRequest call;
    call.window_label = std::move(window_label);
    call.webview_label = std::move(webview_label);

    // 1. The command.
    std::string_view path = request.path;
    // Only one leading slash is dropped, so "/plugin%3Awindow%7Ctitle" decodes to the command
    // "plugin:window|title".
    if (path.starts_with('/'))
        path.remove_prefix(1);
    // This step has no fault path: whatever the path decodes to becomes the command name.
    call.command = base::utf8_lossy(base::percent_decode(path));

    // 2. The content type.
    std::string content_type(OctetStreamType);
    // Without a Content-Type header the body is treated as raw bytes; a header that is not text or
    // does not parse fails the whole request.
    if (const std::string* header = request.headers.find(wire::ContentTypeHeader)) {
        const auto parsed = is_text_header_value(*header) ? parse_content_type(*header) : std::nullopt;
        if (!parsed)
            return unreadable("unknown content type");
        content_type = parsed->essence();
    }

    // 3. The key.
    auto key = text_header(request.headers, wire::KeyHeader);
    if (auto* fault = std::get_if<HttpResponse>(&key))
        return std::move(*fault);
    call.key = std::move(std::get<std::string>(key));

    // 4. The origin.
    auto origin = text_header(request.headers, wire::OriginHeader);
    if (auto* fault = std::get_if<HttpResponse>(&origin))
        return std::move(*fault);
    // Unlike the script-message transport, an Origin that does not parse fails the request here.
    auto origin_url = base::Url::parse(std::get<std::string>(origin));
    if (!origin_url.ok())
        return unreadable("Origin header is not a valid URL");
    call.origin_url = std::move(origin_url).value();

    // 5. The callback ids.
    auto callback = id_header(request.headers, wire::CallbackHeader);
    if (auto* fault = std::get_if<HttpResponse>(&callback))
        return std::move(*fault);
    // The callback header is read before the error header, so a request missing both reports the
    // callback header.
    call.callback = std::get<std::uint32_t>(callback);
    auto error = id_header(request.headers, wire::ErrorCallbackHeader);
    if (auto* fault = std::get_if<HttpResponse>(&error))
        return std::move(*fault);
    call.error = std::get<std::uint32_t>(error);

    // 6. The arguments.
    if (content_type == OctetStreamType) {
        // Raw bytes pass through unchanged as the arguments.
        call.arguments = std::move(request.body);
    } else if (content_type == JsonType) {
        const std::string_view body(reinterpret_cast<const char*>(request.body.data()), request.body.size());
        // An empty JSON body becomes an empty object rather than a parse error.
        if (body.empty()) {
            call.arguments = nlohmann::json::object();
        } else if (json_nesting_exceeds(body)) {
            return unreadable(json_too_deep_text());
        } else {
            try {
                call.arguments = nlohmann::json::parse(request.body.begin(), request.body.end());
            } catch (const nlohmann::json::exception& e) {
                // The parser's own message becomes the 500 body.
                return unreadable(e.what());
            }
        }
    } else {
        // Any other type, text/plain included, is refused.
        return unreadable("content type " + content_type + " is not implemented");
    }

    // Moved last, after every read from request.headers above.
    call.headers = std::move(request.headers);
    return call;
}

HttpResponse scheme_reply_response(const CommandResponse& response) {
    HttpResponse http = base_response(200);
    // Raw answers send their bytes as octet-stream; Json and Error answers both send
    // json_text(value) as JSON, and only the Shell-Response header tells them apart.
    const bool raw = response.kind == CommandResponse::Kind::Raw;
    http.headers.append(std::string(wire::ContentTypeHeader), std::string(raw ? OctetStreamType : JsonType));
    http.headers.append(std::string(wire::ResponseHeader), response.is_error() ? "error" : "ok");
    // Exposing the outcome header lets cross-origin page script read it.
    http.headers.append("Access-Control-Expose-Headers", std::string(wire::ResponseHeader));
    http.body = raw ? response.bytes : to_bytes(json_text(response.value));
    return http;
}

HttpResponse webview_gone_response() {
    return unreadable("failed to acquire webview reference");
}

Reply make_scheme_reply(std::function<void(HttpResponse)> respond) {
    // respond is moved into the closure; each answer is converted and forwarded through it.
    return Reply([respond = std::move(respond)](CommandResponse response) {
        respond(scheme_reply_response(response));
    });
}

} // namespace tavrin::bridge

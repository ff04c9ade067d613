/*
 * Test helpers that drive a page's native calls end to end. A call becomes a POST to the ipc
 * scheme, with the command in the path, the JSON arguments in the body, and the page origin and
 * bridge key in headers. The app loop spins until the response callback fires, and the outcome and
 * content-type headers then shape an Answer. Values passed to page callbacks are recovered
 * separately by scanning the scripts the view has evaluated.
 */
#pragma once

// A page of the main window calling native commands through the real
// dispatch (the custom-scheme transport), and reading what the shell hands
// back to it by script.

#include "bridge/wire_names.hpp"
#include "tests/headless/shell_harness.hpp"

#include <cctype>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::testing {

inline constexpr const char* kLocalPage = "shell://localhost/";
inline constexpr const char* kDashboardPage = "https://dashboard.test/dashboard";

// Exactly one of value or bytes holds the body, as chosen by raw; ok is true only when the
// shell-response header reads exactly "ok".
struct Answer {
    bool ok = false;
    nlohmann::json value;            // JSON answers and errors
    std::vector<std::uint8_t> bytes; // raw answers
    bool raw = false;
};

// Letters, digits, underscore, hyphen and dot pass through, and every other byte becomes %XX in
// uppercase hex, so "a/b" gives "a%2Fb".
inline std::string percent_encode_command(const std::string& command) {
    std::string out;
    for (unsigned char c : command) {
        if (std::isalnum(c) || c == '_' || c == '-' || c == '.') {
            out += static_cast<char>(c);
        } else {
            static const char* hex = "0123456789ABCDEF";
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Sends one call from `page` and waits for its answer.
inline std::optional<Answer> call(ShellHarness& shell, const std::string& command, const nlohmann::json& args,
                                  const std::string& page = kLocalPage) {
    HeadlessWebView* view = shell.main_web_view();
    if (!view)
        return std::nullopt;
    platform::SchemeRequest request;
    request.method = "POST";
    request.url = "ipc://localhost/" + percent_encode_command(command);
    // Every call uses the fixed callback ids 1 and 2.
    request.headers = {{"Content-Type", "application/json"},
                       {"Origin", page},
                       {std::string(bridge::wire::CallbackHeader), "1"},
                       {std::string(bridge::wire::ErrorCallbackHeader), "2"},
                       {std::string(bridge::wire::KeyHeader), shell.application().bridge_key()}};
    const std::string body = args.dump();
    request.body.assign(body.begin(), body.end());
    std::optional<platform::SchemeResponse> response;
    // The lambda writes into the local response by reference, and the wait below reads it.
    if (!view->send_scheme_request("ipc", request,
                                   [&](platform::SchemeResponse r) { response = std::move(r); }))
        return std::nullopt;
    // A false result from spin_until means no response arrived, so the call yields nothing.
    if (!shell.platform.app().spin_until([&] { return response.has_value(); }))
        return std::nullopt;
    Answer answer;
    std::string outcome;
    std::string type;
    // Header names are lowercased so any casing matches, and a repeated header keeps its last
    // value.
    for (const auto& [name, value] : response->headers) {
        std::string lower = name;
        for (auto& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == "shell-response")
            outcome = value;
        if (lower == "content-type")
            type = value;
    }
    answer.ok = outcome == "ok";
    // Only an exact content-type match is treated as raw bytes; anything else is parsed as JSON.
    if (type == "application/octet-stream") {
        answer.raw = true;
        answer.bytes = response->body;
    } else {
        // Parsing with exceptions off turns an invalid body into a discarded value instead of
        // throwing.
        answer.value =
            nlohmann::json::parse(std::string(response->body.begin(), response->body.end()), nullptr, false);
    }
    return answer;
}

// The values handed to the page's callback `id` by scripts run since `from`.
inline std::vector<nlohmann::json> callback_values(const HeadlessWebView& view, std::uint32_t id,
                                                   std::size_t from = 0) {
    const std::string prefix = "window.__SHELL_INTERNALS__.runCallback(" + std::to_string(id) + ", ";
    std::vector<nlohmann::json> values;
    const auto& scripts = view.evaluated_scripts();
    // from skips scripts already seen, and a from at or past the end yields an empty list.
    for (std::size_t i = from; i < scripts.size(); ++i) {
        const std::string& script = scripts[i];
        // For "window.__SHELL_INTERNALS__.runCallback(1, {\"a\":2})", the text between the prefix
        // and the final ")" is {"a":2}.
        if (!script.starts_with(prefix) || !script.ends_with(")"))
            continue;
        values.push_back(nlohmann::json::parse(
            script.substr(prefix.size(), script.size() - prefix.size() - 1), nullptr, false));
    }
    return values;
}

} // namespace tavrin::testing

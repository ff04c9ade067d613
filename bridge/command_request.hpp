#pragma once

// A native command call as the bridge sees it, whichever transport carried it.

#include "base/url.hpp"
#include "bridge/headers.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavrin::bridge {

using Bytes = std::vector<std::uint8_t>;

// The arguments of a call: a JSON value, or raw bytes (a custom-scheme body
// sent as application/octet-stream).
using Arguments = std::variant<nlohmann::json, Bytes>;

struct CommandRequest {
    // The full command text, e.g. "plugin:window|title".
    std::string command;
    // Chosen by the page script; a success goes to callback, a failure to error.
    std::uint32_t callback = 0;
    std::uint32_t error = 0;
    // The per-launch bridge key the page's bridge script holds.
    std::string key;
    // The calling page's URL: the custom scheme's Origin header, or the URL of
    // the frame that posted the script message. nullopt when it did not parse.
    std::optional<base::Url> origin_url;
    Arguments arguments = nlohmann::json::object();
    Headers headers;
    // Of the web view that received the request.
    std::string window_label;
    std::string webview_label;
};

} // namespace tavrin::bridge

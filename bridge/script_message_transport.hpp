#pragma once

// The script-message transport: the page posts a JSON object text to the
// message handler "ipc"; answers go back as script evaluated in the page.

#include "bridge/command_request.hpp"
#include "bridge/reply.hpp"

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace tavrin::bridge {

// A message that could not be read. The platform evaluates
// console_error_script(message) in the page and does nothing else.
struct ScriptMessageError {
    std::string message;
};

using ScriptMessageReading = std::variant<CommandRequest, ScriptMessageError>;

// frame_url is the URL of the frame that posted the message, as the engine
// reports it; the message itself is never trusted for its origin.
ScriptMessageReading read_script_message(std::string_view message, std::string_view frame_url,
                                         std::string window_label, std::string webview_label);

// "console.error(<message as a JS string>)".
std::string console_error_script(std::string_view message);

// "window.__SHELL_INTERNALS__.runCallback(<id>, <value>)". Also used for
// events sent to page-side listeners.
std::string run_callback_script(std::uint32_t id, const nlohmann::json& value);

// The script answering a call: the value goes to callback on success and to
// error on failure. Raw bytes travel as an array of numbers.
std::string script_reply(const CommandResponse& response, std::uint32_t callback, std::uint32_t error);

// A Reply whose answer goes out as script_reply through evaluate. evaluate
// may run on any thread; the platform adapter marshals it.
Reply make_script_message_reply(std::uint32_t callback, std::uint32_t error,
                                std::function<void(std::string script)> evaluate);

} // namespace tavrin::bridge

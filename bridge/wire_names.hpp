#pragma once

// Names the page-side bridge script and the native side agree on. They are
// part of the page-visible protocol (docs/bridge-protocol.md); change both
// sides together.

#include <string_view>

namespace tavrin::bridge::wire {

// Custom-scheme request headers.
inline constexpr std::string_view CallbackHeader = "Shell-Callback";
inline constexpr std::string_view ErrorCallbackHeader = "Shell-Error";
inline constexpr std::string_view KeyHeader = "Shell-Invoke-Key";
inline constexpr std::string_view ContentTypeHeader = "Content-Type";
inline constexpr std::string_view OriginHeader = "Origin";

// Custom-scheme response header carrying "ok" or "error".
inline constexpr std::string_view ResponseHeader = "Shell-Response";

// Header naming the channel for the channel-fetch command.
inline constexpr std::string_view ChannelIdHeader = "Shell-Channel-Id";

// Script-message fields.
inline constexpr std::string_view CommandField = "cmd";
inline constexpr std::string_view CallbackField = "callback";
inline constexpr std::string_view ErrorCallbackField = "error";
inline constexpr std::string_view PayloadField = "payload";
inline constexpr std::string_view OptionsField = "options";
inline constexpr std::string_view KeyField = "invokeKey";

// Page-side entry point for script-message replies and events:
// window.__SHELL_INTERNALS__.runCallback(id, value).
inline constexpr std::string_view RunCallbackFunction = "window.__SHELL_INTERNALS__.runCallback";

// The scheme and message-handler name of the bridge.
inline constexpr std::string_view SchemeName = "ipc";
inline constexpr std::string_view MessageHandlerName = "ipc";

// The channel group and its one command.
inline constexpr std::string_view ChannelGroupIdentifier = "__channel__";
inline constexpr std::string_view ChannelFetchCommand = "plugin:__channel__|fetch";

} // namespace tavrin::bridge::wire

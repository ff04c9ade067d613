#pragma once

// Toolkit-free pieces of the web view glue: the scripts that carry page
// messages into the isolated world that alone holds the message handler, and
// the rule for scheme names the backend may register.
//
// Why an isolated world: WebKitGTK's script-message-received signal says
// nothing about which frame sent a message, and a handler registered in the
// page's own world is reachable from every frame, cross-origin iframes
// included. The handler therefore lives in a world of its own, and only a
// top-frame user script exists in that world. The page's world gets a small
// shim with the usual `window.webkit.messageHandlers.<name>.postMessage(s)`
// shape that hands each text to the isolated relay through a DOM event on the
// top document (worlds share the DOM, not JS objects). A cross-origin frame
// can neither run in that world nor dispatch events on the top document.
// The relay adds the sending document's URL, read in its own world where the
// page cannot fake it.

#include <string>
#include <string_view>

namespace tavrin::platform::gtk {

// Name of the script world that holds the message handlers.
inline constexpr std::string_view k_relay_world = "tavrin-shell-relay";

// Runs in the page's world, top frame, document start, before every other
// user script: defines window.webkit.messageHandlers.<handler_name>.
std::string page_world_shim(std::string_view handler_name);

// Runs in k_relay_world, top frame, document start: forwards each text to
// the real handler as {href, body}.
std::string relay_world_script(std::string_view handler_name);

// Whether a URL scheme name is acceptable to register: RFC 3986 syntax
// (a letter, then letters, digits, "+", "-", "."), lower case, and not one
// of the schemes the engine serves itself.
bool is_registrable_scheme(std::string_view scheme);

} // namespace tavrin::platform::gtk

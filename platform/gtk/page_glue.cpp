#include "platform/gtk/page_glue.hpp"

#include <array>

namespace tavrin::platform::gtk {
namespace {

// Event names on the top document. Pages can see and fire them too; that
// only lets a page disturb its own messages, which it can do anyway.
constexpr std::string_view k_message_event = "__shell_relay_message";
constexpr std::string_view k_hello_event = "__shell_relay_hello";
constexpr std::string_view k_ready_event = "__shell_relay_ready";

// A JS string literal for a handler name (names are plain identifiers; any
// quote or backslash is escaped all the same).
std::string js_string(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            constexpr char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[(c >> 4) & 0xf];
            out += hex[c & 0xf];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string fill(std::string_view source, std::string_view handler_name) {
    std::string text(source);
    text = replace_all(std::move(text), "@NAME@", js_string(handler_name));
    text = replace_all(std::move(text), "@MESSAGE@", js_string(k_message_event));
    text = replace_all(std::move(text), "@HELLO@", js_string(k_hello_event));
    text = replace_all(std::move(text), "@READY@", js_string(k_ready_event));
    return text;
}

// Worlds run their document-start scripts in no promised order, so the two
// halves shake hands: whichever comes second completes it, and texts posted
// before that wait in a queue.
constexpr std::string_view k_page_shim = R"JS((function () {
  var ready = false;
  var queue = [];
  var send = function (text) {
    document.dispatchEvent(new CustomEvent(@MESSAGE@, { detail: text }));
  };
  document.addEventListener(@READY@, function () {
    if (ready) return;
    ready = true;
    queue.splice(0).forEach(send);
  });
  var handler = Object.freeze({
    postMessage: function (text) {
      if (ready) send(text); else queue.push(text);
    }
  });
  var handlers = {};
  handlers[@NAME@] = handler;
  if (!("webkit" in window)) {
    Object.defineProperty(window, "webkit", {
      value: Object.freeze({ messageHandlers: Object.freeze(handlers) }),
      writable: false, enumerable: false, configurable: false
    });
  }
  document.dispatchEvent(new CustomEvent(@HELLO@));
})();
)JS";

constexpr std::string_view k_relay = R"JS((function () {
  var handler = window.webkit.messageHandlers[@NAME@];
  document.addEventListener(@MESSAGE@, function (event) {
    if (typeof event.detail !== "string") return;
    handler.postMessage({ href: String(location.href), body: event.detail });
  });
  document.addEventListener(@HELLO@, function () {
    document.dispatchEvent(new CustomEvent(@READY@));
  });
  document.dispatchEvent(new CustomEvent(@READY@));
})();
)JS";

} // namespace

std::string page_world_shim(std::string_view handler_name) {
    return fill(k_page_shim, handler_name);
}

std::string relay_world_script(std::string_view handler_name) {
    return fill(k_relay, handler_name);
}

bool is_registrable_scheme(std::string_view scheme) {
    if (scheme.empty() || scheme[0] < 'a' || scheme[0] > 'z') {
        return false;
    }
    for (char c : scheme) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!ok) {
            return false;
        }
    }
    // Served by the engine itself; registering one would shadow it or fail.
    constexpr std::array<std::string_view, 12> engine_schemes = {"http", "https", "file",       "about",
                                                                 "data", "blob",  "javascript", "ws",
                                                                 "wss",  "ftp",   "resource",   "webkit"};
    for (std::string_view reserved : engine_schemes) {
        if (scheme == reserved) {
            return false;
        }
    }
    return true;
}

} // namespace tavrin::platform::gtk

/*
 * Binds the embedded script texts to the exported names and renders the two templates. Rendering
 * checks its inputs first, turns each value into a JavaScript string literal, and writes that over
 * the template's placeholder, so a rendered script never holds raw caller text.
 * render_bridge_scripts runs both renderers and assembles the first five injection scripts in
 * order, while command_group_script maps a group name to its script.
 */
#include "webview/scripts/page_scripts.hpp"

#include "base/z85.hpp"
#include "webview/scripts/js_string.hpp"
#include "webview/scripts/page_scripts_text.hpp"

#include <utility>

namespace tavrin::webview {

const std::string_view IpcEntryScript = text::IpcEntry;
const std::string_view ShellMarkerScript = text::ShellMarker;
const std::string_view BridgeTransportTemplate = text::BridgeTransport;
const std::string_view MetadataTemplate = text::Metadata;
const std::string_view BridgeCoreScript = text::BridgeCore;
const std::string_view PathGroupScript = text::PathGroup;
const std::string_view EventGroupScript = text::EventGroup;
const std::string_view WindowGroupScript = text::WindowGroup;
const std::string_view WebviewGroupScript = text::WebviewGroup;
const std::string_view OfflineBannerScript = text::OfflineBanner;

namespace {

constexpr std::string_view KeyPlaceholder = "__SHELL_INVOKE_KEY__";
constexpr std::string_view WindowLabelPlaceholder = "__SHELL_WINDOW_LABEL__";
constexpr std::string_view WebviewLabelPlaceholder = "__SHELL_WEBVIEW_LABEL__";
// A 16-byte key encodes to 20 Z85 characters, five for every four bytes.
constexpr std::size_t KeyLength = 20;
constexpr std::size_t KeyBytes = 16;

// Replaces the one occurrence of `placeholder` in `script`. A template
// without exactly one occurrence is a build fault, reported rather than
// rendered half-filled.
base::Result<void> fill(std::string& script, std::string_view placeholder, std::string_view value) {
    // Searching again from at + 1 finds a second copy, even one overlapping the first; on either
    // failure the script is returned unchanged.
    const std::size_t at = script.find(placeholder);
    if (at == std::string::npos || script.find(placeholder, at + 1) != std::string::npos) {
        return base::make_error("scripts", "Page scripts: template must hold " + std::string(placeholder) +
                                               " exactly once");
    }
    // The value is the full literal, quotes included, so it replaces the bare placeholder.
    script.replace(at, placeholder.size(), value);
    return {};
}

base::Result<std::string> label_literal(std::string_view label, std::string_view what) {
    // Checked before conversion because an empty label would convert to the valid literal "".
    if (label.empty()) {
        return base::make_error("scripts", "Page scripts: the " + std::string(what) + " label is empty");
    }
    auto literal = js_string_literal(label);
    // The conversion error is replaced with one that says which label was bad.
    if (!literal) {
        return base::make_error("scripts",
                                "Page scripts: the " + std::string(what) + " label is not valid UTF-8");
    }
    return literal;
}

} // namespace

base::Result<std::string> render_bridge_transport_script(std::string_view key) {
    // The key's form is fixed; checking it here catches a caller that passes
    // the raw bytes or an empty string, which would make every call fail.
    auto decoded = base::z85_decode(key);
    // Both lengths are checked: a decode that succeeds still fails here unless it yields exactly
    // 16 bytes from exactly 20 characters.
    if (key.size() != KeyLength || !decoded || decoded->size() != KeyBytes) {
        return base::make_error("scripts", "Page scripts: the bridge key must be 20 Z85 characters");
    }
    auto literal = js_string_literal(key);
    if (!literal) {
        return std::move(literal).error();
    }
    std::string script(BridgeTransportTemplate);
    if (auto filled = fill(script, KeyPlaceholder, *literal); !filled) {
        return std::move(filled).error();
    }
    return script;
}

base::Result<std::string> render_metadata_script(std::string_view window_label,
                                                 std::string_view webview_label) {
    // The window label is checked first, so when both labels are bad only the window's error is
    // reported.
    auto window_literal = label_literal(window_label, "window");
    if (!window_literal) {
        return std::move(window_literal).error();
    }
    auto webview_literal = label_literal(webview_label, "web view");
    if (!webview_literal) {
        return std::move(webview_literal).error();
    }
    std::string script(MetadataTemplate);
    if (auto filled = fill(script, WindowLabelPlaceholder, *window_literal); !filled) {
        return std::move(filled).error();
    }
    if (auto filled = fill(script, WebviewLabelPlaceholder, *webview_literal); !filled) {
        return std::move(filled).error();
    }
    return script;
}

base::Result<std::vector<std::string>>
render_bridge_scripts(std::string_view key, std::string_view window_label, std::string_view webview_label) {
    // The key is checked before the labels; the first failure is the one returned.
    auto transport = render_bridge_transport_script(key);
    if (!transport) {
        return std::move(transport).error();
    }
    auto metadata = render_metadata_script(window_label, webview_label);
    if (!metadata) {
        return std::move(metadata).error();
    }
    std::vector<std::string> scripts;
    // Scripts 1 to 5 in the order the header lists, with the two rendered templates in third and
    // fourth place.
    scripts.emplace_back(IpcEntryScript);
    scripts.emplace_back(ShellMarkerScript);
    scripts.push_back(std::move(*transport));
    scripts.push_back(std::move(*metadata));
    scripts.emplace_back(BridgeCoreScript);
    return scripts;
}

// Names are matched exactly, so "Path" or "path " gets nothing.
std::optional<std::string_view> command_group_script(std::string_view group) {
    if (group == "path") {
        return PathGroupScript;
    }
    if (group == "event") {
        return EventGroupScript;
    }
    if (group == "window") {
        return WindowGroupScript;
    }
    if (group == "webview") {
        return WebviewGroupScript;
    }
    return std::nullopt;
}

} // namespace tavrin::webview

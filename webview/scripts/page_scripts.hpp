#pragma once

// The scripts the web view injects into every top-level document, at document
// start, in the order listed here. The .js sources beside this header are
// embedded at build time; two of them are templates that carry per-launch or
// per-web-view values and must be rendered before injection.

#include "base/result.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::webview {

// 1. window.ipc: the read-only entry point that hands a text to the "ipc"
//    message handler.
extern const std::string_view IpcEntryScript;
// 2. isDesktopShell and the __SHELL_INTERNALS__ namespace.
extern const std::string_view ShellMarkerScript;
// 3. The bridge transport; holds the placeholder __SHELL_INVOKE_KEY__.
extern const std::string_view BridgeTransportTemplate;
// 4. __SHELL_INTERNALS__.metadata; holds __SHELL_WINDOW_LABEL__ and
//    __SHELL_WEBVIEW_LABEL__.
extern const std::string_view MetadataTemplate;
// 5. invoke, the callback registry, Channel, convertFileSrc, listen/emit/unlisten.
extern const std::string_view BridgeCoreScript;
// 6. Page-side scripts of the command groups that have one.
extern const std::string_view PathGroupScript;
extern const std::string_view EventGroupScript;
extern const std::string_view WindowGroupScript;
extern const std::string_view WebviewGroupScript;
// 7. The program's own script, injected last.
extern const std::string_view OfflineBannerScript;

// The bridge transport with this launch's key written in. The key must be the
// 20-character Z85 text of 16 random bytes.
base::Result<std::string> render_bridge_transport_script(std::string_view key);

// The metadata script naming the window and web view the page belongs to.
// Labels must be non-empty UTF-8 text.
base::Result<std::string> render_metadata_script(std::string_view window_label,
                                                 std::string_view webview_label);

// Scripts 1 to 5, rendered, in injection order.
base::Result<std::vector<std::string>>
render_bridge_scripts(std::string_view key, std::string_view window_label, std::string_view webview_label);

// The page-side script of a command group ("path", "event", "window",
// "webview"), or nothing for a group without one.
std::optional<std::string_view> command_group_script(std::string_view group);

} // namespace tavrin::webview

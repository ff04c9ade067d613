#pragma once

// What the window builder needs from the application object: its platform,
// its tables by label, its default icon and the web view parts it supplies.
// The application implements it; the builder never sees more of it.

#include "base/result.hpp"
#include "base/source_location.hpp"
#include "platform/platform.hpp"
#include "webview/web_view.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::window {

// The default icon as the application holds it, before conversion.
struct IconPixels {
    const std::uint8_t* rgba = nullptr;
    std::size_t size = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

class WindowHost {
public:
    virtual ~WindowHost() = default;

    virtual platform::Platform& platform() = 0;
    virtual bool has_window(const std::string& label) const = 0;
    virtual bool has_web_view(const std::string& label) const = 0;
    virtual std::optional<IconPixels> default_window_icon() const = 0;

    // The description (shell's scripts, data store) and the application's
    // handlers for a web view of this window.
    virtual webview::WebViewDescription describe_web_view(const std::string& window_label,
                                                          const std::string& label, std::string url) = 0;
    virtual webview::WebViewHooks web_view_hooks(const std::string& window_label, const std::string& label,
                                                 const std::string& url) = 0;

    // The event loop answers the window's delegate calls from now on.
    virtual void attach_window(platform::Window& window, const std::string& label) = 0;
    // Undoes attach_window for a window whose build failed.
    virtual void detach_window(platform::Window& window) = 0;

    // Records the window and then its web view under the label.
    virtual void register_window(const std::string& label, std::unique_ptr<platform::Window> window,
                                 std::unique_ptr<webview::WebViewController> web_view) = 0;
    // Ends the process with a fatal-error report. Inside the setup hook that
    // end is an abort: the failure cannot travel back out of the launch call.
    [[noreturn]] virtual void fatal_error(const std::string& message, base::SourceLocation where) = 0;

    // Tells event listeners that a web view or window ("webview", "window") was created.
    virtual void announce_created(const std::string& kind, const std::string& label) = 0;
};

} // namespace tavrin::window

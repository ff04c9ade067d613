#pragma once

// Builds a window together with the web view that fills it, synchronously on
// the main thread.

#include "base/result.hpp"
#include "platform/platform.hpp"
#include "window/window_host.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tavrin::window {

struct BuiltWindow {
    platform::Window* window = nullptr;
    webview::WebViewController* web_view = nullptr;
};

// Converts the default icon; fails with the cause when the pixel data does
// not match its size.
base::Result<platform::WindowIcon> convert_icon(const IconPixels& icon);

class WindowBuilder {
public:
    // `url` is loaded as given (an external address, not resolved against the
    // local origin).
    WindowBuilder(WindowHost& host, std::string label, std::string url);

    WindowBuilder& title(std::string title);
    WindowBuilder& inner_size(platform::Size size);
    WindowBuilder& min_inner_size(platform::Size size);
    WindowBuilder& max_inner_size(platform::Size size);
    WindowBuilder& style_mask(std::uint64_t mask);
    WindowBuilder& focusable(bool focusable);
    // Added after the shell's own scripts, main frame only, at document start.
    WindowBuilder& initialization_script(std::string source);

    // Errors carry the texts the setup hook passes on unchanged.
    base::Result<BuiltWindow> build();

private:
    WindowHost& m_host;
    std::string m_label;
    std::string m_url;
    platform::WindowAttributes m_attributes;
    std::vector<platform::UserScript> m_scripts;
};

} // namespace tavrin::window

#pragma once

// The seam between the shell and a desktop platform. Everything above it is
// toolkit-free C++; a backend (platform/headless, platform/gtk) implements
// these interfaces and hands the shell one Platform object. The shell never
// names a backend: the entry point picks one and passes it to app::run().

#include "base/result.hpp"
#include "platform/application.hpp"
#include "platform/geometry.hpp"
#include "platform/menu.hpp"
#include "platform/web_view.hpp"
#include "platform/window.hpp"

#include <memory>
#include <string>

namespace tavrin::platform {

class Platform {
public:
    virtual ~Platform() = default;

    // The one application object of the process; created on first use, which
    // must be on the main thread.
    virtual Application& application() = 0;

    // Caller: the window builder, main thread. Creates the native window
    // hidden; the builder then centres and shows it. Errors: Error{"window",
    // "...failed to create window"}.
    virtual base::Result<std::unique_ptr<Window>> create_window(const WindowAttributes& attributes) = 0;

    // Caller: the window builder, main thread. Creates a web view that fills
    // the window's content area, resizes with it and becomes its first
    // responder, injects the user scripts and registers the handlers. It loads
    // nothing until load_url(). The WebView must be destroyed before its window.
    virtual base::Result<std::unique_ptr<WebView>> create_web_view(Window& window,
                                                                   WebViewConfiguration configuration) = 0;

    // Caller: menu/, main thread. Automatic enabling is off on every menu.
    virtual base::Result<std::shared_ptr<Menu>> create_menu(const std::string& title) = 0;
    virtual base::Result<std::shared_ptr<MenuItem>> create_menu_item(MenuItemAttributes attributes) = 0;
    virtual base::Result<std::shared_ptr<MenuItem>> create_separator_item() = 0;
};

} // namespace tavrin::platform

#pragma once

// Every attribute of the main window, with the values it is built with.

#include "platform/geometry.hpp"
#include "platform/window.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tavrin::window {

struct MainWindowSpec {
    std::string label = "main";
    // Set directly: not read from the configuration, though it equals the product name.
    std::string title = "Tavrin One";
    platform::Size content_size{1280, 800};
    platform::Size min_content_size{960, 600};
    std::optional<platform::Size> max_content_size;
    // None: the window is centred.
    std::optional<platform::Point> position;
    bool resizable = true;
    bool minimizable = true;
    bool maximizable = true;
    bool closable = true;
    bool decorations = true;
    bool full_size_content_view = true;
    bool visible = true;
    bool focused = true;
    bool focusable = true;
    bool maximized = false;
    bool full_screen = false;
    bool always_on_top = false;
    bool always_on_bottom = false;
    bool transparent = false;
    bool shadow = true;
    bool content_protection = false;
    bool visible_on_all_workspaces = false;
    bool movable_by_background = false;
    bool automatic_tabbing = false;
    std::optional<std::string> tabbing_identifier;
    std::optional<platform::Size> resize_increments;
    // The default window icon is attached.
    bool default_icon = true;

    // Titled, closable, miniaturizable, resizable and full-size content view.
    std::uint64_t style_mask() const;
};

} // namespace tavrin::window

#pragma once

// The standard menu bar of the shell and its installation as the
// application's main menu.

#include "base/result.hpp"
#include "menu/menu_model.hpp"
#include "platform/platform.hpp"

#include <string>

namespace tavrin::menu {

struct PackageTexts {
    std::string name;    // the application menu's title and the About name
    std::string version; // the About version, as semantic-version text
};

// App, File, Edit, View, Window and Help, built in the order Window, Help,
// app, File, Edit, View, then the bar. Not installed.
base::Result<MenuBar> build_default_menu_bar(const PackageTexts& package, platform::Platform& platform);

// Sets the bar as the main menu, then registers its `__window_menu__` as the
// windows menu and its `__help_menu__` as the help menu. A missing id, or one
// that names no submenu, is skipped.
base::Result<void> install_menu_bar(const MenuBar& bar, platform::Application& application);

} // namespace tavrin::menu

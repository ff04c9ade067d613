#pragma once

// Ids of menus, submenus and items. An entry without an id of its own takes
// the next value of one process-wide 32-bit counter, written in decimal.

#include <string>
#include <string_view>

namespace tavrin::menu {

inline constexpr std::string_view kWindowMenuId = "__window_menu__";
inline constexpr std::string_view kHelpMenuId = "__help_menu__";

// Thread-safe; the first id of the process is "1".
std::string next_menu_id();

} // namespace tavrin::menu

#pragma once

// Making the standard items and submenus, each with its native object.

#include "base/result.hpp"
#include "menu/menu_model.hpp"
#include "platform/application.hpp"
#include "platform/platform.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tavrin::menu {

// What the items take from the application when they are made.
struct MenuEnvironment {
    platform::Platform& platform;
    // The name the system reports for the running application ("" if none).
    std::string app_name;
};

// The stored label, shortcut and action of a kind (no id, no native object).
StandardItem describe_standard_item(StandardItemKind kind, const std::string& app_name);

// A standard item with a fresh id and its native item. About carries
// `about`; Services makes the services menu and registers it.
base::Result<StandardItem> make_standard_item(MenuEnvironment& environment, StandardItemKind kind,
                                              std::optional<AboutInfo> about = std::nullopt);

// A submenu holding `items`; it takes a fresh id unless one is given.
base::Result<std::shared_ptr<Submenu>> make_submenu(MenuEnvironment& environment, std::string title,
                                                    std::vector<MenuEntry> items,
                                                    std::optional<std::string> id = std::nullopt);

} // namespace tavrin::menu

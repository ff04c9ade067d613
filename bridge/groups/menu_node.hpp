#pragma once

// Menus and menu items that pages build, as objects of the resource tables.
// Each node holds its native object; containers (Menu, Submenu) also hold
// their children in order, mirrored in the native menu.

#include "bridge/resource_table.hpp"
#include "menu/menu_model.hpp"
#include "platform/menu.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::bridge::groups {

enum class MenuKind { Menu, Submenu, MenuItem, CheckMenuItem, IconMenuItem, Predefined };

std::string_view kind_name(MenuKind kind);
std::optional<MenuKind> parse_kind(std::string_view name);

class MenuNode final : public Resource {
public:
    MenuKind kind = MenuKind::MenuItem;
    std::string id;
    std::string text;
    bool enabled = true;
    std::optional<bool> checked;                      // CheckMenuItem
    std::optional<menu::Shortcut> accelerator;        // MenuItem, CheckMenuItem, IconMenuItem
    std::optional<platform::MenuIcon> icon;           // IconMenuItem
    std::optional<menu::StandardItemKind> predefined; // Predefined
    std::vector<std::shared_ptr<MenuNode>> children;  // Menu, Submenu
    std::shared_ptr<platform::Menu> native_menu;      // Menu, Submenu
    std::shared_ptr<platform::MenuItem> native_item;  // everything but Menu
    // The id in the resource table of the web view that made it; 0 before.
    ResourceId rid = 0;

    bool is_container() const { return kind == MenuKind::Menu || kind == MenuKind::Submenu; }
    // True when `other` is this node or lies below it.
    bool contains(const MenuNode& other) const;
    // The first node with this id below this one (depth first), or null.
    std::shared_ptr<MenuNode> find(std::string_view wanted_id) const;

    // Container operations; they keep the native menu in step.
    void insert(std::size_t index, std::shared_ptr<MenuNode> child);
    std::shared_ptr<MenuNode> remove_at(std::size_t index);

    // ^Resource: the page gave the object back. Native menus stay wherever
    // they are installed; the shell just no longer answers for it by id.
    void close() override {}
};

} // namespace tavrin::bridge::groups

#pragma once

// The menu model: menus, submenus and standard items as data, each holding
// the native object the platform made for it. The shell builds the default
// bar once at start-up and never changes it afterwards.

#include "platform/menu.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavrin::menu {

enum class StandardItemKind {
    About,
    Services,
    Hide,
    HideOthers,
    Quit,
    CloseWindow,
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    SelectAll,
    ToggleFullScreen,
    Minimize,
    Zoom,
    Separator,
};

enum Modifier : std::uint32_t {
    kCommand = 1u << 0,
    kShift = 1u << 1,
    kOption = 1u << 2,
    kControl = 1u << 3,
};

// One letter key and a set of Modifier bits.
struct Shortcut {
    char key = 0;
    std::uint32_t modifiers = 0;
    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

// The native key equivalent: the key as lower-case text ("" for none).
std::string key_equivalent(const std::optional<Shortcut>& shortcut);
// The native modifier mask (0 for none).
std::uint64_t modifier_mask(const std::optional<Shortcut>& shortcut);

// What the About item hands to the About panel.
struct AboutInfo {
    std::optional<std::string> name;
    std::optional<std::string> version;
};

struct StandardItem {
    StandardItemKind kind = StandardItemKind::Separator;
    std::string id;
    // As stored; apply_mnemonic() gives the text shown.
    std::string label;
    bool enabled = true;
    std::optional<Shortcut> shortcut;
    platform::StandardAction action = platform::StandardAction::None;
    // About is its own target; every other item uses the responder chain.
    bool targets_itself = false;
    std::optional<AboutInfo> about;
    std::shared_ptr<platform::MenuItem> native;
};

struct Submenu;

using MenuEntry = std::variant<StandardItem, std::shared_ptr<Submenu>>;

struct Submenu {
    std::string id;
    std::string title;
    bool enabled = true;
    std::vector<MenuEntry> items;
    std::shared_ptr<platform::Menu> native;
    // The item that carries this menu in its parent.
    std::shared_ptr<platform::MenuItem> native_item;
};

struct MenuBar {
    std::string id;
    std::vector<std::shared_ptr<Submenu>> submenus;
    std::shared_ptr<platform::Menu> native;

    // The top-level submenu with this id, or null.
    std::shared_ptr<Submenu> find_submenu(std::string_view id) const;
};

} // namespace tavrin::menu

#pragma once

// Native menus as the shell asks for them. The neutral model lives in menu/;
// these are the native objects it is translated into, one per menu and item.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::platform {

// The standard actions a menu item can send. They have no fixed target: the
// backend delivers each along its responder chain, first the focused web view
// (Undo .. SelectAll), then the key window (PerformClose, Miniaturize, Zoom,
// ToggleFullScreen), then the application (Hide, HideOthers, Terminate). An
// action that nobody on the chain handles does nothing.
enum class StandardAction {
    None,
    Hide,
    HideOthers,
    Terminate,
    PerformClose,
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    SelectAll,
    ToggleFullScreen,
    Miniaturize,
    Zoom,
};

// Key-equivalent modifier bits. The values are the platform's own flag bits so
// a mask can be compared with what a menu reports; GTK maps Command to Ctrl,
// Option to Alt and Control to Super.
enum ModifierFlag : std::uint64_t {
    kModifierShift = 1u << 17,
    kModifierControl = 1u << 18,
    kModifierOption = 1u << 19,
    kModifierCommand = 1u << 20,
};

class Menu;

// A menu item's icon: straight RGBA, 4 bytes per pixel, rows top-down.
struct MenuIcon {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct MenuItemAttributes {
    // Text as shown (the mnemonic rule has already been applied).
    std::string title;
    StandardAction action = StandardAction::None;
    // One lower-case letter, or empty for no shortcut.
    std::string key_equivalent;
    std::uint64_t modifier_mask = 0;
    bool enabled = true;
    // Set for an item that shows a check mark (checked or not).
    std::optional<bool> checked;
    std::optional<MenuIcon> icon;
    // When set, the item is its own target: choosing it calls this on the main
    // thread instead of sending `action` (About, and items made by pages).
    std::function<void()> on_activate;
};

class MenuItem {
public:
    virtual ~MenuItem() = default;

    // Caller: menu/ on the main thread. Attaches `submenu` so the item opens it.
    virtual void set_submenu(std::shared_ptr<Menu> submenu) = 0;
    virtual void set_enabled(bool enabled) = 0;
    // Caller: the menu command group, main thread. Change what an item shows.
    virtual void set_title(const std::string& title) = 0;
    // Only for an item made with `checked` set; others ignore it.
    virtual void set_checked(bool checked) = 0;
    virtual void set_key_equivalent(const std::string& key_equivalent, std::uint64_t modifier_mask) = 0;
    virtual void set_icon(std::optional<MenuIcon> icon) = 0;

    virtual const std::string& title() const = 0;
    virtual bool is_separator() const = 0;
    virtual std::shared_ptr<Menu> submenu() const = 0;
};

class Menu {
public:
    virtual ~Menu() = default;

    // Caller: menu/ on the main thread. Items keep the enabled state they are
    // given: every backend menu is created with automatic enabling off.
    virtual void append(std::shared_ptr<MenuItem> item) = 0;
    // Caller: the menu command group, main thread. `index` is at most the
    // number of items; an index past the end does nothing.
    virtual void insert(std::size_t index, std::shared_ptr<MenuItem> item) = 0;
    virtual void remove_at(std::size_t index) = 0;
    virtual const std::string& title() const = 0;
};

} // namespace tavrin::platform

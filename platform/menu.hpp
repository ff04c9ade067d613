#pragma once

// Native menus as the shell asks for them. The neutral model lives in menu/;
// these are the native objects it is translated into, one per menu and item.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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

struct MenuItemAttributes {
    // Text as shown (the mnemonic rule has already been applied).
    std::string title;
    StandardAction action = StandardAction::None;
    // One lower-case letter, or empty for no shortcut.
    std::string key_equivalent;
    std::uint64_t modifier_mask = 0;
    bool enabled = true;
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
    virtual const std::string& title() const = 0;
};

} // namespace tavrin::platform

#pragma once

// Menus as GMenu models with one GSimpleAction per item. The models are
// rebuilt from this tree whenever the installed bar changes, because GMenu
// expresses separators as sections.

#include "platform/menu.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

namespace tavrin::platform::gtk {

class GtkApp;
class GtkMenuItemImpl;

class GtkMenuImpl final : public Menu {
public:
    GtkMenuImpl(GtkApp& app, std::string title) : m_app(app), m_title(std::move(title)) {}

    // ^Menu
    void append(std::shared_ptr<MenuItem> item) override;
    void insert(std::size_t index, std::shared_ptr<MenuItem> item) override;
    void remove_at(std::size_t index) override;
    const std::string& title() const override { return m_title; }

    // A fresh model of this menu and its submenus (caller owns it).
    GMenu* build_model() const;
    // This menu as a menu bar: each item that carries a submenu becomes one
    // top-level menu titled with the submenu's title (caller owns it).
    GMenu* build_bar_model() const;
    const std::vector<std::shared_ptr<GtkMenuItemImpl>>& items() const { return m_items; }

private:
    GtkApp& m_app;
    std::string m_title;
    std::vector<std::shared_ptr<GtkMenuItemImpl>> m_items;
};

class GtkMenuItemImpl final : public MenuItem {
public:
    // A separator when `separator` is set; otherwise an item with an action.
    GtkMenuItemImpl(GtkApp& app, MenuItemAttributes attributes, bool separator);
    ~GtkMenuItemImpl() override;

    // ^MenuItem
    void set_submenu(std::shared_ptr<Menu> submenu) override;
    void set_enabled(bool enabled) override;
    void set_title(const std::string& title) override;
    void set_checked(bool checked) override;
    void set_key_equivalent(const std::string& key_equivalent, std::uint64_t modifier_mask) override;
    void set_icon(std::optional<MenuIcon> icon) override;
    const std::string& title() const override { return m_attributes.title; }
    bool is_separator() const override { return m_separator; }
    std::shared_ptr<Menu> submenu() const override { return m_submenu; }

    const std::string& detailed_action() const { return m_detailed_action; }
    const std::string& accelerator() const { return m_accelerator; }
    const MenuItemAttributes& attributes() const { return m_attributes; }
    std::shared_ptr<GtkMenuImpl> gtk_submenu() const { return m_gtk_submenu; }

    // The icon as PNG bytes for the menu model, or null (owned by the item).
    GIcon* icon() const { return m_icon; }

private:
    static void on_activate(GSimpleAction* action, GVariant* parameter, gpointer self);
    void apply_accelerator();

    GtkApp& m_app;
    MenuItemAttributes m_attributes;
    bool m_separator = false;
    GSimpleAction* m_action = nullptr;
    std::string m_detailed_action;
    std::string m_accelerator;
    std::shared_ptr<Menu> m_submenu;
    std::shared_ptr<GtkMenuImpl> m_gtk_submenu;
    GIcon* m_icon = nullptr;
};

} // namespace tavrin::platform::gtk

/*
 * Declares the in-memory menu and item types. A menu owns an ordered list of shared items, and an
 * item may own a submenu, so menus nest into a tree that the shell builds and tests walk by title.
 */
#pragma once

// In-memory menus: they record what the shell installs so tests can assert
// titles, items, shortcuts and enabled states.

#include "platform/menu.hpp"

#include <memory>
#include <string>
#include <vector>

namespace tavrin::platform::headless {

// Declared ahead because the menu stores items before the item class is defined.
class HeadlessMenuItem;

class HeadlessMenu final : public Menu {
public:
    explicit HeadlessMenu(std::string title) : m_title(std::move(title)) {}

    // ^Menu
    void append(std::shared_ptr<MenuItem> item) override;
    void insert(std::size_t index, std::shared_ptr<MenuItem> item) override;
    void remove_at(std::size_t index) override;
    const std::string& title() const override { return m_title; }

    // The order here is the menu order that tests see and search.
    const std::vector<std::shared_ptr<HeadlessMenuItem>>& items() const { return m_items; }
    // Menus made by this backend never enable items on their own.
    bool autoenables_items() const { return false; }

private:
    std::string m_title;
    std::vector<std::shared_ptr<HeadlessMenuItem>> m_items;
};

class HeadlessMenuItem final : public MenuItem {
public:
    // Builds a separator with default attributes; this is the only way the separator flag gets
    // set.
    static std::shared_ptr<HeadlessMenuItem> make_separator();
    explicit HeadlessMenuItem(MenuItemAttributes attributes) : m_attributes(std::move(attributes)) {}

    // ^MenuItem
    void set_submenu(std::shared_ptr<Menu> submenu) override;
    void set_enabled(bool enabled) override { m_attributes.enabled = enabled; }
    void set_title(const std::string& title) override { m_attributes.title = title; }
    void set_checked(bool checked) override;
    void set_key_equivalent(const std::string& key_equivalent, std::uint64_t modifier_mask) override;
    void set_icon(std::optional<MenuIcon> icon) override { m_attributes.icon = std::move(icon); }
    const std::string& title() const override { return m_attributes.title; }
    bool is_separator() const override { return m_separator; }
    // Returns the same submenu as headless_submenu(), typed as the base class.
    std::shared_ptr<Menu> submenu() const override { return m_submenu; }

    const MenuItemAttributes& attributes() const { return m_attributes; }
    bool enabled() const { return m_attributes.enabled; }
    std::shared_ptr<HeadlessMenu> headless_submenu() const { return m_submenu; }

private:
    MenuItemAttributes m_attributes;
    // True only for items made by make_separator().
    bool m_separator = false;
    // Null when no submenu is set.
    std::shared_ptr<HeadlessMenu> m_submenu;
};

} // namespace tavrin::platform::headless

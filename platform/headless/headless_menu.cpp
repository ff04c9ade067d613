/*
 * Implements the in-memory menu and item. Menus keep only items made by this backend and insert or
 * remove them by position, while items record their attributes, separator flag and submenu for
 * tests to read.
 */
#include "platform/headless/headless_menu.hpp"

#include <cassert>

namespace tavrin::platform::headless {

void HeadlessMenu::append(std::shared_ptr<MenuItem> item) {
    // Every item the shell hands in was made by this backend.
    auto headless = std::dynamic_pointer_cast<HeadlessMenuItem>(item);
    // In builds without assertions, an item of another type is silently dropped instead of
    // appended.
    assert(headless);
    if (headless)
        m_items.push_back(std::move(headless));
}

void HeadlessMenu::insert(std::size_t index, std::shared_ptr<MenuItem> item) {
    auto headless = std::dynamic_pointer_cast<HeadlessMenuItem>(item);
    assert(headless);
    // An index equal to the size appends; a larger index, like an item of another type, leaves the
    // menu unchanged.
    if (headless && index <= m_items.size())
        m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(index), std::move(headless));
}

void HeadlessMenu::remove_at(std::size_t index) {
    // An out-of-range index is ignored.
    if (index < m_items.size())
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
}

void HeadlessMenuItem::set_checked(bool checked) {
    if (m_attributes.checked)
        m_attributes.checked = checked;
}

void HeadlessMenuItem::set_key_equivalent(const std::string& key_equivalent, std::uint64_t modifier_mask) {
    m_attributes.key_equivalent = key_equivalent;
    m_attributes.modifier_mask = modifier_mask;
}

std::shared_ptr<HeadlessMenuItem> HeadlessMenuItem::make_separator() {
    auto item = std::make_shared<HeadlessMenuItem>(MenuItemAttributes{});
    item->m_separator = true;
    return item;
}

void HeadlessMenuItem::set_submenu(std::shared_ptr<Menu> submenu) {
    m_submenu = std::dynamic_pointer_cast<HeadlessMenu>(submenu);
    // A null submenu clears the current one; a submenu of another type trips the assertion and is
    // stored as null.
    assert(m_submenu || !submenu);
}

} // namespace tavrin::platform::headless

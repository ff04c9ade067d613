#include "platform/headless/headless_menu.hpp"

#include <cassert>

namespace tavrin::platform::headless {

void HeadlessMenu::append(std::shared_ptr<MenuItem> item) {
    // Every item the shell hands in was made by this backend.
    auto headless = std::dynamic_pointer_cast<HeadlessMenuItem>(item);
    assert(headless);
    if (headless)
        m_items.push_back(std::move(headless));
}

std::shared_ptr<HeadlessMenuItem> HeadlessMenuItem::make_separator() {
    auto item = std::make_shared<HeadlessMenuItem>(MenuItemAttributes{});
    item->m_separator = true;
    return item;
}

void HeadlessMenuItem::set_submenu(std::shared_ptr<Menu> submenu) {
    m_submenu = std::dynamic_pointer_cast<HeadlessMenu>(submenu);
    assert(m_submenu || !submenu);
}

} // namespace tavrin::platform::headless

/*
 * Converts menu kinds to and from the names pages use, and walks and edits a node's children while
 * keeping the native menu in the same order. insert and remove_at apply one index to both the
 * child vector and native_menu, so their positions line up.
 */
#include "bridge/groups/menu_node.hpp"

#include <array>
#include <utility>

namespace tavrin::bridge::groups {

namespace {

constexpr std::array<std::pair<MenuKind, std::string_view>, 6> kKinds{{
    {MenuKind::Menu, "Menu"},
    {MenuKind::Submenu, "Submenu"},
    {MenuKind::MenuItem, "MenuItem"},
    {MenuKind::CheckMenuItem, "CheckMenuItem"},
    {MenuKind::IconMenuItem, "IconMenuItem"},
    {MenuKind::Predefined, "Predefined"},
}};

} // namespace

std::string_view kind_name(MenuKind kind) {
    for (const auto& [value, name] : kKinds) {
        if (value == kind)
            return name;
    }
    // Every enumerator is listed in kKinds, so this is reached only for a value outside the six.
    return "MenuItem";
}

std::optional<MenuKind> parse_kind(std::string_view name) {
    for (const auto& [value, known] : kKinds) {
        if (known == name)
            return value;
    }
    return std::nullopt;
}

// Compares addresses, not ids, so two nodes with equal ids are still distinct here.
bool MenuNode::contains(const MenuNode& other) const {
    if (this == &other)
        return true;
    for (const auto& child : children) {
        if (child->contains(other))
            return true;
    }
    return false;
}

// Checks each child before descending into it, and never matches this node itself.
std::shared_ptr<MenuNode> MenuNode::find(std::string_view wanted_id) const {
    for (const auto& child : children) {
        if (child->id == wanted_id)
            return child;
        if (auto below = child->find(wanted_id))
            return below;
    }
    return nullptr;
}

// An index past the end appends: index 9 with 3 children becomes 3. The native menu is touched
// only when both native objects exist.
void MenuNode::insert(std::size_t index, std::shared_ptr<MenuNode> child) {
    if (index > children.size())
        index = children.size();
    if (native_menu && child->native_item)
        native_menu->insert(index, child->native_item);
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
}

// An out-of-range index returns null and changes nothing; otherwise the native entry at the same
// index goes after the vector erase.
std::shared_ptr<MenuNode> MenuNode::remove_at(std::size_t index) {
    if (index >= children.size())
        return nullptr;
    auto child = children[index];
    children.erase(children.begin() + static_cast<std::ptrdiff_t>(index));
    if (native_menu)
        native_menu->remove_at(index);
    return child;
}

} // namespace tavrin::bridge::groups

/*
 * Implements the `menu` command group: pages build menus, submenus and items from JSON specs, edit
 * them by resource id, attach them to the application or to a window, and receive their
 * activations. Each invocation runs in a Call, which parses the arguments, creates MenuNode trees
 * together with their platform menus and items, and records every new node in m_made. store_all
 * then adds those nodes to the calling web view's resource table. When the page passed a handler,
 * store_all also maps each node's menu id to a PageChannel. on_event reads that map under m_mutex
 * to forward activations, and on_page_committed clears the entries of a web view.
 */
#include "bridge/groups/menu_group.hpp"

#include "bridge/groups/accelerator.hpp"
#include "bridge/groups/arguments.hpp"
#include "bridge/groups/image_group.hpp"
#include "bridge/groups/shell_access.hpp"
#include "bridge/permission_table.hpp"
#include "menu/default_menu_bar.hpp"
#include "menu/label_text.hpp"
#include "menu/menu_event.hpp"
#include "menu/menu_id.hpp"
#include "menu/standard_items.hpp"

#include <algorithm>
#include <array>

namespace tavrin::bridge::groups {

namespace {

using Json = nlohmann::json;
using menu::StandardItemKind;
using Node = std::shared_ptr<MenuNode>;

// The names accepted in a Predefined item's `item` option. make_predefined scans them in order,
// and the mapped kind decides which standard item gets built.
constexpr std::array<std::pair<std::string_view, StandardItemKind>, 16> kPredefined{{
    {"Separator", StandardItemKind::Separator},
    {"Copy", StandardItemKind::Copy},
    {"Cut", StandardItemKind::Cut},
    {"Paste", StandardItemKind::Paste},
    {"SelectAll", StandardItemKind::SelectAll},
    {"Undo", StandardItemKind::Undo},
    {"Redo", StandardItemKind::Redo},
    {"Minimize", StandardItemKind::Minimize},
    {"Zoom", StandardItemKind::Zoom},
    {"Fullscreen", StandardItemKind::ToggleFullScreen},
    {"Hide", StandardItemKind::Hide},
    {"HideOthers", StandardItemKind::HideOthers},
    {"CloseWindow", StandardItemKind::CloseWindow},
    {"Quit", StandardItemKind::Quit},
    {"About", StandardItemKind::About},
    {"Services", StandardItemKind::Services},
}};

// The reference a page holds for a node: its resource id, its menu id and its kind name. node_ref
// and target accept the rid and the kind back.
Json describe(const MenuNode& node) {
    return {{"rid", node.rid}, {"id", node.id}, {"kind", kind_name(node.kind)}};
}

// Only these kinds carry a keyboard shortcut, and set_accelerator refuses every other kind.
bool has_accelerator(MenuKind kind) {
    return kind == MenuKind::MenuItem || kind == MenuKind::CheckMenuItem || kind == MenuKind::IconMenuItem;
}

} // namespace

std::string wrong_kind_text(ResourceId rid, std::string_view kind) {
    return "The resource id " + std::to_string(rid) + " is not a " + std::string(kind) + ".";
}

// One call of the group: the invocation, its arguments and the nodes it makes.
class MenuGroup::Call {
public:
    // Holds references to the group and to the invocation, so a Call must not outlive the handle
    // call that created it.
    Call(MenuGroup& group, Invocation& invocation, std::string_view command)
        : m_group(group), m_shell(group.m_shell), m_invocation(invocation),
          m_args(invocation.arguments, command) {}

    base::Result<Json> run(std::string_view command);

private:
    // --- Looking objects up. ---
    base::Result<Node> node_ref(const Json& reference, std::string_view key);
    base::Result<Node> target(std::optional<MenuKind> only = std::nullopt);
    base::Result<Node> container();
    base::Result<std::size_t> position(const MenuNode& parent);

    // --- Making objects. ---
    base::Result<Node> make(const Json& spec, std::string_view key);
    base::Result<Node> make_item(MenuKind kind, const Json& options, std::string_view key);
    base::Result<Node> make_container(MenuKind kind, const Json& options, std::string_view key);
    base::Result<Node> make_predefined(const Json& options, std::string_view key);
    base::Result<std::vector<Node>> items_of(const Json* list, const MenuNode* parent, std::string_view key);
    base::Result<Json> store_all(const Node& root);
    base::Result<Node> wrap_default_bar(const menu::MenuBar& bar);

    // --- Reading options. ---
    base::Result<std::optional<std::string>> option_string(const Json& options, std::string_view name,
                                                           std::string_view key);
    base::Result<std::optional<platform::MenuIcon>> icon_from(const Json* value, std::string_view key);

    base::Result<Json> new_object();
    base::Result<Json> add_items(std::string_view command);
    base::Result<Json> popup();
    base::Result<Json> set_as(std::string_view command);

    // The running application name falls back to an empty string when the platform reports none.
    menu::MenuEnvironment environment() {
        auto name = m_shell.platform().application().running_application_name();
        return menu::MenuEnvironment{m_shell.platform(), name.value_or("")};
    }
    base::Error invalid(std::string_view key, std::string_view what) const {
        return m_args.invalid(key, what);
    }

    MenuGroup& m_group;
    ShellAccess& m_shell;
    Invocation& m_invocation;
    Arguments m_args;
    // Set only by `new`, and only when the page passes a handler. While it is null, store_all
    // registers no handler, so nodes made by append, insert, prepend or create_default get no
    // channel.
    std::shared_ptr<PageChannel> m_channel;
    std::vector<Node> m_made; // every node made by this call, in order
};

// Resolves a {rid, kind} reference. The stated kind must be a known kind and must match the stored
// node's kind exactly, so giving the rid of a Submenu with kind MenuItem fails with the wrong-kind
// text.
base::Result<Node> MenuGroup::Call::node_ref(const Json& reference, std::string_view key) {
    if (!reference.is_object() || !reference.contains("rid") || !reference.contains("kind"))
        return invalid(key, "expected an object {rid, kind}");
    const Arguments ref(reference, m_args.command());
    auto rid = ref.u32("rid");
    auto kind_text = ref.string("kind");
    if (!rid || !kind_text)
        return invalid(key, "expected an object {rid, kind}");
    const auto kind = parse_kind(kind_text.value());
    if (!kind)
        return invalid(key, "unknown kind `" + kind_text.value() + "`");
    auto found = find_resource(m_shell, m_invocation, rid.value());
    if (!found)
        return base::Error{"menu", invalid_resource_text(rid.value())};
    auto node = std::dynamic_pointer_cast<MenuNode>(found);
    if (!node || node->kind != *kind)
        return base::Error{"menu", wrong_kind_text(rid.value(), kind_text.value())};
    return node;
}

// Resolves the command's own `rid` and `kind`. With `only` set, `kind` may be omitted and defaults
// to that kind's name, but a kind that is given must equal it. Without `only`, a missing kind is
// reported through the missing-argument error of m_args.string.
base::Result<Node> MenuGroup::Call::target(std::optional<MenuKind> only) {
    auto rid = m_args.u32("rid");
    if (!rid)
        return std::move(rid).error();
    auto kind_text = m_args.optional_string("kind");
    if (!kind_text)
        return std::move(kind_text).error();
    if (!kind_text.value() && !only)
        return m_args.string("kind").error();
    const std::string wanted = kind_text.value().value_or(std::string(only ? kind_name(*only) : ""));
    const auto kind = parse_kind(wanted);
    if (!kind)
        return invalid("kind", "unknown kind `" + wanted + "`");
    if (only && *kind != *only)
        return base::Error{"menu", wrong_kind_text(rid.value(), kind_name(*only))};
    auto found = find_resource(m_shell, m_invocation, rid.value());
    if (!found)
        return base::Error{"menu", invalid_resource_text(rid.value())};
    auto node = std::dynamic_pointer_cast<MenuNode>(found);
    if (!node || node->kind != *kind)
        return base::Error{"menu", wrong_kind_text(rid.value(), wanted)};
    return node;
}

// Works like target, then refuses any node that is_container reports false for, since only
// containers have children to edit.
base::Result<Node> MenuGroup::Call::container() {
    auto node = target();
    if (node && !node.value()->is_container())
        return base::Error{"menu", wrong_kind_text(node.value()->rid, "Menu or Submenu")};
    return node;
}

// Valid positions run from 0 up to the child count inclusive, where the count itself means the
// end. With 3 children, 3 is accepted and 4 is refused.
base::Result<std::size_t> MenuGroup::Call::position(const MenuNode& parent) {
    auto index = m_args.u32("position");
    if (!index)
        return std::move(index).error();
    if (index.value() > parent.children.size())
        return invalid("position", "position " + std::to_string(index.value()) + " is past the end (" +
                                       std::to_string(parent.children.size()) + " items)");
    return static_cast<std::size_t>(index.value());
}

// A missing option and a null option both yield an empty optional, so the two are treated alike.
// Any value that is not a string is an error.
base::Result<std::optional<std::string>>
MenuGroup::Call::option_string(const Json& options, std::string_view name, std::string_view key) {
    const auto found = options.find(name);
    if (found == options.end() || found->is_null())
        return std::optional<std::string>();
    if (!found->is_string())
        return invalid(key, "`" + std::string(name) + "` must be a string");
    return std::optional<std::string>(found->get<std::string>());
}

base::Result<std::optional<platform::MenuIcon>> MenuGroup::Call::icon_from(const Json* value,
                                                                           std::string_view key) {
    if (!value || value->is_null())
        return std::optional<platform::MenuIcon>();
    // Only unsigned numbers pass, so negative or fractional ids are refused before the cast to
    // ResourceId. A null or absent icon means no icon at all.
    if (!value->is_number_unsigned())
        return invalid(key, "`icon` must be the resource id of an image");
    const auto rid = static_cast<ResourceId>(value->get<std::uint64_t>());
    auto found = find_resource(m_shell, m_invocation, rid);
    if (!found)
        return base::Error{"menu", invalid_resource_text(rid)};
    auto image = std::dynamic_pointer_cast<ImageResource>(found);
    if (!image)
        return base::Error{"menu", not_an_image_text(rid)};
    const auto& pixels = image->image();
    return std::optional<platform::MenuIcon>(platform::MenuIcon{pixels.rgba, pixels.width, pixels.height});
}

// Builds one entry of an `items` list. An object with a rid refers to an existing node and creates
// nothing new. Otherwise the kind chooses the builder, and a Menu is refused because only a
// Submenu can be nested.
base::Result<Node> MenuGroup::Call::make(const Json& spec, std::string_view key) {
    if (!spec.is_object())
        return invalid(key, "expected an object");
    if (spec.contains("rid"))
        return node_ref(spec, key);
    const auto kind_text = spec.find("kind");
    if (kind_text == spec.end() || !kind_text->is_string())
        return invalid(key, "each item needs a `kind`");
    const auto kind = parse_kind(kind_text->get<std::string>());
    if (!kind)
        return invalid(key, "unknown kind `" + kind_text->get<std::string>() + "`");
    if (*kind == MenuKind::Menu)
        return invalid(key, "a Menu cannot be an item of another menu");
    if (*kind == MenuKind::Submenu)
        return make_container(*kind, spec, key);
    if (*kind == MenuKind::Predefined)
        return make_predefined(spec, key);
    return make_item(*kind, spec, key);
}

// All options, the icon included, are checked before the platform item is created, so a bad option
// leaves no native object behind. The node joins m_made only after its native item exists.
base::Result<Node> MenuGroup::Call::make_item(MenuKind kind, const Json& options, std::string_view key) {
    auto node = std::make_shared<MenuNode>();
    node->kind = kind;
    auto id = option_string(options, "id", key);
    auto text = option_string(options, "text", key);
    auto accelerator = option_string(options, "accelerator", key);
    if (!id)
        return std::move(id).error();
    if (!text)
        return std::move(text).error();
    if (!accelerator)
        return std::move(accelerator).error();
    if (!text.value())
        return invalid(key, "a " + std::string(kind_name(kind)) + " needs a `text`");
    // Without an `id`, next_menu_id supplies one. Note that value_or evaluates its argument even
    // when an id is given.
    node->id = id.value().value_or(menu::next_menu_id());
    node->text = *text.value();
    if (const auto enabled = options.find("enabled"); enabled != options.end() && !enabled->is_null()) {
        if (!enabled->is_boolean())
            return invalid(key, "`enabled` must be a boolean");
        node->enabled = enabled->get<bool>();
    }
    // An accelerator that fails to parse is reported under the item's key, using the parser's own
    // message.
    if (accelerator.value()) {
        auto shortcut = parse_accelerator(*accelerator.value());
        if (!shortcut)
            return invalid(key, shortcut.error().message);
        node->accelerator = shortcut.value();
    }
    // A check item always holds a mark, false unless `checked` says otherwise. on_activate uses
    // the presence of that value to recognise check items.
    if (kind == MenuKind::CheckMenuItem) {
        node->checked = false;
        if (const auto checked = options.find("checked"); checked != options.end() && !checked->is_null()) {
            if (!checked->is_boolean())
                return invalid(key, "`checked` must be a boolean");
            node->checked = checked->get<bool>();
        }
    }
    if (kind == MenuKind::IconMenuItem) {
        const auto icon_value = options.find("icon");
        auto icon = icon_from(icon_value == options.end() ? nullptr : &*icon_value, key);
        if (!icon)
            return std::move(icon).error();
        node->icon = std::move(icon).value();
    }

    platform::MenuItemAttributes attributes;
    attributes.title = menu::apply_mnemonic(node->text);
    attributes.key_equivalent = menu::key_equivalent(node->accelerator);
    attributes.modifier_mask = menu::modifier_mask(node->accelerator);
    attributes.enabled = node->enabled;
    attributes.checked = node->checked;
    attributes.icon = node->icon;
    // The callback keeps only a weak pointer, so the native item does not keep its node alive.
    // Once the node is gone, an activation does nothing.
    std::weak_ptr<MenuNode> weak = node;
    attributes.on_activate = [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        // A check item flips its mark when chosen, as the platform's own do.
        if (self->checked) {
            self->checked = !*self->checked;
            if (self->native_item)
                self->native_item->set_checked(*self->checked);
        }
        // The node's menu id is what gets dispatched; it is the same key that store_all uses in
        // m_handlers.
        menu::dispatch_menu_event(self->id);
    };
    auto native = m_shell.platform().create_menu_item(std::move(attributes));
    if (!native)
        return std::move(native).error();
    node->native_item = std::move(native).value();
    m_made.push_back(node);
    return node;
}

// Makes a Menu or a Submenu. A Submenu also gets a native item that carries its title and enabled
// state and has the native menu attached, so it can sit inside a parent. A top-level Menu needs no
// text and gets no such item.
base::Result<Node> MenuGroup::Call::make_container(MenuKind kind, const Json& options, std::string_view key) {
    auto node = std::make_shared<MenuNode>();
    node->kind = kind;
    auto id = option_string(options, "id", key);
    auto text = option_string(options, "text", key);
    if (!id)
        return std::move(id).error();
    if (!text)
        return std::move(text).error();
    if (kind == MenuKind::Submenu && !text.value())
        return invalid(key, "a Submenu needs a `text`");
    node->id = id.value().value_or(menu::next_menu_id());
    node->text = text.value().value_or("");
    if (const auto enabled = options.find("enabled"); enabled != options.end() && !enabled->is_null()) {
        if (!enabled->is_boolean())
            return invalid(key, "`enabled` must be a boolean");
        node->enabled = enabled->get<bool>();
    }
    // The mnemonic form of the text is computed once and used both for the native menu and for the
    // Submenu's holder item.
    const std::string shown = menu::apply_mnemonic(node->text);
    auto native_menu = m_shell.platform().create_menu(shown);
    if (!native_menu)
        return std::move(native_menu).error();
    node->native_menu = std::move(native_menu).value();
    if (kind == MenuKind::Submenu) {
        platform::MenuItemAttributes holder;
        holder.title = shown;
        holder.enabled = node->enabled;
        auto item = m_shell.platform().create_menu_item(std::move(holder));
        if (!item)
            return std::move(item).error();
        node->native_item = std::move(item).value();
        node->native_item->set_submenu(node->native_menu);
    }
    // The container is added to m_made before its children are built, so it comes before its
    // descendants in m_made and receives a lower resource id from store_all.
    m_made.push_back(node);
    const auto items = options.find("items");
    auto children = items_of(items == options.end() ? nullptr : &*items, node.get(), key);
    if (!children)
        return std::move(children).error();
    // Children are inserted one by one at the end, which keeps the order of the `items` array.
    for (auto& child : children.value())
        node->insert(node->children.size(), std::move(child));
    return node;
}

// Builds a standard item from its `item` name. The label, menu id and native item all come from
// make_standard_item.
base::Result<Node> MenuGroup::Call::make_predefined(const Json& options, std::string_view key) {
    auto name = option_string(options, "item", key);
    auto text = option_string(options, "text", key);
    if (!name)
        return std::move(name).error();
    if (!text)
        return std::move(text).error();
    if (!name.value())
        return invalid(key, "a Predefined item needs an `item`");
    std::optional<StandardItemKind> kind;
    for (const auto& [known, value] : kPredefined) {
        if (known == *name.value())
            kind = value;
    }
    if (!kind)
        return invalid(key, "unknown predefined item `" + *name.value() + "`");
    auto env = environment();
    const auto identity = m_shell.identity();
    // The About item takes the shell's identity, meaning its name and version.
    auto standard = menu::make_standard_item(env, *kind, menu::AboutInfo{identity.name, identity.version});
    if (!standard)
        return std::move(standard).error();
    auto node = std::make_shared<MenuNode>();
    node->kind = MenuKind::Predefined;
    node->predefined = kind;
    node->id = standard.value().id;
    node->text = standard.value().label;
    node->native_item = standard.value().native;
    // A `text` option replaces the standard label, except on a Separator, where the option is
    // ignored.
    if (text.value() && *kind != StandardItemKind::Separator) {
        node->text = *text.value();
        node->native_item->set_title(menu::apply_mnemonic(node->text));
    }
    m_made.push_back(node);
    return node;
}

// Builds each spec in order and stops at the first error. Nodes already made stay in m_made, but
// on an error store_all is never reached, so those nodes get no resource id.
base::Result<std::vector<Node>> MenuGroup::Call::items_of(const Json* list, const MenuNode* parent,
                                                          std::string_view key) {
    std::vector<Node> items;
    if (!list || list->is_null())
        return items;
    if (!list->is_array())
        return invalid(key, "`items` must be an array");
    for (const auto& spec : *list) {
        auto item = make(spec, key);
        if (!item)
            return std::move(item).error();
        if (item.value()->kind == MenuKind::Menu)
            return invalid(key, "a Menu cannot be an item of another menu");
        // Refuses any item that contains the parent, as reported by contains. This covers
        // referenced nodes that already exist, so nesting cannot form a cycle.
        if (parent && item.value()->contains(*parent))
            return invalid(key, "a menu cannot contain itself");
        items.push_back(std::move(item).value());
    }
    return items;
}

// Adds every node made by this call to the calling web view's table and writes the new rid into
// each node. Referenced nodes are not in m_made and keep their rids. A failure partway through
// leaves the earlier nodes stored.
base::Result<Json> MenuGroup::Call::store_all(const Node& root) {
    auto* table = m_shell.web_view_resources(m_invocation.webview_label);
    if (!table)
        return base::Error{"menu", "menu: the calling web view is gone"};
    for (auto& node : m_made) {
        auto rid = table->add(node);
        if (!rid)
            return std::move(rid).error();
        node->rid = rid.value();
        // Predefined items get no handler entry. Because the map is keyed by menu id, a later
        // registration with the same id replaces the earlier channel.
        if (m_channel && node->kind != MenuKind::Predefined) {
            std::lock_guard lock(m_group.m_mutex);
            m_group.m_handlers[node->id] = m_channel;
        }
    }
    return describe(*root);
}

// Creates one object of the given kind from `options`; missing options count as an empty object. A
// `handler` argument creates a PageChannel to the calling web view, and every node made by this
// call reports to that channel.
base::Result<Json> MenuGroup::Call::new_object() {
    auto kind_text = m_args.string("kind");
    if (!kind_text)
        return std::move(kind_text).error();
    const auto kind = parse_kind(kind_text.value());
    if (!kind)
        return invalid("kind", "unknown kind `" + kind_text.value() + "`");
    if (m_args.has("handler")) {
        auto channel = channel_argument(m_args, "handler");
        if (!channel)
            return std::move(channel).error();
        m_channel = std::make_shared<PageChannel>(m_invocation.webview_label, channel.value());
    }
    const Json* given = m_args.find("options");
    if (given && !given->is_object())
        return invalid("options", "expected an object");
    const Json options = given ? *given : Json::object();
    base::Result<Node> node = Node();
    if (*kind == MenuKind::Menu || *kind == MenuKind::Submenu)
        node = make_container(*kind, options, "options");
    else if (*kind == MenuKind::Predefined)
        node = make_predefined(options, "options");
    else
        node = make_item(*kind, options, "options");
    if (!node)
        return std::move(node).error();
    return store_all(node.value());
}

base::Result<Json> MenuGroup::Call::add_items(std::string_view command) {
    auto parent = container();
    if (!parent)
        return std::move(parent).error();
    // append adds at the end, prepend at 0, and insert at `position`.
    std::size_t at = command == "prepend" ? 0 : parent.value()->children.size();
    if (command == "insert") {
        auto index = position(*parent.value());
        if (!index)
            return std::move(index).error();
        at = index.value();
    }
    const Json* list = m_args.find("items");
    // Called only to produce the error for the missing `items` argument.
    if (!list)
        return m_args.strings("items").error();
    auto items = items_of(list, parent.value().get(), "items");
    if (!items)
        return std::move(items).error();
    // Every new item is stored before any item is inserted, so a storage error leaves the parent's
    // children unchanged. The description that store_all returns is discarded.
    auto stored = store_all(parent.value());
    if (!stored)
        return stored;
    // at advances after each insert, so the items keep their list order: inserting [a, b] at 1
    // into [x, y] gives [x, a, b, y].
    for (auto& item : items.value())
        parent.value()->insert(at++, std::move(item));
    return Json();
}

// Shows a Menu or Submenu in the caller's own window unless `window` names another. Without `at`,
// the position is left to the window's popup_menu.
base::Result<Json> MenuGroup::Call::popup() {
    auto node = container();
    if (!node)
        return std::move(node).error();
    auto window_label = m_args.optional_string("window");
    if (!window_label)
        return std::move(window_label).error();
    const std::string label = window_label.value().value_or(m_invocation.window_label);
    platform::Window* window = m_shell.find_window(label);
    if (!window)
        return base::Error{"menu", "window not found: " + label};
    std::optional<platform::Point> at;
    if (const Json* point = m_args.find("at")) {
        const Arguments coordinates(*point, m_args.command());
        auto x = coordinates.number("x");
        auto y = coordinates.number("y");
        if (!point->is_object() || !x || !y)
            return invalid("at", "expected an object {x, y}");
        at = platform::Point{x.value(), y.value()};
    }
    window->popup_menu(node.value()->native_menu, at);
    return Json();
}

// The two nsapp commands take a Submenu. Every other set_as_ name takes a Menu: set_as_app_menu
// makes it the application's main menu, and any remaining set_as_ name sets it on a window, the
// caller's own unless `window` names another.
base::Result<Json> MenuGroup::Call::set_as(std::string_view command) {
    auto& application = m_shell.platform().application();
    if (command == "set_as_windows_menu_for_nsapp" || command == "set_as_help_menu_for_nsapp") {
        auto node = target(MenuKind::Submenu);
        if (!node)
            return std::move(node).error();
        if (command == "set_as_windows_menu_for_nsapp")
            application.set_windows_menu(node.value()->native_menu);
        else
            application.set_help_menu(node.value()->native_menu);
        return Json();
    }
    auto node = target(MenuKind::Menu);
    if (!node)
        return std::move(node).error();
    if (command == "set_as_app_menu") {
        application.set_main_menu(node.value()->native_menu);
        return Json();
    }
    auto window_label = m_args.optional_string("window");
    if (!window_label)
        return std::move(window_label).error();
    const std::string label = window_label.value().value_or(m_invocation.window_label);
    platform::Window* window = m_shell.find_window(label);
    if (!window)
        return base::Error{"menu", "window not found: " + label};
    window->set_menu(node.value()->native_menu);
    return Json();
}

// Mirrors the built default bar as MenuNodes that share its native objects, so pages can address
// those objects by rid. The root, then each submenu followed by its items, are added to m_made in
// that order.
base::Result<Node> MenuGroup::Call::wrap_default_bar(const menu::MenuBar& bar) {
    auto root = std::make_shared<MenuNode>();
    root->kind = MenuKind::Menu;
    root->id = bar.id;
    root->native_menu = bar.native;
    m_made.push_back(root);
    for (const auto& submenu : bar.submenus) {
        auto node = std::make_shared<MenuNode>();
        node->kind = MenuKind::Submenu;
        node->id = submenu->id;
        node->text = submenu->title;
        node->native_menu = submenu->native;
        node->native_item = submenu->native_item;
        m_made.push_back(node);
        for (const auto& entry : submenu->items) {
            const auto* standard = std::get_if<menu::StandardItem>(&entry);
            if (!standard)
                continue; // the standard bar nests no submenu of its own
            auto item = std::make_shared<MenuNode>();
            item->kind = MenuKind::Predefined;
            item->predefined = standard->kind;
            item->id = standard->id;
            item->text = standard->label;
            item->native_item = standard->native;
            m_made.push_back(item);
            node->children.push_back(std::move(item));
        }
        root->children.push_back(std::move(node));
    }
    return root;
}

// Dispatches by command name. Commands on containers come first; the rest resolve `rid` and `kind`
// through target and then check the node's kind for each command.
base::Result<Json> MenuGroup::Call::run(std::string_view command) {
    if (command == "new")
        return new_object();
    if (command == "append" || command == "prepend" || command == "insert")
        return add_items(command);
    if (command == "popup")
        return popup();
    if (command.starts_with("set_as_"))
        return set_as(command);
    if (command == "create_default") {
        const auto identity = m_shell.identity();
        auto bar = menu::build_default_menu_bar({identity.name, identity.version}, m_shell.platform());
        if (!bar)
            return std::move(bar).error();
        auto root = wrap_default_bar(bar.value());
        if (!root)
            return std::move(root).error();
        // No handler is set on this path, so the default bar's nodes are stored but mapped to no
        // page channel.
        return store_all(root.value());
    }
    if (command == "remove" || command == "remove_at") {
        auto parent = container();
        if (!parent)
            return std::move(parent).error();
        auto& children = parent.value()->children;
        if (command == "remove_at") {
            auto index = m_args.u32("position");
            if (!index)
                return std::move(index).error();
            auto removed = parent.value()->remove_at(index.value());
            // The answer describes the node that remove_at returns; when there is none, the answer
            // is null.
            return removed ? describe(*removed) : Json();
        }
        const Json* reference = m_args.find("item");
        if (!reference)
            return m_args.u32("item").error();
        auto item = node_ref(*reference, "item");
        if (!item)
            return std::move(item).error();
        // Matches by identity of the shared node, not by menu id, and removes only the first
        // occurrence.
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (children[i] == item.value()) {
                parent.value()->remove_at(i);
                return Json();
            }
        }
        return invalid("item", "the item is not in this menu");
    }
    if (command == "items") {
        auto parent = container();
        if (!parent)
            return std::move(parent).error();
        Json list = Json::array();
        for (const auto& child : parent.value()->children)
            list.push_back(describe(*child));
        return list;
    }
    if (command == "get") {
        auto parent = container();
        if (!parent)
            return std::move(parent).error();
        auto id = m_args.string("id");
        if (!id)
            return std::move(id).error();
        auto found = parent.value()->find(id.value());
        // find looks the menu id up under the parent. A miss answers null rather than an error.
        return found ? describe(*found) : Json();
    }

    // The remaining commands act on a node of any kind, and each one checks the kinds it allows.
    auto node = target();
    if (!node)
        return std::move(node).error();
    MenuNode& item = *node.value();
    const std::string kind(kind_name(item.kind));
    if (command == "text" || command == "set_text") {
        if (item.kind == MenuKind::Menu)
            return base::Error{"menu", wrong_kind_text(item.rid, "Submenu or item")};
        if (command == "text")
            return Json(item.text);
        auto text = m_args.string("text");
        if (!text)
            return std::move(text).error();
        // The stored text keeps its raw form; only the native title gets apply_mnemonic.
        item.text = text.value();
        if (item.native_item)
            item.native_item->set_title(menu::apply_mnemonic(item.text));
        return Json();
    }
    if (command == "is_enabled" || command == "set_enabled") {
        if (item.kind == MenuKind::Menu)
            return base::Error{"menu", wrong_kind_text(item.rid, "Submenu or item")};
        if (command == "is_enabled")
            return Json(item.enabled);
        auto enabled = m_args.boolean("enabled");
        if (!enabled)
            return std::move(enabled).error();
        item.enabled = enabled.value();
        if (item.native_item)
            item.native_item->set_enabled(item.enabled);
        return Json();
    }
    if (command == "set_accelerator") {
        if (!has_accelerator(item.kind))
            return base::Error{"menu", wrong_kind_text(item.rid, "MenuItem, CheckMenuItem or IconMenuItem")};
        // A missing or null accelerator clears the shortcut. Both the key equivalent and the
        // modifier mask are then derived from the empty optional.
        auto text = m_args.optional_string("accelerator");
        if (!text)
            return std::move(text).error();
        std::optional<menu::Shortcut> shortcut;
        if (text.value()) {
            auto parsed = parse_accelerator(*text.value());
            if (!parsed)
                return invalid("accelerator", parsed.error().message);
            shortcut = parsed.value();
        }
        item.accelerator = shortcut;
        item.native_item->set_key_equivalent(menu::key_equivalent(shortcut), menu::modifier_mask(shortcut));
        return Json();
    }
    if (command == "is_checked" || command == "set_checked") {
        if (item.kind != MenuKind::CheckMenuItem)
            return base::Error{"menu", wrong_kind_text(item.rid, "CheckMenuItem")};
        // Reads false when no mark is stored.
        if (command == "is_checked")
            return Json(item.checked.value_or(false));
        auto checked = m_args.boolean("checked");
        if (!checked)
            return std::move(checked).error();
        item.checked = checked.value();
        item.native_item->set_checked(checked.value());
        return Json();
    }
    if (command == "set_icon") {
        if (item.kind != MenuKind::IconMenuItem)
            return base::Error{"menu", wrong_kind_text(item.rid, "IconMenuItem")};
        auto icon = icon_from(m_args.find("icon"), "icon");
        if (!icon)
            return std::move(icon).error();
        item.icon = icon.value();
        item.native_item->set_icon(std::move(icon).value());
        return Json();
    }
    // Reached by any name that is_group_command accepted but that no branch here handles.
    return base::Error{"menu", "Command " + std::string(command) + " not found"};
}

bool MenuGroup::handle(std::string_view command_name, Invocation&& invocation) {
    // Names that the menu group does not own return false and are left for other groups. Every
    // other name gets an answer, whether a success or an error.
    if (!is_group_command("menu", command_name))
        return false;
    Call call(*this, invocation, command_name);
    answer(std::move(invocation.reply), call.run(command_name));
    return true;
}

void MenuGroup::on_event(const RunEvent& event) {
    if (event.kind != RunEvent::Kind::Menu)
        return;
    // Only menu events are considered, and an id with no registered handler is ignored. The
    // channel is copied out under the lock and sent after the lock is released, so send never runs
    // while m_mutex is held.
    std::shared_ptr<PageChannel> channel;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_handlers.find(event.menu_id);
        if (found == m_handlers.end())
            return;
        channel = found->second;
    }
    channel->send(m_shell, event.menu_id);
}

void MenuGroup::on_page_committed(const std::string& web_view_label) {
    std::lock_guard lock(m_mutex);
    // Removes every channel that points at the committed web view, since the new document cannot
    // use the old handler ids.
    std::erase_if(m_handlers, [&](const auto& entry) { return entry.second->web_view() == web_view_label; });
}

} // namespace tavrin::bridge::groups

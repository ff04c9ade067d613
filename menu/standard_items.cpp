/*
 * Turns each standard kind first into plain data (label, shortcut, action) and then into a native
 * platform item, and builds submenus whose native menu holds the natives of their entries.
 * describe_standard_item only makes data; make_standard_item and make_submenu call the platform
 * and pass its error back on failure. Entries must be made before the submenu that holds them,
 * since make_submenu only appends natives that already exist.
 */
#include "menu/standard_items.hpp"

#include "menu/label_text.hpp"
#include "menu/menu_id.hpp"

namespace tavrin::menu {

namespace {

using platform::StandardAction;

// Fills only kind, label, shortcut and action; id, native object and About data are set later by
// make_standard_item.
StandardItem item(StandardItemKind kind, std::string label, std::optional<Shortcut> shortcut,
                  StandardAction action) {
    StandardItem result;
    result.kind = kind;
    result.label = std::move(label);
    result.shortcut = shortcut;
    result.action = action;
    return result;
}

// Command is always set and extra adds bits, e.g. command('z', kShift) gives modifiers 1 | 2 = 3.
Shortcut command(char key, std::uint32_t extra = 0) {
    return Shortcut{key, kCommand | extra};
}

} // namespace

// A key of 0 means no shortcut; upper-case ASCII letters are lowered, so 'Z' gives "z", and any
// other byte passes unchanged.
std::string key_equivalent(const std::optional<Shortcut>& shortcut) {
    if (!shortcut || shortcut->key == 0)
        return {};
    char key = shortcut->key;
    if (key >= 'A' && key <= 'Z')
        key = static_cast<char>(key - 'A' + 'a');
    return std::string(1, key);
}

// Each model bit is mapped to its platform constant one by one, so the two bit layouts need not
// match; bits outside the four Modifier values are dropped.
std::uint64_t modifier_mask(const std::optional<Shortcut>& shortcut) {
    if (!shortcut)
        return 0;
    std::uint64_t mask = 0;
    if (shortcut->modifiers & kCommand)
        mask |= platform::kModifierCommand;
    if (shortcut->modifiers & kShift)
        mask |= platform::kModifierShift;
    if (shortcut->modifiers & kOption)
        mask |= platform::kModifierOption;
    if (shortcut->modifiers & kControl)
        mask |= platform::kModifierControl;
    return mask;
}

// Labels keep their '&' markers (e.g. "Cu&t" shows as "Cut"). Separator, and any value outside the
// enum, fall out of the switch into an empty separator item.
StandardItem describe_standard_item(StandardItemKind kind, const std::string& app_name) {
    using K = StandardItemKind;
    switch (kind) {
    case K::About: {
        auto about = item(kind, label_with_app_name("About", app_name), std::nullopt, StandardAction::None);
        // About carries no standard action; make_standard_item gives it an on_activate callback
        // instead.
        about.targets_itself = true;
        return about;
    }
    case K::Services:
        return item(kind, "Services", std::nullopt, StandardAction::None);
    case K::Hide:
        return item(kind, label_with_app_name("Hide", app_name), command('h'), StandardAction::Hide);
    case K::HideOthers:
        return item(kind, "Hide Others", command('h', kOption), StandardAction::HideOthers);
    case K::Quit:
        return item(kind, label_with_app_name("Quit", app_name), command('q'), StandardAction::Terminate);
    case K::CloseWindow:
        return item(kind, "C&lose Window", command('w'), StandardAction::PerformClose);
    case K::Undo:
        return item(kind, "Undo", command('z'), StandardAction::Undo);
    case K::Redo:
        return item(kind, "Redo", command('z', kShift), StandardAction::Redo);
    case K::Cut:
        return item(kind, "Cu&t", command('x'), StandardAction::Cut);
    case K::Copy:
        return item(kind, "&Copy", command('c'), StandardAction::Copy);
    case K::Paste:
        return item(kind, "&Paste", command('v'), StandardAction::Paste);
    case K::SelectAll:
        return item(kind, "Select &All", command('a'), StandardAction::SelectAll);
    case K::ToggleFullScreen:
        return item(kind, "Toggle Full Screen", command('f', kControl), StandardAction::ToggleFullScreen);
    case K::Minimize:
        return item(kind, "&Minimize", command('m'), StandardAction::Miniaturize);
    case K::Zoom:
        return item(kind, "Zoom", std::nullopt, StandardAction::Zoom);
    case K::Separator:
        break;
    }
    return item(K::Separator, "", std::nullopt, StandardAction::None);
}

base::Result<StandardItem> make_standard_item(MenuEnvironment& environment, StandardItemKind kind,
                                              std::optional<AboutInfo> about) {
    StandardItem result = describe_standard_item(kind, environment.app_name);
    // The id is taken before the platform call, so the counter advances even when making the
    // native object fails.
    result.id = next_menu_id();

    // Separators skip the attributes entirely: no title, action or shortcut reach the platform.
    if (kind == StandardItemKind::Separator) {
        auto native = environment.platform.create_separator_item();
        if (!native)
            return std::move(native).error();
        result.native = std::move(native).value();
        return result;
    }

    platform::MenuItemAttributes attributes;
    // The platform gets the shown text, e.g. "C&lose Window" becomes "Close Window"; the stored
    // label keeps the marker.
    attributes.title = apply_mnemonic(result.label);
    attributes.action = result.action;
    attributes.key_equivalent = key_equivalent(result.shortcut);
    attributes.modifier_mask = modifier_mask(result.shortcut);
    attributes.enabled = result.enabled;
    if (kind == StandardItemKind::About) {
        // Without about info the item gets an empty AboutInfo, so the panel receives nullopt for
        // both name and version.
        result.about = about.value_or(AboutInfo{});
        auto& application = environment.platform.application();
        // The application is captured by reference, so it must outlive the native item; the info
        // is copied, so later edits to result.about do not reach the panel.
        attributes.on_activate = [&application, info = *result.about] {
            application.order_front_about_panel(platform::AboutPanelOptions{info.name, info.version});
        };
    }
    auto native = environment.platform.create_menu_item(std::move(attributes));
    if (!native)
        return std::move(native).error();
    result.native = std::move(native).value();

    if (kind == StandardItemKind::Services) {
        // The system fills the services menu; the shell only provides it.
        auto services = environment.platform.create_menu("Services");
        if (!services)
            return std::move(services).error();
        // The same menu object is registered with the application and hung on this item, since
        // set_services_menu expects an instance inside the installed main menu.
        environment.platform.application().set_services_menu(services.value());
        result.native->set_submenu(services.value());
    }
    return result;
}

base::Result<std::shared_ptr<Submenu>> make_submenu(MenuEnvironment& environment, std::string title,
                                                    std::vector<MenuEntry> items,
                                                    std::optional<std::string> id) {
    auto submenu = std::make_shared<Submenu>();
    submenu->id = id ? std::move(*id) : next_menu_id();
    submenu->title = std::move(title);
    submenu->items = std::move(items);

    const std::string shown = apply_mnemonic(submenu->title);
    auto native = environment.platform.create_menu(shown);
    if (!native)
        return std::move(native).error();
    submenu->native = std::move(native).value();

    platform::MenuItemAttributes holder;
    holder.title = shown;
    holder.enabled = submenu->enabled;
    auto native_item = environment.platform.create_menu_item(std::move(holder));
    if (!native_item)
        return std::move(native_item).error();
    submenu->native_item = std::move(native_item).value();
    // Links the holder item to its menu; a parent appends native_item, not native.
    submenu->native_item->set_submenu(submenu->native);

    // Entries are appended in order; a null child submenu is skipped, while a standard item's
    // native is appended as it is.
    for (const auto& entry : submenu->items) {
        if (const auto* standard = std::get_if<StandardItem>(&entry))
            submenu->native->append(standard->native);
        else if (const auto& child = std::get<std::shared_ptr<Submenu>>(entry))
            submenu->native->append(child->native_item);
    }
    return submenu;
}

} // namespace tavrin::menu

/*
 * Builds the standard menu bar from standard items, through an environment holding the platform
 * and the trimmed name of the running application, and installs it. make_menu creates all of a
 * submenu's items first, then the submenu; any failure returns its error at once and drops
 * whatever was already built. The bar gets a fresh id and an untitled native menu, and its
 * submenus are appended in display order, which differs from the order they were created in.
 * install_menu_bar later finds the Window and Help submenus by their ids.
 */
#include "menu/default_menu_bar.hpp"

#include "menu/label_text.hpp"
#include "menu/menu_id.hpp"
#include "menu/standard_items.hpp"

#include <initializer_list>

namespace tavrin::menu {

namespace {

using K = StandardItemKind;

base::Result<std::vector<MenuEntry>> make_items(MenuEnvironment& environment, std::initializer_list<K> kinds,
                                                const std::optional<AboutInfo>& about = std::nullopt) {
    std::vector<MenuEntry> items;
    for (K kind : kinds) {
        // Only the About item receives the about info; every other kind is passed nullopt.
        auto item = make_standard_item(environment, kind, kind == K::About ? about : std::nullopt);
        if (!item)
            return std::move(item).error();
        items.emplace_back(std::move(item).value());
    }
    return items;
}

base::Result<std::shared_ptr<Submenu>> make_menu(MenuEnvironment& environment, std::string title,
                                                 std::initializer_list<K> kinds,
                                                 std::optional<std::string> id = std::nullopt,
                                                 const std::optional<AboutInfo>& about = std::nullopt) {
    // The items exist before the menu that holds them, as with any argument.
    auto items = make_items(environment, kinds, about);
    if (!items)
        return std::move(items).error();
    return make_submenu(environment, std::move(title), std::move(items).value(), std::move(id));
}

} // namespace

std::shared_ptr<Submenu> MenuBar::find_submenu(std::string_view wanted) const {
    for (const auto& submenu : submenus) {
        if (submenu && submenu->id == wanted)
            return submenu;
    }
    return nullptr;
}

base::Result<MenuBar> build_default_menu_bar(const PackageTexts& package, platform::Platform& platform) {
    MenuEnvironment environment{
        platform, trim_white_space(platform.application().running_application_name().value_or(""))};
    const AboutInfo about{package.name, package.version};

    auto window = make_menu(environment, "Window", {K::Minimize, K::Zoom, K::Separator, K::CloseWindow},
                            std::string(kWindowMenuId));
    if (!window)
        return std::move(window).error();
    // Help is made with no items, so install registers an empty submenu as the help menu.
    auto help = make_menu(environment, "Help", {}, std::string(kHelpMenuId));
    if (!help)
        return std::move(help).error();
    auto app = make_menu(
        environment, package.name,
        {K::About, K::Separator, K::Services, K::Separator, K::Hide, K::HideOthers, K::Separator, K::Quit},
        std::nullopt, about);
    if (!app)
        return std::move(app).error();
    auto file = make_menu(environment, "File", {K::CloseWindow});
    if (!file)
        return std::move(file).error();
    auto edit = make_menu(environment, "Edit",
                          {K::Undo, K::Redo, K::Separator, K::Cut, K::Copy, K::Paste, K::SelectAll});
    if (!edit)
        return std::move(edit).error();
    auto view = make_menu(environment, "View", {K::ToggleFullScreen});
    if (!view)
        return std::move(view).error();

    MenuBar bar;
    bar.id = next_menu_id();
    auto native = platform.create_menu("");
    if (!native)
        return std::move(native).error();
    bar.native = std::move(native).value();
    // Display order is app, File, Edit, View, Window, Help; each submenu is pushed and its native
    // item appended in the same step, so submenus and the native menu stay in the same order.
    for (auto* submenu : {&app, &file, &edit, &view, &window, &help}) {
        bar.submenus.push_back(submenu->value());
        bar.native->append(submenu->value()->native_item);
    }
    return bar;
}

base::Result<void> install_menu_bar(const MenuBar& bar, platform::Application& application) {
    application.set_main_menu(bar.native);
    // A submenu without a native menu is skipped like a missing id; the main menu is set
    // regardless, and the function always returns success.
    if (auto window = bar.find_submenu(kWindowMenuId); window && window->native)
        application.set_windows_menu(window->native);
    if (auto help = bar.find_submenu(kHelpMenuId); help && help->native)
        application.set_help_menu(help->native);
    return {};
}

} // namespace tavrin::menu

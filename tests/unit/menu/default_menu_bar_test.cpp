// The default menu bar as it is installed on the headless backend.

#include "menu/default_menu_bar.hpp"
#include "menu/menu_id.hpp"
#include "platform/headless/headless_platform.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tavrin::menu {
namespace {

using platform::StandardAction;
using platform::headless::HeadlessMenu;
using platform::headless::HeadlessOptions;
using platform::headless::HeadlessPlatform;

// Short names for the modifier bits, joined with | in the table so that a row reads like its
// shortcut, e.g. Cmd | Opt for Hide Others.
constexpr std::uint64_t Cmd = platform::kModifierCommand;
constexpr std::uint64_t Shift = platform::kModifierShift;
constexpr std::uint64_t Opt = platform::kModifierOption;
constexpr std::uint64_t Ctrl = platform::kModifierControl;

// One expected item of a submenu; for a "-" row only the separator flag is compared, never the
// key, mask or action.
struct ItemRow {
    std::string title; // "-" for a separator
    const char* key;
    std::uint64_t mask;
    StandardAction action;
    // True only for Services, whose item carries a submenu of its own.
    bool has_submenu = false;
};

struct MenuRow {
    const char* title;
    std::vector<ItemRow> items;
};

// The name and version passed to build_default_menu_bar; the About panel test expects exactly
// these two texts back.
const PackageTexts kPackage{"Tavrin One", "0.1.0"};

// app is the name the platform reports, not the package name: an empty app turns About, Hide and
// Quit into the bare verbs. The first menu's title stays "Tavrin One" either way.
std::vector<MenuRow> expected_bar(const std::string& app) {
    const auto sep = ItemRow{"-", "", 0, StandardAction::None};
    auto with_app = [&](const std::string& verb) { return app.empty() ? verb : verb + " " + app; };
    // Six menus in bar order: the app menu, File, Edit, View, Window and Help. Help is expected to
    // be empty, and Zoom has no key equivalent.
    return {
        {"Tavrin One",
         {{with_app("About"), "", 0, StandardAction::None},
          sep,
          {"Services", "", 0, StandardAction::None, true},
          sep,
          {with_app("Hide"), "h", Cmd, StandardAction::Hide},
          {"Hide Others", "h", Cmd | Opt, StandardAction::HideOthers},
          sep,
          {with_app("Quit"), "q", Cmd, StandardAction::Terminate}}},
        {"File", {{"Close Window", "w", Cmd, StandardAction::PerformClose}}},
        {"Edit",
         {{"Undo", "z", Cmd, StandardAction::Undo},
          {"Redo", "z", Cmd | Shift, StandardAction::Redo},
          sep,
          {"Cut", "x", Cmd, StandardAction::Cut},
          {"Copy", "c", Cmd, StandardAction::Copy},
          {"Paste", "v", Cmd, StandardAction::Paste},
          {"Select All", "a", Cmd, StandardAction::SelectAll}}},
        {"View", {{"Toggle Full Screen", "f", Cmd | Ctrl, StandardAction::ToggleFullScreen}}},
        {"Window",
         {{"Minimize", "m", Cmd, StandardAction::Miniaturize},
          {"Zoom", "", 0, StandardAction::Zoom},
          sep,
          {"Close Window", "w", Cmd, StandardAction::PerformClose}}},
        {"Help", {}},
    };
}

// Every top-level holder must be enabled, hold a submenu and have automatic item enabling off.
// Every non-separator item must match its title, key, modifier mask, action and whether it has a
// submenu.
void expect_installed_bar_matches(const HeadlessMenu& bar, const std::vector<MenuRow>& expected) {
    // A failed ASSERT returns from this helper only, so a count mismatch stops the comparison
    // before it indexes past the end of either list.
    ASSERT_EQ(bar.items().size(), expected.size());
    for (std::size_t m = 0; m < expected.size(); ++m) {
        SCOPED_TRACE(expected[m].title);
        const auto& holder = bar.items()[m];
        EXPECT_EQ(holder->title(), expected[m].title);
        EXPECT_TRUE(holder->enabled());
        auto submenu = holder->headless_submenu();
        ASSERT_TRUE(submenu);
        EXPECT_FALSE(submenu->autoenables_items());
        ASSERT_EQ(submenu->items().size(), expected[m].items.size());
        for (std::size_t i = 0; i < expected[m].items.size(); ++i) {
            const auto& want = expected[m].items[i];
            const auto& item = *submenu->items()[i];
            SCOPED_TRACE(want.title);
            if (want.title == "-") {
                EXPECT_TRUE(item.is_separator());
                continue;
            }
            EXPECT_FALSE(item.is_separator());
            EXPECT_EQ(item.title(), want.title);
            EXPECT_TRUE(item.enabled());
            EXPECT_EQ(item.attributes().key_equivalent, want.key);
            EXPECT_EQ(item.attributes().modifier_mask, want.mask);
            EXPECT_EQ(item.attributes().action, want.action);
            EXPECT_EQ(static_cast<bool>(item.headless_submenu()), want.has_submenu);
        }
    }
}

TEST(DefaultMenuBar, InstalledBarMatchesTheMenuTable) {
    HeadlessPlatform platform;
    auto bar = build_default_menu_bar(kPackage, platform);
    ASSERT_TRUE(bar);
    // install_menu_bar receives the built MenuBar and the app; afterwards the tests see the bar
    // only through platform.app().main_menu().
    ASSERT_TRUE(install_menu_bar(bar.value(), platform.app()));
    ASSERT_TRUE(platform.app().main_menu());
    expect_installed_bar_matches(*platform.app().main_menu(), expected_bar("Tavrin One"));
}

TEST(DefaultMenuBar, WithNoReportedNameTheLabelsAreTheVerbsAlone) {
    HeadlessOptions options;
    // Clearing the reported name makes the expected labels the bare verbs, while the first menu's
    // title still comes from the package.
    options.running_application_name = std::nullopt;
    HeadlessPlatform platform(options);
    auto bar = build_default_menu_bar(kPackage, platform);
    ASSERT_TRUE(bar);
    ASSERT_TRUE(install_menu_bar(bar.value(), platform.app()));
    expect_installed_bar_matches(*platform.app().main_menu(), expected_bar(""));
}

TEST(DefaultMenuBar, IdsFollowTheCreationOrder) {
    HeadlessPlatform platform;
    // Drawing an id before the build fixes the starting point: the build's first id must be
    // exactly one more, so nothing may draw an id in between.
    const auto first = std::stoul(next_menu_id());
    auto bar = build_default_menu_bar(kPackage, platform);
    ASSERT_TRUE(bar);
    auto numeric = [](const std::string& id) { return std::stoul(id); };

    // Window and Help carry fixed ids; the other four and the bar count up.
    ASSERT_EQ(bar->submenus.size(), 6u);
    // Indices 4 and 5 are Window and Help in bar order, as in the table.
    EXPECT_EQ(bar->submenus[4]->id, kWindowMenuId);
    EXPECT_EQ(bar->submenus[5]->id, kHelpMenuId);
    const auto& window_items = bar->submenus[4]->items;
    const auto& app_items = bar->submenus[0]->items;
    // Window's items come first, then the app menu's items, then the app
    // menu itself, File, Edit, View and last the bar.
    const auto first_window_item = numeric(std::get<StandardItem>(window_items.front()).id);
    EXPECT_EQ(first_window_item, first + 1);
    const auto last_window_item = numeric(std::get<StandardItem>(window_items.back()).id);
    const auto first_app_item = numeric(std::get<StandardItem>(app_items.front()).id);
    // The app menu's first item gets the id right after Window's last item.
    EXPECT_EQ(first_app_item, last_window_item + 1);
    std::vector<unsigned long> menus;
    for (int m : {0, 1, 2, 3})
        menus.push_back(numeric(bar->submenus[static_cast<std::size_t>(m)]->id));
    // Each menu is numbered after its items, and the bar takes a later id than any of the four
    // counted menus.
    EXPECT_LT(first_app_item, menus[0]);
    EXPECT_LT(menus[0], menus[1]);
    EXPECT_LT(menus[1], menus[2]);
    EXPECT_LT(menus[2], menus[3]);
    EXPECT_LT(menus[3], numeric(bar->id));
}

TEST(DefaultMenuBar, WindowsHelpAndServicesMenusAreTheInstalledInstances) {
    HeadlessPlatform platform;
    auto bar = build_default_menu_bar(kPackage, platform);
    ASSERT_TRUE(bar);
    ASSERT_TRUE(install_menu_bar(bar.value(), platform.app()));
    auto& app = platform.app();
    const auto& top = app.main_menu()->items();
    // These are pointer comparisons: the app's windows and help menus must be the very submenu
    // objects installed at positions 4 and 5.
    EXPECT_EQ(app.windows_menu(), top[4]->headless_submenu());
    EXPECT_EQ(app.help_menu(), top[5]->headless_submenu());
    ASSERT_TRUE(app.services_menu());
    // Services is the app menu's item at index 2, after About and a separator. Its submenu is
    // registered with the app and starts empty.
    EXPECT_EQ(app.services_menu(), top[0]->headless_submenu()->items()[2]->headless_submenu());
    EXPECT_TRUE(app.services_menu()->items().empty());
}

TEST(DefaultMenuBar, InstallSkipsMissingOrNonSubmenuIds) {
    HeadlessPlatform platform;
    auto bar = build_default_menu_bar(kPackage, platform);
    ASSERT_TRUE(bar);
    // A copy of the built bar with the Window submenu removed. Install must still succeed,
    // register no windows menu and keep Help registered.
    MenuBar without = bar.value();
    without.submenus.erase(without.submenus.begin() + 4); // no Window menu
    ASSERT_TRUE(install_menu_bar(without, platform.app()));
    EXPECT_FALSE(platform.app().windows_menu());
    EXPECT_TRUE(platform.app().help_menu());
}

TEST(DefaultMenuBar, AnAmpersandInTheProductNameFollowsTheMnemonicRule) {
    struct Row {
        const char* name;
        const char* shown;
    };
    // The product name passes through the mnemonic rule before it titles the first menu: a doubled
    // ampersand shows as one, and a single one is dropped.
    for (const Row& row : {Row{"Tom && Jerry", "Tom & Jerry"}, Row{"R&D", "RD"}}) {
        SCOPED_TRACE(row.name);
        HeadlessPlatform platform;
        auto bar = build_default_menu_bar({row.name, "1.0.0"}, platform);
        ASSERT_TRUE(bar);
        ASSERT_TRUE(install_menu_bar(bar.value(), platform.app()));
        EXPECT_EQ(platform.app().main_menu()->items()[0]->title(), row.shown);
    }
}

TEST(DefaultMenuBar, CommandWMatchesCloseWindowAndAboutOpensThePanel) {
    HeadlessPlatform platform;
    auto bar = build_default_menu_bar(kPackage, platform);
    ASSERT_TRUE(bar);
    ASSERT_TRUE(install_menu_bar(bar.value(), platform.app()));
    // Both File and Window carry a Command-W Close Window item with PerformClose, so the check
    // holds whichever one matches. The key is given as "W" against items stored as "w", and a
    // match is still expected.
    auto matched = platform.app().press_key_equivalent("W", Cmd);
    ASSERT_TRUE(matched);
    EXPECT_EQ(matched->attributes().action, StandardAction::PerformClose);

    // The item is chosen by its shown titles, menu first. About must open the panel with the
    // package's name and version and make the panel key.
    ASSERT_TRUE(platform.app().choose_menu_item({"Tavrin One", "About Tavrin One"}));
    auto options = platform.app().about_panel_options();
    ASSERT_TRUE(options);
    EXPECT_EQ(options->application_name, "Tavrin One");
    EXPECT_EQ(options->application_version, "0.1.0");
    EXPECT_TRUE(platform.app().about_panel()->is_key());
}

TEST(DefaultMenuBar, ANativeFailureStopsTheBuild) {
    HeadlessOptions options;
    // Forces the headless platform to fail at native menu creation; the build must return an error
    // of kind "menu" and leave no main menu installed.
    options.fail_menu_creation = true;
    HeadlessPlatform platform(options);
    auto bar = build_default_menu_bar(kPackage, platform);
    ASSERT_FALSE(bar);
    EXPECT_EQ(bar.error().kind, "menu");
    EXPECT_FALSE(platform.app().main_menu());
}

} // namespace
} // namespace tavrin::menu

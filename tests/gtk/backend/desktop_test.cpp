// Menus that change after they are shown, a window's own menu and context
// menus, and what the desktop reports: monitors, pointer, appearance.

#include "platform/gtk/gtk_menu.hpp"
#include "tests/gtk/backend/harness.hpp"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

namespace tavrin::gtk_tests {
namespace {

using platform::MenuItemAttributes;
using platform::StandardAction;

// Tests the GTK menu and desktop backend against the live GtkApplication. Menus are built through
// the platform, installed as the application's bar or as a window's menu, and then read back
// through GMenuModel, action-group and accelerator calls, to see that later edits, check state and
// shortcuts reach GTK. Helpers flatten a menu model into a list of labels and search a widget tree
// for a given type. Popups are found by spinning the loop until the popover maps. The desktop
// queries are compared with the test screen, a pointer moved by xdotool and GTK's dark-theme
// setting.
std::shared_ptr<platform::MenuItem> make_item(const std::string& title,
                                              std::function<void()> on_activate = {},
                                              std::optional<bool> checked = std::nullopt) {
    MenuItemAttributes attributes;
    attributes.title = title;
    attributes.on_activate = std::move(on_activate);
    attributes.checked = checked;
    return test_platform().create_menu_item(std::move(attributes)).value();
}

// Walks the model depth first: an item's own label comes before the labels of its section link, so
// sections are flattened in place. An item with no label string adds only its children.
std::vector<std::string> labels(GMenuModel* model) {
    std::vector<std::string> out;
    for (int i = 0; i < g_menu_model_get_n_items(model); ++i) {
        char* label = nullptr;
        if (g_menu_model_get_item_attribute(model, i, G_MENU_ATTRIBUTE_LABEL, "s", &label)) {
            out.emplace_back(label);
            g_free(label);
        }
        // Sections hold the items of a menu between separators.
        if (GMenuModel* section = g_menu_model_get_item_link(model, i, G_MENU_LINK_SECTION)) {
            auto inner = labels(section);
            out.insert(out.end(), inner.begin(), inner.end());
            // g_menu_model_get_item_link returns a new reference, so each link is released once it
            // has been read.
            g_object_unref(section);
        }
    }
    return out;
}

// The labels of the first menu of the application's bar.
std::vector<std::string> first_menu_labels() {
    GMenuModel* bar = gtk_application_get_menubar(gtk_app());
    // Expects the bar's first item to carry a submenu link; here that is the "Edits" holder the
    // test installs.
    GMenuModel* first = g_menu_model_get_item_link(bar, 0, G_MENU_LINK_SUBMENU);
    auto out = labels(first);
    g_object_unref(first);
    return out;
}

TEST(GtkDesktop, MenusChangeAfterTheyAreInstalled) {
    auto first = make_item("First");
    auto second = make_item("Second");
    auto checked = make_item(
        "Checked", [] {}, true);
    auto menu = test_platform().create_menu("Edits").value();
    menu->append(first);
    menu->append(checked);
    auto holder = make_item("Edits");
    holder->set_submenu(menu);
    // The bar is an untitled menu whose only entry is the holder, so the first submenu of the bar
    // is "Edits".
    auto bar = test_platform().create_menu("").value();
    bar->append(holder);
    test_platform().application().set_main_menu(bar);
    EXPECT_EQ(first_menu_labels(), (std::vector<std::string>{"First", "Checked"}));

    struct Row {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> expected;
    };
    // The rows run in sequence, and each change builds on the one before. After "insert at the
    // front" the list is Second, First, Checked. "retitle" then renames First in place, and
    // remove_at(0) drops Second, leaving Renamed, Checked. Indexes past the end leave the list
    // unchanged.
    const Row rows[] = {
        {"insert at the front", [&] { menu->insert(0, second); }, {"Second", "First", "Checked"}},
        {"insert past the end does nothing",
         [&] { menu->insert(9, make_item("Lost")); },
         {"Second", "First", "Checked"}},
        {"retitle", [&] { first->set_title("Renamed"); }, {"Second", "Renamed", "Checked"}},
        {"remove", [&] { menu->remove_at(0); }, {"Renamed", "Checked"}},
        {"remove past the end does nothing", [&] { menu->remove_at(5); }, {"Renamed", "Checked"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.change();
        EXPECT_EQ(first_menu_labels(), row.expected);
    }

    // The check mark is the action's state, changed only by set_checked.
    auto state_of = [](const std::string& detailed) {
        // Skips the first four characters of the detailed name, so that the bare action name is
        // looked up in the application's own action group.
        GVariant* state = g_action_group_get_action_state(G_ACTION_GROUP(gtk_app()), detailed.c_str() + 4);
        // An action that does not exist, or has no state, counts as unchecked.
        bool on = state != nullptr && g_variant_get_boolean(state);
        if (state != nullptr) {
            g_variant_unref(state);
        }
        return on;
    };
    auto& gtk_checked = dynamic_cast<platform::gtk::GtkMenuItemImpl&>(*checked);
    EXPECT_TRUE(state_of(gtk_checked.detailed_action()));
    checked->set_checked(false);
    EXPECT_FALSE(state_of(gtk_checked.detailed_action()));

    // A new shortcut replaces the old one.
    first->set_key_equivalent("k", platform::kModifierCommand);
    // Here the command modifier shows up as <Control> in GTK's accelerator string.
    char** bound = gtk_application_get_actions_for_accel(gtk_app(), "<Control>k");
    ASSERT_NE(bound[0], nullptr);
    EXPECT_EQ(std::string(bound[0]), dynamic_cast<platform::gtk::GtkMenuItemImpl&>(*first).detailed_action());
    g_strfreev(bound);
    // An empty key with zero modifiers removes the binding, so no action stays bound to
    // <Control>k.
    first->set_key_equivalent("", 0);
    bound = gtk_application_get_actions_for_accel(gtk_app(), "<Control>k");
    EXPECT_EQ(bound[0], nullptr);
    g_strfreev(bound);
    // Removes the bar so that later tests start without it.
    test_platform().application().set_main_menu(nullptr);
}

// Searches in preorder and returns the first match, which may be root itself, or nullptr when
// nothing matches.
GtkWidget* find_descendant(GtkWidget* root, GType type) {
    if (G_TYPE_CHECK_INSTANCE_TYPE(root, type)) {
        return root;
    }
    for (GtkWidget* child = gtk_widget_get_first_child(root); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
        if (GtkWidget* found = find_descendant(child, type)) {
            return found;
        }
    }
    return nullptr;
}

TEST(GtkDesktop, AWindowMenuTakesTheApplicationBarsPlaceAndContextMenusPopUp) {
    auto installed = install_bar();
    auto page = open_page(default_configuration());
    ASSERT_TRUE(page);
    GtkWindow* window = page->gtk_window().native();
    // While the application bar is installed, the window shows it.
    EXPECT_TRUE(gtk_application_window_get_show_menubar(GTK_APPLICATION_WINDOW(window)));

    int chosen = 0;
    auto entry = make_item("Only here", [&] { ++chosen; });
    auto submenu = test_platform().create_menu("Own").value();
    submenu->append(entry);
    auto holder = make_item("Own");
    holder->set_submenu(submenu);
    auto own = test_platform().create_menu("").value();
    own->append(holder);

    // A window menu hides the application bar and puts the window's own popover menu bar inside
    // it. Passing nullptr brings the application bar back.
    page->window->set_menu(own);
    EXPECT_FALSE(gtk_application_window_get_show_menubar(GTK_APPLICATION_WINDOW(window)));
    EXPECT_NE(find_descendant(GTK_WIDGET(window), GTK_TYPE_POPOVER_MENU_BAR), nullptr);
    page->window->set_menu(nullptr);
    EXPECT_TRUE(gtk_application_window_get_show_menubar(GTK_APPLICATION_WINDOW(window)));

    // A context menu over the content; its item works like any other.
    page->window->popup_menu(submenu, platform::Point{100, 100});
    GtkWidget* popover = nullptr;
    // The popup appears asynchronously, so the loop is spun until the popover exists and is
    // mapped.
    ASSERT_TRUE(spin_until([&] {
        popover = find_descendant(page->gtk_window().content(), GTK_TYPE_POPOVER_MENU);
        return popover != nullptr && gtk_widget_get_mapped(popover);
    }));
    const auto& action = dynamic_cast<platform::gtk::GtkMenuItemImpl&>(*entry).detailed_action();
    // The callback has run by the time activation returns, so chosen is already 1.
    EXPECT_TRUE(gtk_widget_activate_action(popover, action.c_str(), nullptr));
    EXPECT_EQ(chosen, 1);
    gtk_popover_popdown(GTK_POPOVER(popover));
    // After popdown the popover is removed from the content, and that also happens asynchronously.
    EXPECT_TRUE(spin_until(
        [&] { return find_descendant(page->gtk_window().content(), GTK_TYPE_POPOVER_MENU) == nullptr; }));
}

TEST(GtkDesktop, MonitorsPointerAndAppearance) {
    platform::Application& app = test_platform().application();
    auto monitors = app.monitors();
    ASSERT_FALSE(monitors.empty());
    // The test's Xvfb screen.
    EXPECT_EQ(monitors.front().frame, (platform::Rect{{0, 0}, {1920, 1200}}));
    EXPECT_EQ(monitors.front().scale_factor, 1);
    EXPECT_LE(monitors.front().work_area.size.width, 1920);

    int status = 0;
    // xdotool moves the real X pointer, and cursor_position must report the same screen
    // coordinates.
    ASSERT_TRUE(g_spawn_command_line_sync("xdotool mousemove 321 123", nullptr, nullptr, &status, nullptr));
    EXPECT_EQ(app.cursor_position(), (platform::Point{321, 123}));

    // The theme follows GTK's prefer-dark setting. Setting it back to FALSE both checks Light and
    // restores the default for later tests.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    EXPECT_EQ(app.theme(), platform::Theme::Dark);
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
    EXPECT_EQ(app.theme(), platform::Theme::Light);
}

} // namespace
} // namespace tavrin::gtk_tests

// The application menu bar on GTK: shortcuts mapped the platform's way, the
// standard actions along the responder chain, and the About dialog as a
// window of its own that Close Window closes alone.

#include "tests/gtk/backend/harness.hpp"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

namespace tavrin::gtk_tests {
namespace {

using platform::MenuItemAttributes;
using platform::StandardAction;

class CountingDelegate final : public platform::WindowDelegate {
public:
    bool should_close() override {
        ++asked;
        return false; // the shell queues its own request
    }
    void will_close() override {}
    int asked = 0;
};

TEST(GtkMenu, ShortcutsMapCommandToCtrlOptionToAltControlToSuper) {
    auto bar = install_bar();
    struct Row {
        const char* accelerator;
        bool bound;
    };
    const Row rows[] = {
        {"<Control>w", true},        {"<Shift><Control>z", true}, {"<Control><Alt>h", true},
        {"<Control><Super>f", true}, {"<Control>a", true},        {"<Alt>w", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.accelerator);
        char** actions = gtk_application_get_actions_for_accel(gtk_app(), row.accelerator);
        EXPECT_EQ(actions[0] != nullptr, row.bound);
        g_strfreev(actions);
    }
    GMenuModel* model = gtk_application_get_menubar(gtk_app());
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(g_menu_model_get_n_items(model), 4);
    char* first = nullptr;
    ASSERT_TRUE(g_menu_model_get_item_attribute(model, 0, G_MENU_ATTRIBUTE_LABEL, "s", &first));
    EXPECT_STREQ(first, "Tavrin One");
    g_free(first);
}

TEST(GtkMenu, CloseWindowGoesToTheKeyWindowAndClosesOnlyTheAboutDialog) {
    auto bar = install_bar();
    auto page = open_page(default_configuration());
    ASSERT_TRUE(page);
    CountingDelegate delegate;
    page->window->set_delegate(&delegate);
    ASSERT_TRUE(spin_until([&] { return page->window->is_key(); }));

    ASSERT_TRUE(press("<Control>w"));
    settle(page->native());
    EXPECT_EQ(delegate.asked, 1);

    // About is a window of its own: with it in front, Close Window closes it
    // and nothing else.
    test_platform().application().order_front_about_panel({"Tavrin One", "0.1.0"});
    GtkWindow* about = nullptr;
    ASSERT_TRUE(spin_until([&] {
        GtkWindow* active = gtk_application_get_active_window(gtk_app());
        if (active != nullptr && GTK_IS_ABOUT_DIALOG(active) && gtk_window_is_active(active)) {
            about = active;
        }
        return about != nullptr;
    }));
    EXPECT_STREQ(gtk_about_dialog_get_program_name(GTK_ABOUT_DIALOG(about)), "Tavrin One");
    EXPECT_STREQ(gtk_about_dialog_get_version(GTK_ABOUT_DIALOG(about)), "0.1.0");
    g_object_add_weak_pointer(G_OBJECT(about), reinterpret_cast<gpointer*>(&about));
    ASSERT_TRUE(press("<Control>w"));
    ASSERT_TRUE(spin_until([&] { return about == nullptr || !gtk_widget_get_visible(GTK_WIDGET(about)); }));
    EXPECT_EQ(delegate.asked, 1);
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(page->gtk_window().native())));
    if (about != nullptr) {
        g_object_remove_weak_pointer(G_OBJECT(about), reinterpret_cast<gpointer*>(&about));
    }
    page->window->set_delegate(nullptr);
}

TEST(GtkMenu, EditActionsGoToTheFocusedWebView) {
    auto bar = install_bar();
    auto page = open_page(default_configuration());
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->load(dashboard().url("/dashboard")));
    ASSERT_TRUE(spin_until([&] { return page->window->is_key(); }));
    EXPECT_EQ(eval_json(page->native(), "String(getSelection())"), R"("")");
    ASSERT_TRUE(press("<Control>a"));
    EXPECT_TRUE(eval_until(page->native(), "String(getSelection()).includes('Test dashboard')", "true"));
}

} // namespace
} // namespace tavrin::gtk_tests

namespace tavrin::gtk_tests {
namespace {

// A real key press through the X server, as the user's keyboard sends it.
bool type_keys(const char* keys) {
    std::string command = std::string("xdotool key ") + keys;
    int status = 0;
    return g_spawn_command_line_sync(command.c_str(), nullptr, nullptr, &status, nullptr) &&
           g_spawn_check_wait_status(status, nullptr);
}

TEST(GtkMenu, KeysGoToThePageFirstAndOnlyUnhandledOnesReachTheMenu) {
    auto bar = install_bar();
    auto page = open_page(default_configuration());
    ASSERT_TRUE(page);
    CountingDelegate delegate;
    page->window->set_delegate(&delegate);
    ASSERT_TRUE(page->load(dashboard().url("/dashboard")));
    ASSERT_TRUE(spin_until([&] { return page->window->is_key(); }));
    ASSERT_TRUE(eval_json(page->native(), "window.__keys = []; addEventListener('keydown', (e) => {"
                                          "  if (!e.ctrlKey) return; window.__keys.push(e.key);"
                                          "  if (e.key === 'a') e.preventDefault(); }); 1"));

    // The page takes Ctrl+A for itself: Select All never runs.
    ASSERT_TRUE(type_keys("ctrl+a"));
    EXPECT_TRUE(eval_until(page->native(), "window.__keys", R"(["a"])"));
    settle(page->native());
    EXPECT_EQ(eval_json(page->native(), "String(getSelection())"), R"("")");

    // No keyboard zoom: the page sees the keys and the zoom stays at 100 %.
    ASSERT_TRUE(type_keys("ctrl+plus ctrl+equal ctrl+minus"));
    EXPECT_TRUE(eval_until(page->native(), "window.__keys.length", "4"));
    EXPECT_EQ(webkit_web_view_get_zoom_level(page->native()), 1.0);

    // The page sees Ctrl+W and leaves it: the menu's Close Window gets it.
    ASSERT_TRUE(type_keys("ctrl+w"));
    EXPECT_TRUE(eval_until(page->native(), "window.__keys.slice(-1)", R"(["w"])"));
    EXPECT_TRUE(spin_until([&] { return delegate.asked == 1; }));
    page->window->set_delegate(nullptr);
}

TEST(GtkMenu, TabMovesFocusThroughLinks) {
    auto page = open_page(default_configuration());
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->load(dashboard().url("/links")));
    ASSERT_TRUE(spin_until([&] { return page->window->is_key(); }));
    // The first focusable element of the page is a link, the button comes last.
    ASSERT_TRUE(type_keys("Tab"));
    EXPECT_TRUE(eval_until(page->native(), "document.activeElement.id", R"("blank")"));
}

} // namespace
} // namespace tavrin::gtk_tests

// The command groups on the GTK backend: the real shell with its main window
// shows the local origin's page, which calls commands through the injected
// bridge; each answer is checked against what GTK itself reports.

#include "app/application.hpp"
#include "tests/gtk/backend/harness.hpp"
#include "tests/gtk/backend/shell_under_test.hpp"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <gtk/gtk.h>

namespace tavrin::gtk_tests {
namespace {

using Json = nlohmann::json;

// Identifier of the shell program under test; main hands it to the harness through
// program.identifier.
constexpr const char* k_groups_id = "com.tavrinone.groupstest.desktop";

// Set by the on_started callback in main before the tests run; every helper below dereferences it
// without a null check, so the tests rely on the shell having started.
app::Application* g_app = nullptr;

// Returns null when the application has no "main" web view controller; otherwise the reference
// dynamic_cast throws std::bad_cast if the controller's native object is not the GTK
// implementation.
WebKitWebView* main_view() {
    auto* controller = g_app->web_view("main");
    return controller != nullptr ? dynamic_cast<platform::gtk::GtkWebViewImpl&>(controller->native()).native()
                                 : nullptr;
}

GtkWindow* main_window() {
    // The pointer from dynamic_cast is dereferenced directly, so the "main" window must exist and
    // be a GTK window.
    return dynamic_cast<platform::gtk::GtkWin*>(g_app->window("main"))->native();
}

bool show_local_page() {
    // Static, so the page is loaded once for the whole program and later tests reuse it; if a load
    // times out, the flag stays false and the next call loads again.
    static bool loaded = false;
    if (loaded) {
        return true;
    }
    g_app->web_view("main")->load_url("shell://localhost/");
    loaded = spin_until([] {
        const char* uri = webkit_web_view_get_uri(main_view());
        return uri != nullptr && std::string(uri) == "shell://localhost/" &&
               !webkit_web_view_is_loading(main_view());
    });
    return loaded;
}

// The page calls the command through the injected bridge and keeps what it
// got as {ok: value} or {error: text}.
std::optional<Json> page_invoke(const std::string& command, const Json& args) {
    // The command name goes through Json(command).dump() so it becomes a quoted, escaped JS
    // string, and args.dump() is a JSON object literal. An undefined result becomes null because
    // JSON.stringify drops undefined properties. The trailing 1 makes the script's completion
    // value a number rather than the pending promise.
    const std::string script = "window.__answer = undefined;"
                               "window.__SHELL_INTERNALS__.invoke(" +
                               Json(command).dump() + ", " + args.dump() +
                               ").then(v => window.__answer = {ok: v === undefined ? null : v},"
                               " e => window.__answer = {error: String(e)}); 1";
    // If the script cannot even be evaluated, give up at once instead of polling.
    if (!eval_json(main_view(), script)) {
        return std::nullopt;
    }
    std::optional<Json> answer;
    // Polls until the page has stored an answer. A bare "null" means "not yet", which is
    // unambiguous because a real null result arrives wrapped as {ok: null}. If spin_until times
    // out, answer stays empty and callers see nullopt.
    spin_until([&] {
        auto text = eval_json(main_view(), "window.__answer === undefined ? null : window.__answer");
        if (text && *text != "null") {
            answer = Json::parse(*text, nullptr, false);
        }
        return answer.has_value();
    });
    return answer;
}

// Builds the page's success shape for comparisons, e.g. ok(true) is {"ok": true}.
Json ok(Json value) {
    return {{"ok", std::move(value)}};
}

// GTK reports an integer scale factor; it is returned as a double for the pixel arithmetic below.
double window_scale() {
    return gtk_widget_get_scale_factor(GTK_WIDGET(main_window()));
}

// Expected monitor object in physical pixels: each logical GDK coordinate is multiplied by the
// monitor's scale and rounded. For example, width 1280 at scale 2 becomes 2560, and x 1280 becomes
// 2560. The name and work area are left out and checked separately.
Json monitor_from_gdk(GdkMonitor* monitor) {
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    const double scale = gdk_monitor_get_scale_factor(monitor);
    auto px = [scale](int v) { return std::llround(v * scale); };
    return {{"size", {{"width", px(geometry.width)}, {"height", px(geometry.height)}}},
            {"position", {{"x", px(geometry.x)}, {"y", px(geometry.y)}}},
            {"scaleFactor", scale}};
}

// Window and app answers must agree with values read from GTK, not with hard-coded sizes alone.
TEST(GtkGroups, WindowAnswersComeFromTheWindowSystem) {
    ASSERT_TRUE(show_local_page());
    // Inner size in physical pixels is the content widget's logical size times the window scale,
    // rounded the same way as monitor_from_gdk.
    const double scale = window_scale();
    GtkWidget* content = dynamic_cast<platform::gtk::GtkWin*>(g_app->window("main"))->content();
    const Json inner = {{"width", std::llround(gtk_widget_get_width(content) * scale)},
                        {"height", std::llround(gtk_widget_get_height(content) * scale)}};
    // The content area is the size the shell asked for.
    EXPECT_EQ(inner, (Json{{"width", std::llround(1280 * scale)}, {"height", std::llround(800 * scale)}}));

    // One command, its arguments and the exact answer the page must receive.
    struct Row {
        const char* command;
        Json args;
        Json expected;
    };
    // The webview size is expected to equal the window's inner size. Unsupported or unknown
    // commands must come back as errors with this exact text. path join normalizes "a" then "../b"
    // to "b".
    const Row rows[] = {
        {"plugin:window|scale_factor", Json::object(), ok(scale)},
        {"plugin:window|inner_size", Json::object(), ok(inner)},
        {"plugin:webview|webview_size", Json::object(), ok(inner)},
        {"plugin:window|title", Json::object(), ok("Tavrin One")},
        {"plugin:window|get_all_windows", Json::object(), ok({"main"})},
        {"plugin:window|is_resizable", Json::object(), ok(true)},
        {"plugin:window|is_visible", Json::object(), ok(true)},
        {"plugin:window|activity_name",
         Json::object(),
         {{"error", "`activity_name` is not supported on this platform"}}},
        {"plugin:app|name", Json::object(), ok("Tavrin One")},
        {"plugin:app|version", Json::object(), ok("0.1.0")},
        {"plugin:path|join", {{"paths", {"a", "../b"}}}, ok("b")},
        {"plugin:tray|new", Json::object(), {{"error", "plugin tray not found"}}},
    };
    for (const auto& row : rows) {
        // SCOPED_TRACE labels any failure with the command; ASSERT stops the test at the first
        // command that never got an answer.
        SCOPED_TRACE(row.command);
        const auto answer = page_invoke(row.command, row.args);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, row.expected);
    }
}

TEST(GtkGroups, MonitorsAreTheDisplaysGdkReports) {
    ASSERT_TRUE(show_local_page());
    // The default display's monitor list is the reference; at least one monitor is required for
    // the comparison to mean anything.
    GListModel* list = gdk_display_get_monitors(gdk_display_get_default());
    const guint count = g_list_model_get_n_items(list);
    ASSERT_GT(count, 0u);
    const auto answer = page_invoke("plugin:window|available_monitors", Json::object());
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE((*answer)["ok"].is_array()) << answer->dump();
    // The answer is compared index by index, so the command must list monitors in GDK's order.
    ASSERT_EQ((*answer)["ok"].size(), count);
    for (guint i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        // g_list_model_get_item returns a new reference, released once the expected JSON is built.
        auto* monitor = static_cast<GdkMonitor*>(g_list_model_get_item(list, i));
        const Json expected = monitor_from_gdk(monitor);
        g_object_unref(monitor);
        const Json& got = (*answer)["ok"][i];
        // Only the name's type is checked; size, position and scale must match GDK exactly.
        EXPECT_TRUE(got["name"].is_string());
        for (const char* key : {"size", "position", "scaleFactor"}) {
            EXPECT_EQ(got[key], expected[key]) << key;
        }
        // The work area lies inside the monitor.
        EXPECT_LE(got["workArea"]["size"]["width"].get<long long>(),
                  expected["size"]["width"].get<long long>());
        EXPECT_LE(got["workArea"]["size"]["height"].get<long long>(),
                  expected["size"]["height"].get<long long>());
    }
    const auto primary = page_invoke("plugin:window|primary_monitor", Json::object());
    ASSERT_TRUE(primary.has_value());
    // The primary monitor is expected to be the first one listed.
    EXPECT_EQ((*primary)["ok"], (*answer)["ok"][0]);
    const auto current = page_invoke("plugin:window|current_monitor", Json::object());
    ASSERT_TRUE(current.has_value());
    // The current monitor is checked only for being an object.
    EXPECT_TRUE((*current)["ok"].is_object()) << current->dump();
}

TEST(GtkGroups, ThemeFollowsTheDarkPreference) {
    ASSERT_TRUE(show_local_page());
    GtkSettings* settings = gtk_settings_get_default();
    ASSERT_NE(settings, nullptr);
    gboolean before = FALSE;
    // The user's dark preference is saved so it can be restored after both cases.
    g_object_get(settings, "gtk-application-prefer-dark-theme", &before, nullptr);
    for (const gboolean dark : {gboolean{TRUE}, gboolean{FALSE}}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The theme name is pinned to Adwaita along with the preference, and each pass sets dark
        // first, then light.
        g_object_set(settings, "gtk-application-prefer-dark-theme", dark, "gtk-theme-name", "Adwaita",
                     nullptr);
        const auto answer = page_invoke("plugin:window|theme", Json::object());
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, ok(dark ? "dark" : "light"));
    }
    g_object_set(settings, "gtk-application-prefer-dark-theme", before, nullptr);
}

// A menu built by the page must route item activations back through its JS channel.
TEST(GtkGroups, APageMenuDeliversItsItemIdsToItsChannel) {
    ASSERT_TRUE(show_local_page());
    // The page makes a menu with a channel, installs it, and the item is
    // activated as a click on it would.
    ASSERT_TRUE(eval_json(main_view(), "window.__ids = [];"
                                       "window.__channel = new window.__SHELL_INTERNALS__.Channel("
                                       "id => window.__ids.push(id)); 1"));
    // Builds a menu with one Submenu holding item "gtk-hi", with the channel as handler; the
    // resolved value carries the resource id (rid) used below.
    const std::string script =
        "window.__answer = undefined; window.__SHELL_INTERNALS__.invoke('plugin:menu|new', {kind: 'Menu', "
        "handler: window.__channel, options: {items: [{kind: 'Submenu', text: 'Actions', items: [{kind: "
        "'MenuItem', text: 'Say hi', id: 'gtk-hi'}]}]}}).then(v => window.__answer = {ok: v}, e => "
        "window.__answer = {error: String(e)}); 1";
    ASSERT_TRUE(eval_json(main_view(), script));
    // eval_json returns JSON text, so a set answer shows up as the string "true".
    ASSERT_TRUE(spin_until([] { return eval_json(main_view(), "window.__answer !== undefined") == "true"; }));
    // This parse throws on bad text; the answer must be {ok: ...} to continue.
    const Json made = Json::parse(*eval_json(main_view(), "window.__answer"));
    ASSERT_TRUE(made.contains("ok")) << made.dump();
    // The rid from plugin:menu|new installs the menu as the application menu bar; success is {ok:
    // null}.
    const auto installed =
        page_invoke("plugin:menu|set_as_app_menu", {{"rid", made["ok"]["rid"]}, {"kind", "Menu"}});
    ASSERT_TRUE(installed.has_value());
    ASSERT_EQ(*installed, ok(nullptr));

    // Find the item's action in the installed bar and activate it.
    GMenuModel* bar = gtk_application_get_menubar(gtk_app());
    // A null menubar means set_as_app_menu did not reach GTK.
    ASSERT_NE(bar, nullptr);
    std::string action;
    // std::function lets the lambda call itself for a depth-first walk; both loops check
    // action.empty(), so the walk stops at the first "Say hi" item found.
    std::function<void(GMenuModel*)> search = [&](GMenuModel* model) {
        for (int i = 0; i < g_menu_model_get_n_items(model) && action.empty(); ++i) {
            char* label = nullptr;
            char* detailed = nullptr;
            // The action attribute is read only when the label matches; both strings are allocated
            // by GLib and freed with g_free, which accepts null.
            if (g_menu_model_get_item_attribute(model, i, G_MENU_ATTRIBUTE_LABEL, "s", &label) &&
                std::string(label) == "Say hi" &&
                g_menu_model_get_item_attribute(model, i, G_MENU_ATTRIBUTE_ACTION, "s", &detailed)) {
                action = detailed;
            }
            g_free(label);
            g_free(detailed);
            // Item links cover submenus and sections; each child comes back referenced and is
            // unreferenced after its search.
            GMenuLinkIter* links = g_menu_model_iterate_item_links(model, i);
            GMenuModel* child = nullptr;
            while (action.empty() && g_menu_link_iter_get_next(links, nullptr, &child)) {
                search(child);
                g_object_unref(child);
            }
            g_object_unref(links);
        }
    };
    search(bar);
    ASSERT_FALSE(action.empty());
    // Only application-scope actions are expected; substr(4) strips "app." to get the name in the
    // application's action group.
    ASSERT_TRUE(action.starts_with("app."));
    g_action_group_activate_action(G_ACTION_GROUP(gtk_app()), action.substr(4).c_str(), nullptr);
    // The channel must have delivered exactly the item's id, once.
    EXPECT_TRUE(eval_until(main_view(), "window.__ids", R"(["gtk-hi"])"));
}

} // namespace
} // namespace tavrin::gtk_tests

int main(int argc, char** argv) {
    using namespace tavrin;
    using namespace tavrin::gtk_tests;
    ShellTestProgram program;
    program.identifier = k_groups_id;
    // Keeps the started application for the helpers; returning true lets the tests proceed.
    program.on_started = [](support::TestDashboard&, app::Application& application) {
        g_app = &application;
        return true;
    };
    return run_tests_in_shell(argc, argv, program);
}

// The page scripts on the whole shell: printing refused by the permission
// table, and file drops reaching a local page as events.

#include "app/application.hpp"
#include "tests/gtk/backend/harness.hpp"
#include "tests/gtk/backend/shell_under_test.hpp"

#include <cstdio>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <gtk/gtk.h>

namespace tavrin::gtk_tests {
namespace {

// The identifier given to the shell test program in main.
constexpr const char* k_shell_id = "com.tavrinone.pagescripts.desktop";

// Both are set by on_started in main and used by every helper and test below.
app::Application* g_app = nullptr;
support::TestDashboard* g_dashboard = nullptr;

// Goes from the "main" controller down to its GTK WebKitWebView, or returns null when there is no
// "main" view. The dynamic_cast on a reference throws if the native object is of another type.
WebKitWebView* main_view() {
    auto* controller = g_app->web_view("main");
    return controller != nullptr ? dynamic_cast<platform::gtk::GtkWebViewImpl&>(controller->native()).native()
                                 : nullptr;
}

// Completion is judged by an exact string match on the view's URI, so url must be given in the
// form the engine reports it.
bool load_main(const std::string& url) {
    g_app->web_view("main")->load_url(url);
    return spin_until([&] {
        return webkit_web_view_get_uri(main_view()) == url && !webkit_web_view_is_loading(main_view());
    });
}

TEST(ShellPageScripts, PrintIsRefusedOnTheDashboardAndOpensNothing) {
    ASSERT_TRUE(load_main(g_dashboard->url("/dashboard")));
    // The application's windows are counted first, so a window opened by printing would show up as
    // a different count at the end.
    const guint windows = g_list_length(gtk_application_get_windows(gtk_app()));
    // window.print goes through the same command; its refusal is swallowed,
    // so the page sees nothing and no print dialog opens.
    ASSERT_TRUE(eval_json(main_view(), "window.__printThrew = null;"
                                       "try { window.print(); window.__printThrew = false; }"
                                       "catch (e) { window.__printThrew = String(e); } 1"));
    // Calls the print command directly to see the refusal that window.print hides. The outcome is
    // stored on window so eval_until can poll for it.
    ASSERT_TRUE(eval_json(main_view(),
                          "window.__print = null;"
                          "__SHELL_INTERNALS__.invoke('plugin:webview|print').then("
                          "v => window.__print = {ok: v}, e => window.__print = {error: String(e)}); 1"));
    EXPECT_TRUE(eval_until(main_view(), "window.__print",
                           R"({"error":"Command plugin:webview|print not allowed by ACL"})"));
    settle(main_view());
    // false means window.print returned normally rather than throwing.
    EXPECT_EQ(eval_json(main_view(), "window.__printThrew"), "false");
    EXPECT_EQ(g_list_length(gtk_application_get_windows(gtk_app())), windows);
}

// Returns the last drop target among the widget's controllers, or null if there is none. Each item
// taken from the list model is a new reference, hence the unref in the loop.
GtkDropTarget* drop_target_of(GtkWidget* widget) {
    GListModel* controllers = gtk_widget_observe_controllers(widget);
    GtkDropTarget* found = nullptr;
    for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
        auto* controller = static_cast<GObject*>(g_list_model_get_item(controllers, i));
        if (GTK_IS_DROP_TARGET(controller)) {
            found = GTK_DROP_TARGET(controller);
        }
        g_object_unref(controller);
    }
    g_object_unref(controllers);
    return found;
}

// Drives a drop of `paths` at (x, y) through the window's file target.
bool drop_files(const std::vector<std::string>& paths, double x, double y) {
    // Throws if the main window is not the GTK window type.
    auto& window = dynamic_cast<platform::gtk::GtkWin&>(*g_app->window("main"));
    GtkDropTarget* target = drop_target_of(window.content());
    if (target == nullptr) {
        return false;
    }
    GdkDragAction action = static_cast<GdkDragAction>(0);
    // enter is sent before drop, as in a real drag. The action it returns is not used.
    g_signal_emit_by_name(target, "enter", x, y, &action);
    GSList* list = nullptr;
    for (const auto& path : paths) {
        list = g_slist_append(list, g_file_new_for_path(path.c_str()));
    }
    GValue value = G_VALUE_INIT;
    g_value_init(&value, GDK_TYPE_FILE_LIST);
    // take_boxed hands the file list to the GValue, which frees it on unset. The GSList and its
    // GFile references are freed separately below.
    g_value_take_boxed(&value, gdk_file_list_new_from_list(list));
    gboolean taken = FALSE;
    g_signal_emit_by_name(target, "drop", &value, x, y, &taken);
    g_value_unset(&value);
    g_slist_free_full(list, g_object_unref);
    // True only when the drop handler reports that it took the files.
    return taken != FALSE;
}

// A local shell page listens for the shell's drag-drop event. Each row drops its files, waits for
// one more payload and compares its paths and position. The final URI check shows the drops did
// not navigate away from the page.
TEST(ShellPageScripts, FileDropReachesALocalPageListener) {
    struct Row {
        const char* name;
        std::vector<std::string> paths;
        double x, y;
        const char* payload;
    };
    const Row rows[] = {
        {"one file", {"/tmp/one.txt"}, 50, 60, R"([["/tmp/one.txt"],50,60])"},
        {"two files", {"/tmp/a b.txt", "/tmp/c.png"}, 300, 20, R"([["/tmp/a b.txt","/tmp/c.png"],300,20])"},
    };
    ASSERT_TRUE(load_main("shell://localhost/"));
    // The listen promise sets __listening to true, or to the error text if it is rejected, so the
    // wait below cannot match on a failure.
    ASSERT_TRUE(eval_json(main_view(), "window.__drops = []; window.__listening = false;"
                                       "__SHELL_INTERNALS__.listen('shell://drag-drop', e => "
                                       "window.__drops.push(e.payload)).then(() => window.__listening = true,"
                                       " e => window.__listening = String(e)); 1"));
    ASSERT_TRUE(eval_until(main_view(), "window.__listening", "true"));
    // seen is the running total of drops, so each wait targets the new count, for example 2 after
    // the second row.
    int seen = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(drop_files(row.paths, row.x, row.y));
        ++seen;
        ASSERT_TRUE(eval_until(main_view(), "window.__drops.length", std::to_string(seen)));
        // Reduces the last payload to [paths, x, y] in the same form as the row's JSON. A path
        // with a space must come through unchanged.
        EXPECT_EQ(
            eval_json(
                main_view(),
                "(p => [p.paths, p.position.x, p.position.y])(window.__drops[window.__drops.length - 1])"),
            row.payload);
    }
    EXPECT_EQ(webkit_web_view_get_uri(main_view()), std::string("shell://localhost/"));
}

} // namespace
} // namespace tavrin::gtk_tests

int main(int argc, char** argv) {
    using namespace tavrin;
    using namespace tavrin::gtk_tests;
    ShellTestProgram program;
    program.identifier = k_shell_id;
    // Fills the two globals that main_view, load_main and the tests dereference.
    program.on_started = [](support::TestDashboard& dashboard, app::Application& application) {
        g_dashboard = &dashboard;
        g_app = &application;
        return true;
    };
    return run_tests_in_shell(argc, argv, program);
}

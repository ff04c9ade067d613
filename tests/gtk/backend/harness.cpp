/*
 * Holds the process-wide test platform, dashboard and temporary data directory that
 * run_tests_in_launch sets up before handing control to gtest from inside the application's launch
 * callback, and tears down after the loop stops. Every wait is built on spin_until, which iterates
 * the default GLib main context until a predicate holds or a one-shot timeout flips a flag;
 * eval_json, eval_until, TestPage::load and open_page all layer on it. install_bar, item and menu
 * build a menu hierarchy through the platform seam and keep every menu and item in an InstalledBar
 * so they outlive the call, and press activates whatever actions the application binds to an
 * accelerator.
 */
#include "tests/gtk/backend/harness.hpp"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

#include <gtk/gtk.h>

namespace tavrin::gtk_tests {
namespace {

// Filled by run_tests_in_launch and reset after the loop returns; the accessors below dereference
// them, so they are only usable while the tests run.
std::unique_ptr<platform::Platform> g_platform;
std::unique_ptr<support::TestDashboard> g_dashboard;
std::string g_data_directory;

// Bridges the platform's launch callback to a closure, so the test run starts only once the
// application has finished launching.
class LaunchDelegate final : public platform::ApplicationDelegate {
public:
    explicit LaunchDelegate(std::function<void()> body) : m_body(std::move(body)) {}
    void did_finish_launching() override { m_body(); }
    bool should_handle_reopen(bool has_visible_windows) override { return has_visible_windows; }
    void will_terminate() override {}
    void opened_urls(const std::vector<std::string>&) override {}

private:
    std::function<void()> m_body;
};

// Timeout callback for the guards: sets the bool passed as data and returns G_SOURCE_REMOVE so it
// fires once, after which the source is already gone and must not be removed again.
gboolean expire(gpointer flag) {
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
}

} // namespace

platform::Platform& test_platform() {
    return *g_platform;
}
support::TestDashboard& dashboard() {
    return *g_dashboard;
}
const std::string& data_directory() {
    return g_data_directory;
}

void trust_dashboard_certificate(void* network_session, const std::string& certificate_pem) {
    GError* error = nullptr;
    GTlsCertificate* certificate = g_tls_certificate_new_from_pem(certificate_pem.c_str(), -1, &error);
    if (certificate == nullptr) {
        std::fprintf(stderr, "cannot read the test certificate: %s\n", error->message);
        g_error_free(error);
        return;
    }
    webkit_network_session_allow_tls_certificate_for_host(static_cast<WebKitNetworkSession*>(network_session),
                                                          certificate, "127.0.0.1");
    g_object_unref(certificate);
}

// Order matters: gtest strips its own flags first, then the dashboard starts, then a fresh
// temporary directory is made, then the platform, whose network-session hook trusts the
// dashboard's certificate. Either startup failure returns 1 before any test runs.
int run_tests_in_launch(int argc, char** argv, const std::string& application_id) {
    ::testing::InitGoogleTest(&argc, argv);
    auto started = support::TestDashboard::start();
    if (!started) {
        std::fprintf(stderr, "%s\n", started.error().message.c_str());
        return 1;
    }
    g_dashboard = std::move(started).value();

    // The XXXXXX is replaced with a unique suffix; if creation fails the stored directory is the
    // empty string.
    char* dir = g_dir_make_tmp("tavrin-gtk-test-XXXXXX", nullptr);
    g_data_directory = dir != nullptr ? dir : "";
    g_free(dir);

    platform::gtk::GtkPlatformSettings settings;
    settings.application_id = application_id;
    settings.application_name = "Tavrin One";
    std::string pem = g_dashboard->certificate().certificate_pem;
    // Captured by value, so the hook carries its own copy of the PEM for whenever the platform
    // creates a network session.
    settings.on_network_session_created = [pem](void* session) { trust_dashboard_certificate(session, pem); };
    auto made = platform::gtk::make_gtk_platform(std::move(settings));
    if (!made) {
        std::fprintf(stderr, "%s\n", made.error().message.c_str());
        return 1;
    }
    g_platform = std::move(made).value();

    // Stays 1 if the loop ends without did_finish_launching ever running the tests.
    int status = 1;
    LaunchDelegate delegate([&] {
        status = RUN_ALL_TESTS();
        // Stopping the application is what makes run() below return.
        g_platform->application().stop();
    });
    g_platform->application().set_delegate(&delegate);
    g_platform->application().run();
    // The delegate is a local, so it is detached before it goes out of scope; the platform is then
    // destroyed before the dashboard, reversing their creation order.
    g_platform->application().set_delegate(nullptr);
    g_platform.reset();
    g_dashboard.reset();
    std::error_code ignored;
    // Removal errors are collected and ignored, so cleanup never changes the returned status.
    std::filesystem::remove_all(g_data_directory, ignored);
    return status;
}

// Each check follows a blocking g_main_context_iteration, so it runs after at least one event was
// dispatched, and the guard's timeout is itself such an event. The guard is removed only if it did
// not fire. The result is done() evaluated afresh, so a predicate met on the same iteration the
// guard fired still counts as success.
bool spin_until(const std::function<bool()>& done, int guard_seconds) {
    bool expired = false;
    guint guard = g_timeout_add_seconds(static_cast<guint>(guard_seconds), expire, &expired);
    while (!done() && !expired) {
        g_main_context_iteration(nullptr, TRUE);
    }
    if (!expired) {
        g_source_remove(guard);
    }
    return done();
}

// Starts an asynchronous evaluation whose callback writes into the stack-local Outcome, then spins
// until that callback has run.
std::optional<std::string> eval_json(WebKitWebView* view, const std::string& script) {
    struct Outcome {
        bool finished = false;
        std::optional<std::string> json;
    } outcome;
    webkit_web_view_evaluate_javascript(
        view, script.c_str(), -1, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            auto* out = static_cast<Outcome*>(data);
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
            // A thrown exception or failed evaluation leaves json empty, which eval_json returns
            // as nullopt.
            if (value == nullptr) {
                g_error_free(error);
            } else {
                char* json = jsc_value_to_json(value, 0);
                // A null from the JSON conversion is reported as the text undefined rather than as
                // no result.
                out->json = json != nullptr ? json : "undefined";
                g_free(json);
                g_object_unref(value);
            }
            out->finished = true;
        },
        &outcome);
    // The callback holds a pointer to `outcome`: wait for it however long
    // the engine takes, the guard only reports a hang.
    if (!spin_until([&] { return outcome.finished; })) {
        // Records a non-fatal failure naming the script, so the test continues once the longer
        // wait below returns.
        ADD_FAILURE() << "the page did not answer: " << script;
        spin_until([&] { return outcome.finished; }, 600);
    }
    return outcome.json;
}

// One 30-second guard spans all attempts, while each eval_json spins on its own until the page
// answers. The blocking iteration between attempts keeps it from re-asking without any new event.
// A nullopt answer counts as a mismatch: expecting true, a first answer false waits for the next
// event and evaluates again.
bool eval_until(WebKitWebView* view, const std::string& script, const std::string& expected) {
    bool expired = false;
    guint guard = g_timeout_add_seconds(30, expire, &expired);
    bool matched = false;
    while (!expired) {
        auto got = eval_json(view, script);
        if (got && *got == expected) {
            matched = true;
            break;
        }
        // Wait for the next event before asking again.
        g_main_context_iteration(nullptr, TRUE);
    }
    if (!expired) {
        g_source_remove(guard);
    }
    return matched;
}

// Drains already-queued events without blocking, forces one round trip through the web process
// with a trivial script, then drains whatever that round trip queued. It does not wait for events
// not yet scheduled.
void settle(WebKitWebView* view) {
    while (g_main_context_pending(nullptr)) {
        g_main_context_iteration(nullptr, FALSE);
    }
    (void)eval_json(view, "0");
    while (g_main_context_pending(nullptr)) {
        g_main_context_iteration(nullptr, FALSE);
    }
}

namespace {

using platform::MenuItemAttributes;
using platform::StandardAction;

// Fills every field the bar's items use; on_activate defaults to empty for items driven by their
// standard action.
MenuItemAttributes attributes(std::string title, StandardAction action, std::string key, std::uint64_t mask,
                              std::function<void()> on_activate = {}) {
    MenuItemAttributes out;
    out.title = std::move(title);
    out.action = action;
    out.key_equivalent = std::move(key);
    out.modifier_mask = mask;
    out.on_activate = std::move(on_activate);
    return out;
}

// Keeps the created item in the bar, so it lives as long as the returned InstalledBar.
std::shared_ptr<platform::MenuItem> item(InstalledBar& bar, MenuItemAttributes attributes) {
    auto made = test_platform().create_menu_item(std::move(attributes));
    EXPECT_TRUE(made);
    bar.items.push_back(made.value());
    return made.value();
}

// Appends the items in the given order and keeps the menu in the bar alongside them.
std::shared_ptr<platform::Menu> menu(InstalledBar& bar, const std::string& title,
                                     std::vector<std::shared_ptr<platform::MenuItem>> items) {
    auto made = test_platform().create_menu(title);
    EXPECT_TRUE(made);
    for (auto& entry : items) {
        made.value()->append(entry);
    }
    bar.menus.push_back(made.value());
    return made.value();
}

} // namespace

// Builds the four submenus first, then an untitled top-level menu with one holder item per
// submenu, titled after it, so the installed menubar has four entries and the first is labelled
// with the application name. Holders carry no action or shortcut; only the leaf items bind the
// accelerators press() looks up.
InstalledBar install_bar() {
    using namespace platform;
    InstalledBar bar;
    auto about = item(
        bar, attributes("About Tavrin One", StandardAction::None, "", 0, [] {
            test_platform().application().order_front_about_panel(AboutPanelOptions{"Tavrin One", "0.1.0"});
        }));
    auto app_menu = menu(bar, "Tavrin One",
                         {about, test_platform().create_separator_item().value(),
                          item(bar, attributes("Hide Others", StandardAction::HideOthers, "h",
                                               kModifierCommand | kModifierOption))});
    auto file_menu =
        menu(bar, "File",
             {item(bar, attributes("Close Window", StandardAction::PerformClose, "w", kModifierCommand))});
    auto edit_menu =
        menu(bar, "Edit",
             {item(bar, attributes("Redo", StandardAction::Redo, "z", kModifierCommand | kModifierShift)),
              item(bar, attributes("Select All", StandardAction::SelectAll, "a", kModifierCommand))});
    auto view_menu = menu(bar, "View",
                          {item(bar, attributes("Toggle Full Screen", StandardAction::ToggleFullScreen, "f",
                                                kModifierCommand | kModifierControl))});
    auto main_menu = menu(bar, "", {});
    for (auto& sub : {app_menu, file_menu, edit_menu, view_menu}) {
        auto holder = item(bar, attributes(sub->title(), StandardAction::None, "", 0));
        holder->set_submenu(sub);
        main_menu->append(holder);
    }
    test_platform().application().set_main_menu(main_menu);
    return bar;
}

// Depends on the platform having registered its GtkApplication as the process default; the cast
// checks the type at run time.
GtkApplication* gtk_app() {
    return GTK_APPLICATION(g_application_get_default());
}

// The returned array is NULL-terminated and freed with g_strfreev even when empty. Each entry is a
// detailed action name with an optional target; an app. prefix is stripped because activation goes
// to the application's own action group. Returns whether anything was bound, not whether
// activation did anything.
bool press(const char* accelerator) {
    char** actions = gtk_application_get_actions_for_accel(gtk_app(), accelerator);
    bool any = actions[0] != nullptr;
    for (char** action = actions; *action != nullptr; ++action) {
        char* name = nullptr;
        GVariant* target = nullptr;
        if (g_action_parse_detailed_name(*action, &name, &target, nullptr)) {
            const char* bare = g_str_has_prefix(name, "app.") ? name + 4 : name;
            g_action_group_activate_action(G_ACTION_GROUP(gtk_app()), bare, target);
            g_free(name);
            if (target != nullptr) {
                g_variant_unref(target);
            }
        }
    }
    g_strfreev(actions);
    return any;
}

// Uses the default 30-second guard.
bool wait_for_title(platform::WebView& web_view, const std::string& expected) {
    return spin_until([&] { return web_view.title() == expected; });
}

platform::WindowAttributes default_window_attributes() {
    platform::WindowAttributes attributes;
    attributes.content_size = {1280, 800};
    attributes.min_content_size = platform::Size{960, 600};
    attributes.title = "Tavrin One";
    return attributes;
}

// Keeps site data and cache in separate subdirectories of this program's temporary directory, so
// pages opened with it share them and removal at exit clears both.
platform::WebViewConfiguration default_configuration() {
    platform::WebViewConfiguration configuration;
    configuration.data_directory = g_data_directory + "/data";
    configuration.cache_directory = g_data_directory + "/cache";
    return configuration;
}

// Connects the load-changed handler before starting the load, so a quick finish is not missed, and
// disconnects it before returning because the flag lives on this stack frame. A load that ends on
// a different URL than the one requested counts as failure.
bool TestPage::load(const std::string& url) {
    WebKitWebView* view = native();
    bool finished = false;
    gulong handler = g_signal_connect(view, "load-changed",
                                      G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                                          if (event == WEBKIT_LOAD_FINISHED) {
                                              *static_cast<bool*>(flag) = true;
                                          }
                                      }),
                                      &finished);
    web_view->load_url(url);
    bool ok = spin_until([&] { return finished; });
    g_signal_handler_disconnect(view, handler);
    return ok && web_view->url() == url;
}

TestPage::~TestPage() {
    web_view.reset(); // before its window
    window.reset();
}

// Creates the window, then the web view inside it; either failure records a test failure and
// returns null, so callers assert on the pointer. After showing the window it waits until the
// content widget is mapped with a nonzero width, so the window is on screen before the test uses
// it.
std::unique_ptr<TestPage> open_page(platform::WebViewConfiguration configuration,
                                    platform::WindowAttributes attributes) {
    auto page = std::make_unique<TestPage>();
    auto window = test_platform().create_window(attributes);
    if (!window) {
        ADD_FAILURE() << window.error().message;
        return nullptr;
    }
    page->window = std::move(window).value();
    auto web_view = test_platform().create_web_view(*page->window, std::move(configuration));
    if (!web_view) {
        ADD_FAILURE() << web_view.error().message;
        return nullptr;
    }
    page->web_view = std::move(web_view).value();
    page->window->center();
    page->window->make_key_and_order_front();
    GtkWidget* content = page->gtk_window().content();
    spin_until([&] { return gtk_widget_get_mapped(content) && gtk_widget_get_width(content) > 0; });
    return page;
}

} // namespace tavrin::gtk_tests

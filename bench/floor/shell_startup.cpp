// The shell's start-up on the same terms as the floor: the whole start-up
// (bridge key, context thread, menu bar, command groups, main window with its
// scripts and handlers) loading the loopback dashboard, timed from the start
// of run() to the dashboard's load; then it quits through the menu's Quit.

#include "app/application.hpp"
#include "app/build_settings.hpp"
#include "app/shell.hpp"
#include "app/test_hooks.hpp"
#include "bench/floor/startup_figures.hpp"
#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/gtk_web_view.hpp"
#include "tests/support/test_dashboard.hpp"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace {

// Quit the way the user does: whatever Ctrl+Q is bound to (the menu's Quit).
void quit_through_the_menu() {
    // The accelerator lookup returns a NULL-terminated array of detailed action names, such as an
    // application action prefixed "app.".
    auto* app = GTK_APPLICATION(g_application_get_default());
    char** actions = gtk_application_get_actions_for_accel(app, "<Control>q");
    // Only application-scoped actions are activated; "+ 4" strips the "app." prefix because the
    // application's own action group takes bare names.
    for (char** action = actions; *action != nullptr; ++action) {
        if (g_str_has_prefix(*action, "app.")) {
            g_action_group_activate_action(G_ACTION_GROUP(app), *action + 4, nullptr);
        }
    }
    // The array returned by the lookup belongs to the caller and is freed here.
    g_strfreev(actions);
}

// Shared by the map and load-changed handlers: where to write the figures and the instant every
// figure is measured from.
struct Timing {
    tavrin::bench::StartupFigures* figures;
    tavrin::bench::Clock::time_point start;
};

void on_map(GtkWidget*, gpointer data) {
    auto* timing = static_cast<Timing*>(data);
    timing->figures->window_mapped_ms = tavrin::bench::milliseconds_since(timing->start);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent load, gpointer data) {
    auto* timing = static_cast<Timing*>(data);
    // Committed and finished are recorded separately, so the figures split the time to the first
    // response from the time to the complete load.
    if (load == WEBKIT_LOAD_COMMITTED) {
        timing->figures->load_committed_ms = tavrin::bench::milliseconds_since(timing->start);
    } else if (load == WEBKIT_LOAD_FINISHED) {
        timing->figures->load_finished_ms = tavrin::bench::milliseconds_since(timing->start);
        // Peak memory is read at load finish, so it includes the whole start-up and the dashboard
        // page.
        timing->figures->peak_rss_kib = tavrin::bench::peak_rss_kib();
        timing->figures->print("shell");
        // Quitting ends run() in main, which then calls finish_after_run and returns 0.
        quit_through_the_menu();
    }
}

} // namespace

int main() {
    using namespace tavrin;
    auto dashboard = support::TestDashboard::start();
    if (!dashboard) {
        std::fprintf(stderr, "%s\n", dashboard.error().message.c_str());
        return 1;
    }
    // The clock starts after the test dashboard is up, so its own start-up is not counted, but
    // before the platform and the shell are built.
    const auto start = bench::Clock::now();
    bench::StartupFigures figures;

    platform::gtk::GtkPlatformSettings gtk;
    gtk.application_id = "com.tavrinone.floorshell.desktop";
    gtk.application_name = "Tavrin One";
    std::string pem = (*dashboard)->certificate().certificate_pem;
    gtk.on_network_session_created = [pem](void* session) {
        GTlsCertificate* certificate = g_tls_certificate_new_from_pem(pem.c_str(), -1, nullptr);
        webkit_network_session_allow_tls_certificate_for_host(static_cast<WebKitNetworkSession*>(session),
                                                              certificate, "127.0.0.1");
        g_object_unref(certificate);
    };
    auto platform = platform::gtk::make_gtk_platform(std::move(gtk));
    if (!platform) {
        std::fprintf(stderr, "%s\n", platform.error().message.c_str());
        return 1;
    }

    app::Application* application = nullptr;
    app::TestHooks hooks;
    // The hook uses application, which is assigned only after Shell::start returns, so it depends
    // on Ready arriving after that, during run().
    hooks.observe_event = [&](const bridge::RunEvent& event) {
        if (event.kind != bridge::RunEvent::Kind::Ready) {
            return;
        }
        auto& native = dynamic_cast<platform::gtk::GtkWebViewImpl&>(application->web_view("main")->native());
        WebKitWebView* view = native.native();
        GtkWidget* window = gtk_widget_get_ancestor(GTK_WIDGET(view), GTK_TYPE_WINDOW);
        // Static so its address stays valid for the signal handlers after the lambda returns; it
        // is initialised on the first Ready only.
        static Timing timing{&figures, start};
        // A window that is already mapped will not emit "map" again, so its figure is recorded at
        // once.
        if (gtk_widget_get_mapped(window)) {
            on_map(window, &timing);
        } else {
            g_signal_connect(window, "map", G_CALLBACK(on_map), &timing);
        }
        g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &timing);
    };
    app::BuildSettings settings;
    settings.dashboard_url = (*dashboard)->url("/dashboard");
    settings.identifier = "com.tavrinone.floorshell.desktop";
    settings.test_hooks = &hooks;
    auto shell = app::Shell::start(settings, **platform);
    application = &shell->application();
    shell->begin();
    (*platform)->application().run();
    shell->finish_after_run();
    return 0;
}

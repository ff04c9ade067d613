// The shell on the same terms as the floor: the whole start-up (bridge key,
// context thread, menu bar, command groups, main window with its scripts and
// handlers) loading the loopback dashboard, then the same measurements
// through the shell's own paths: the page's invoke over the custom scheme,
// the script message with this launch's key, and `shell://localhost`. It
// quits through the menu's Quit.

#include "app/application.hpp"
#include "app/build_settings.hpp"
#include "app/shell.hpp"
#include "app/test_hooks.hpp"
#include "bench/floor/startup_figures.hpp"
#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/gtk_web_view.hpp"

#include <nlohmann/json.hpp>

namespace {

using namespace tavrin;

struct Run {
    bench::Options options;
    bench::StartupFigures startup;
    bench::PageProgram program;
    app::Application* application = nullptr;
};

Run* g_run = nullptr;

// Quit the way the user does: whatever Ctrl+Q is bound to (the menu's Quit).
void quit_through_the_menu() {
    auto* app = GTK_APPLICATION(g_application_get_default());
    char** actions = gtk_application_get_actions_for_accel(app, "<Control>q");
    for (char** action = actions; *action != nullptr; ++action) {
        if (g_str_has_prefix(*action, "app.")) {
            g_action_group_activate_action(G_ACTION_GROUP(app), *action + 4, nullptr);
        }
    }
    g_strfreev(actions);
}

gboolean measure(gpointer) {
    bench::run_page_measurements(g_run->program, g_run->options.counts);
    return G_SOURCE_REMOVE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent load, gpointer) {
    if (load == WEBKIT_LOAD_FINISHED && g_run->startup.on_load_finished()) {
        if (g_run->options.startup_only) {
            quit_through_the_menu();
        } else {
            g_idle_add(measure, nullptr);
        }
    }
}

void on_ready() {
    auto& native =
        dynamic_cast<platform::gtk::GtkWebViewImpl&>(g_run->application->web_view("main")->native());
    WebKitWebView* view = native.native();
    g_run->program.view = view;
    // The page's message path: the same message the bridge script sends when
    // the scheme is unreachable (raw bytes as an array of numbers).
    g_run->program.call_by_message =
        "const I = window.__SHELL_INTERNALS__, key = " +
        nlohmann::json(g_run->application->bridge_key()).dump() +
        ";\n"
        "function call(cmd, payload) {\n"
        "  if (payload instanceof Uint8Array) payload = Array.from(payload);\n"
        "  return new Promise((resolve, reject) => {\n"
        "    const ok = I.transformCallback(resolve, true), err = I.transformCallback(reject, true);\n"
        "    window.ipc.postMessage(JSON.stringify({cmd: cmd, callback: ok, error: err, payload: payload, "
        "options: undefined, invokeKey: key}));\n"
        "  });\n"
        "}";
    GtkWidget* window = gtk_widget_get_ancestor(GTK_WIDGET(view), GTK_TYPE_WINDOW);
    if (gtk_widget_get_mapped(window)) {
        g_run->startup.on_window_shown();
    } else {
        g_signal_connect(window, "map",
                         G_CALLBACK(+[](GtkWidget*, gpointer) { g_run->startup.on_window_shown(); }),
                         nullptr);
    }
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

} // namespace

int main(int argc, char** argv) {
    Run run;
    g_run = &run;
    if (!bench::parse_options(argc, argv, run.options)) {
        return 2;
    }
    // The page's own call: invoke prefers the custom scheme.
    run.program.call_by_scheme =
        "const call = (cmd, payload) => window.__SHELL_INTERNALS__.invoke(cmd, payload);";
    run.program.local_page_url = "shell://localhost/";
    run.program.local_asset_url = "shell://localhost/index.html";
    run.program.quit = quit_through_the_menu;
    run.program.dashboard_refused = true;

    platform::gtk::GtkPlatformSettings gtk;
    gtk.application_id = "com.tavrinone.benchshell.desktop";
    gtk.application_name = "Tavrin One";
    std::string pem = bench::read_file(run.options.certificate_path);
    gtk.on_network_session_created = [pem](void* session) {
        GTlsCertificate* certificate = g_tls_certificate_new_from_pem(pem.c_str(), -1, nullptr);
        if (certificate == nullptr) {
            std::fprintf(stderr, "certificate: not a PEM certificate\n");
            return;
        }
        webkit_network_session_allow_tls_certificate_for_host(static_cast<WebKitNetworkSession*>(session),
                                                              certificate, "127.0.0.1");
        g_object_unref(certificate);
    };
    auto platform = platform::gtk::make_gtk_platform(std::move(gtk));
    if (!platform) {
        std::fprintf(stderr, "%s\n", platform.error().message.c_str());
        return 1;
    }

    app::TestHooks hooks;
    hooks.observe_event = [](const bridge::RunEvent& event) {
        if (event.kind == bridge::RunEvent::Kind::Ready) {
            on_ready();
        }
    };
    app::BuildSettings settings;
    settings.dashboard_url = run.options.url;
    settings.identifier = "com.tavrinone.benchshell.desktop";
    settings.test_hooks = &hooks;
    auto shell = app::Shell::start(settings, **platform);
    run.application = &shell->application();
    shell->begin();
    (*platform)->application().run();
    shell->finish_after_run();
    return 0;
}

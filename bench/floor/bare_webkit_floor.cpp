// The floor: the least a GTK 4 + WebKitGTK 6.0 program does to show a page in
// a 1280x800 window. Nothing of the shell is in it, so its figures are what
// the engine and toolkit cost by themselves; the shell run beside it shows
// what the shell adds. It loads the loopback test dashboard, prints its
// figures and quits.

#include "bench/floor/startup_figures.hpp"
#include "tests/support/test_dashboard.hpp"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace {

struct Run {
    tavrin::bench::Clock::time_point start;
    tavrin::bench::StartupFigures figures;
    std::string url;
    std::string certificate_pem;
    GtkApplication* app = nullptr;
};

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* run = static_cast<Run*>(data);
    if (event == WEBKIT_LOAD_COMMITTED) {
        run->figures.load_committed_ms = tavrin::bench::milliseconds_since(run->start);
    } else if (event == WEBKIT_LOAD_FINISHED) {
        run->figures.load_finished_ms = tavrin::bench::milliseconds_since(run->start);
        run->figures.peak_rss_kib = tavrin::bench::peak_rss_kib();
        g_application_quit(G_APPLICATION(run->app));
    }
}

void on_activate(GApplication* app, gpointer data) {
    auto* run = static_cast<Run*>(data);
    GtkWidget* window = gtk_application_window_new(GTK_APPLICATION(app));
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
    GTlsCertificate* certificate = g_tls_certificate_new_from_pem(run->certificate_pem.c_str(), -1, nullptr);
    webkit_network_session_allow_tls_certificate_for_host(session, certificate, "127.0.0.1");
    g_object_unref(certificate);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, nullptr));
    g_object_unref(session);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), run);
    g_signal_connect(window, "map", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         auto* r = static_cast<Run*>(self);
                         r->figures.window_mapped_ms = tavrin::bench::milliseconds_since(r->start);
                     }),
                     run);
    gtk_window_set_child(GTK_WINDOW(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), run->url.c_str());
    gtk_window_present(GTK_WINDOW(window));
}

} // namespace

int main() {
    auto dashboard = tavrin::support::TestDashboard::start();
    if (!dashboard) {
        std::fprintf(stderr, "%s\n", dashboard.error().message.c_str());
        return 1;
    }
    Run run;
    run.url = (*dashboard)->url("/dashboard");
    run.certificate_pem = (*dashboard)->certificate().certificate_pem;
    run.start = tavrin::bench::Clock::now();
    run.app = gtk_application_new("com.tavrinone.floor.desktop", G_APPLICATION_NON_UNIQUE);
    g_signal_connect(run.app, "activate", G_CALLBACK(on_activate), &run);
    int status = g_application_run(G_APPLICATION(run.app), 0, nullptr);
    g_object_unref(run.app);
    run.figures.print("bare_webkit");
    return status;
}

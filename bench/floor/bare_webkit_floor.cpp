// The floor: the least a GTK 4 + WebKitGTK 6.0 program does to show a page in
// a 1280x800 window, plus the raw engine paths the shell's bridge and local
// origin are built on: a script message handler answered by evaluating a
// script, and custom schemes answered from memory. Nothing of the shell is
// in it, so its figures are what the engine and toolkit cost by themselves.
// It prints the same figure lines as the shell run and quits.

#include "bench/floor/startup_figures.hpp"

#include <string>

namespace {

using namespace tavrin;

// This name must match the signal detail "floor" used at connection and the page's
// window.webkit.messageHandlers.floor.
constexpr const char* k_message_handler = "floor";

// Everything the C callbacks need. They take no user data for it and reach it through g_run.
struct Run {
    bench::Options options;
    bench::StartupFigures startup;
    bench::PageProgram program;
    std::string splash;
    GtkApplication* app = nullptr;
};

// Set by main before the application runs, and points at a Run that lives until main returns.
Run* g_run = nullptr;

// Answers a scheme request with status 200 or another given status, the content type and body,
// plus CORS headers that allow any origin and any request header. The page's fetches carry custom
// headers and may come from a different origin than the scheme.
void finish(WebKitURISchemeRequest* request, int status, const char* type, GBytes* body) {
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, g_bytes_get_size(body));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, type);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
    soup_message_headers_append(headers, "Access-Control-Allow-Headers", "*");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

// floor://localhost/<anything> answers the splash page; flooripc:// reads the
// POSTed body and answers a small JSON value, as a granted command would.
void on_scheme_request(WebKitURISchemeRequest* request, gpointer) {
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (g_strcmp0(webkit_uri_scheme_request_get_scheme(request), "floor") == 0) {
        // The static GBytes points into g_run->splash without copying, which holds because Run
        // outlives the application loop.
        GBytes* page = g_bytes_new_static(g_run->splash.data(), g_run->splash.size());
        finish(request, 200, "text/html", page);
        g_bytes_unref(page);
        return;
    }
    gsize size = 0;
    // Reads the POSTed body to its end so that its transfer is part of each round trip. Reading
    // stops at end of stream (0) or on error (-1).
    if (g_strcmp0(method, "POST") == 0) {
        if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
            char buffer[65536];
            gssize got = 0;
            while ((got = g_input_stream_read(body, buffer, sizeof buffer, nullptr, nullptr)) > 0) {
                size += static_cast<gsize>(got);
            }
            g_object_unref(body);
        }
    }
    static const char answer[] = "\"0.1.0\"";
    // POST gets the 7 characters of answer without the terminating NUL. Any other method gets the
    // same status and headers with an empty body.
    GBytes* reply = g_bytes_new_static(answer, g_strcmp0(method, "POST") == 0 ? sizeof answer - 1 : 0);
    finish(request, 200, "application/json", reply);
    g_bytes_unref(reply);
}

// Answers every message by calling window.__floorPending with the length of the message text.
// call_by_message sets that function to the promise's resolve before posting, so each call
// resolves with a number.
void on_script_message(WebKitUserContentManager*, JSCValue* value, gpointer data) {
    char* text = jsc_value_to_string(value);
    std::string reply = "window.__floorPending(" + std::to_string(std::strlen(text)) + ");";
    g_free(text);
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(data), reply.c_str(),
                                        static_cast<gssize>(reply.size()), nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
}

// Runs once from idle. run_page_measurements spins the main loop itself and calls program.quit at
// its end.
gboolean measure(gpointer) {
    bench::run_page_measurements(g_run->program, g_run->options.counts);
    return G_SOURCE_REMOVE;
}

// Only WEBKIT_LOAD_FINISHED with on_load_finished returning true moves on. The measurements are
// deferred to an idle callback instead of running inside this handler, because they spin the loop
// and load another page into this same view.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_FINISHED && g_run->startup.on_load_finished()) {
        if (g_run->options.startup_only) {
            g_application_quit(G_APPLICATION(g_run->app));
        } else {
            g_idle_add(measure, nullptr);
        }
    }
}

void on_activate(GApplication* app, gpointer) {
    GtkWidget* window = gtk_application_window_new(GTK_APPLICATION(app));
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);

    // An ephemeral session that accepts the certificate read from the options for 127.0.0.1.
    // Without it, a page served there with that certificate would fail TLS.
    WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
    std::string pem = bench::read_file(g_run->options.certificate_path);
    GError* error = nullptr;
    GTlsCertificate* certificate = g_tls_certificate_new_from_pem(pem.c_str(), -1, &error);
    // On an unreadable certificate the reason goes to stderr and the application quits without
    // showing a window.
    if (certificate == nullptr) {
        std::fprintf(stderr, "certificate: %s\n", error->message);
        g_clear_error(&error);
        g_application_quit(G_APPLICATION(app));
        return;
    }
    webkit_network_session_allow_tls_certificate_for_host(session, certificate, "127.0.0.1");
    g_object_unref(certificate);

    WebKitWebContext* context = webkit_web_context_new();
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Both schemes are marked secure and CORS-enabled so the page can fetch them with POST and
    // custom headers.
    for (const char* scheme : {"floor", "flooripc"}) {
        webkit_web_context_register_uri_scheme(context, scheme, on_scheme_request, nullptr, nullptr);
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, "web-context",
                                              context, "user-content-manager", content, nullptr));
    // The handler is connected before the name is registered, so no message can arrive unhandled.
    // The view is the handler's data and is where the reply script runs.
    g_signal_connect(content, "script-message-received::floor", G_CALLBACK(on_script_message), view);
    webkit_user_content_manager_register_script_message_handler(content, k_message_handler, nullptr);
    g_object_unref(content);
    g_object_unref(context);
    g_object_unref(session);
    // The view the page measurements evaluate their scripts in and load the local page into.
    g_run->program.view = WEBKIT_WEB_VIEW(view);

    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    // Mapping the window marks when it was first shown. The unary + turns the captureless lambda
    // into a function pointer for G_CALLBACK.
    g_signal_connect(window, "map",
                     G_CALLBACK(+[](GtkWidget*, gpointer) { g_run->startup.on_window_shown(); }), nullptr);
    gtk_window_set_child(GTK_WINDOW(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), g_run->options.url.c_str());
    gtk_window_present(GTK_WINDOW(window));
}

} // namespace

// Exits with 2 when the options do not parse, before any toolkit object exists.
int main(int argc, char** argv) {
    Run run;
    g_run = &run;
    if (!bench::parse_options(argc, argv, run.options)) {
        return 2;
    }
    run.splash = bench::read_file(std::string(TAVRIN_SOURCE_DIR) + "/resources/splash/index.html");
    // The same message the shell's page sends, carried raw and answered by a
    // script; the same fetch shape (a POST with JSON or raw bytes and custom
    // headers) to a custom scheme.
    run.program.call_by_message =
        "function call(cmd, payload) {\n"
        "  if (payload instanceof Uint8Array) payload = Array.from(payload);\n"
        "  return new Promise(resolve => {\n"
        "    window.__floorPending = resolve;\n"
        "    window.webkit.messageHandlers.floor.postMessage(JSON.stringify({cmd: cmd, callback: 1, error: "
        "2, "
        "payload: payload, options: undefined, invokeKey: 'aaaaaaaaaaaaaaaaaaaa'}));\n"
        "  });\n"
        "}";
    // The same command as call_by_message, carried by fetch. A Uint8Array goes as a raw
    // octet-stream body, and anything else as JSON.
    run.program.call_by_scheme =
        "function call(cmd, payload) {\n"
        "  const binary = payload instanceof Uint8Array;\n"
        "  return fetch('flooripc://localhost/' + encodeURIComponent(cmd), {method: 'POST', headers: {\n"
        "    'Content-Type': binary ? 'application/octet-stream' : 'application/json', 'Floor-Callback': "
        "'1',\n"
        "    'Floor-Error': '2', 'Floor-Key': 'aaaaaaaaaaaaaaaaaaaa'}, body: binary ? payload : "
        "JSON.stringify(payload)})\n"
        "    .then(r => r.json());\n"
        "}";
    run.program.local_page_url = "floor://localhost/";
    run.program.local_asset_url = "floor://localhost/index.html";
    // Called by run_page_measurements when it has finished, which ends g_application_run.
    run.program.quit = [] { g_application_quit(G_APPLICATION(g_run->app)); };

    // NON_UNIQUE lets this run start alongside another instance of the same application id.
    run.app = gtk_application_new("com.tavrinone.floor.desktop", G_APPLICATION_NON_UNIQUE);
    g_signal_connect(run.app, "activate", G_CALLBACK(on_activate), nullptr);
    // The program's own arguments are not passed on, so GApplication does not try to parse the
    // bench options.
    int status = g_application_run(G_APPLICATION(run.app), 0, nullptr);
    g_object_unref(run.app);
    return status;
}

/*
 * Hosts a real WebKitWebView in a GTK window for script tests and links it to the test through the
 * default main loop. GTK is started once per process, and the "ipc" URI scheme is registered there
 * on the default context. Each scheme request is routed through a global map from view to Impl to
 * the page that made it, which records the request and asks the test's responder. load, run and
 * pixel each start asynchronous engine work, then pump the main context until a callback sets a
 * flag, with spin_until putting a time limit on the wait. The destructor removes the map entry and
 * disconnects the handlers before the window goes, so no callback reaches a freed Impl.
 */
#include "tests/gtk/scripts/script_page.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit/webkit.h>

namespace tavrin::tests {

namespace {

// A test that waits on the engine gives up after this long; it is a guard
// against hanging, not a measurement.
constexpr gint64 SpinLimitMicroseconds = 30 * G_USEC_PER_SEC;

// A function-local static, so the map exists on first use. Entries are added by the constructor,
// removed by the destructor and read by the scheme handler.
std::map<WebKitWebView*, ScriptPage::Impl*>& pages() {
    static std::map<WebKitWebView*, ScriptPage::Impl*> by_view;
    return by_view;
}

// Each byte is cast to unsigned char before tolower, because passing a negative char value to it
// is undefined.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Reads until the stream reports end (0) or an error (negative) and keeps whatever was read up to
// then. A null stream gives an empty body.
std::string read_all(GInputStream* stream) {
    std::string body;
    if (!stream) {
        return body;
    }
    char buffer[4096];
    for (;;) {
        const gssize n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
        if (n <= 0) {
            break;
        }
        body.append(buffer, static_cast<std::size_t>(n));
    }
    return body;
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer);

// False without a display; the tests then fail with that reason rather than
// GTK ending the process.
bool ensure_toolkit() {
    // done is set only after gtk_init_check succeeds. A failed start is therefore tried again by
    // the next ScriptPage, and the scheme is registered once at most.
    static bool done = false;
    if (done) {
        return true;
    }
    if (!gtk_init_check()) {
        return false;
    }
    done = true;
    WebKitWebContext* context = webkit_web_context_get_default();
    // The scheme handler belongs to the context, not to a view, so it is registered once here.
    // on_scheme_request then finds the page through its view.
    webkit_web_context_register_uri_scheme(context, "ipc", on_scheme_request, nullptr, nullptr);
    // Pages on http://127.0.0.1 call ipc://localhost across origins.
    webkit_security_manager_register_uri_scheme_as_cors_enabled(
        webkit_web_context_get_security_manager(context), "ipc");
    return true;
}

} // namespace

struct ScriptPage::Impl {
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* manager = nullptr;
    // Strings posted by the page to the "ipc" handler, in the order they arrived.
    std::vector<std::string> messages;
    std::vector<SchemeRequest> scheme_requests;
    std::function<SchemeReply(const SchemeRequest&)> responder;
    // Both flags are set by signals and cleared by load before each navigation.
    bool load_finished = false;
    bool load_failed = false;

    static void on_message(WebKitUserContentManager*, JSCValue* value, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        // Messages that are not strings are dropped.
        if (jsc_value_is_string(value)) {
            g_autofree char* text = jsc_value_to_string(value);
            self->messages.emplace_back(text);
        }
    }

    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        if (event == WEBKIT_LOAD_FINISHED) {
            static_cast<Impl*>(data)->load_finished = true;
        }
    }

    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer data) {
        static_cast<Impl*>(data)->load_failed = true;
        // Returning FALSE lets other handlers, including the default one, still run.
        return FALSE;
    }

    // Copies the request into a SchemeRequest. Header names are lower-cased, so a later header
    // whose lower-cased name matches overwrites the earlier one.
    void answer(WebKitURISchemeRequest* request) {
        SchemeRequest seen;
        seen.method = webkit_uri_scheme_request_get_http_method(request);
        seen.uri = webkit_uri_scheme_request_get_uri(request);
        if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
            SoupMessageHeadersIter iter;
            soup_message_headers_iter_init(&iter, headers);
            const char* name = nullptr;
            const char* value = nullptr;
            while (soup_message_headers_iter_next(&iter, &name, &value)) {
                seen.headers[lower(name)] = value;
            }
        }
        // The body stream comes back as a new reference, so it is released once it has been read.
        if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
            seen.body = read_all(body);
            g_object_unref(body);
        }

        SchemeReply reply;
        // Preflights are answered here. They are never recorded or passed to the responder, so
        // scheme_requests holds only the real requests.
        if (seen.method == "OPTIONS") {
            // CORS preflight for the custom headers of the bridge.
            reply.headers["Access-Control-Allow-Headers"] = "*";
            reply.headers["Access-Control-Allow-Methods"] = "POST, OPTIONS";
        } else {
            // The request is recorded even when no responder is set. Without a responder it is
            // refused.
            scheme_requests.push_back(seen);
            if (responder) {
                reply = responder(seen);
            } else {
                reply.fail = true;
            }
        }
        // A refusal ends the request with a connection-refused error, which the page sees as a
        // network failure rather than an HTTP status.
        if (reply.fail) {
            GError* error =
                g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, "refused by the test");
            webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
            return;
        }
        // emplace keeps any value the responder already set under these exact names.
        reply.headers.emplace("Access-Control-Allow-Origin", "*");
        reply.headers.emplace("Access-Control-Expose-Headers", "*");

        // The body is duplicated into memory that the stream frees with g_free, so the stream does
        // not depend on reply staying alive.
        GInputStream* stream = g_memory_input_stream_new_from_data(
            g_memdup2(reply.body.data(), reply.body.size()), static_cast<gssize>(reply.body.size()), g_free);
        WebKitURISchemeResponse* response =
            webkit_uri_scheme_response_new(stream, static_cast<gint64>(reply.body.size()));
        webkit_uri_scheme_response_set_status(response, reply.status, nullptr);
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        for (const auto& [name, value] : reply.headers) {
            // The content type, matched without regard to case, is set on the response and also
            // kept in the header list.
            if (lower(name) == "content-type") {
                webkit_uri_scheme_response_set_content_type(response, value.c_str());
            }
            soup_message_headers_append(headers, name.c_str(), value.c_str());
        }
        webkit_uri_scheme_response_set_http_headers(response, headers); // takes ownership
        webkit_uri_scheme_request_finish_with_response(request, response);
        g_object_unref(response);
        g_object_unref(stream);
    }
};

namespace {

// A request from a view with no live ScriptPage, such as one already destroyed, fails with
// not-found.
void on_scheme_request(WebKitURISchemeRequest* request, gpointer) {
    auto found = pages().find(webkit_uri_scheme_request_get_web_view(request));
    if (found == pages().end()) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no test page");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    found->second->answer(request);
}

} // namespace

// Each script goes into this view's own content manager, for the top frame, at document start, in
// list order.
ScriptPage::ScriptPage(const std::vector<std::string>& user_scripts) : m_impl(std::make_unique<Impl>()) {
    if (!ensure_toolkit()) {
        throw std::runtime_error("no display to open a window on: run the test under xvfb-run");
    }
    Impl& impl = *m_impl;
    impl.manager = webkit_user_content_manager_new();
    for (const auto& source : user_scripts) {
        WebKitUserScript* script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(impl.manager, script);
        webkit_user_script_unref(script);
    }
    // The "::ipc" detail limits the signal to the message handler named "ipc", which is registered
    // on the next line.
    g_signal_connect(impl.manager, "script-message-received::ipc", G_CALLBACK(Impl::on_message), &impl);
    webkit_user_content_manager_register_script_message_handler(impl.manager, "ipc", nullptr);

    // An ephemeral session: the tests leave no site data behind.
    WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
    // The view keeps its own reference to the session, so the local reference is dropped right
    // after.
    impl.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", impl.manager,
                                             "network-session", session, nullptr));
    g_object_unref(session);
    g_signal_connect(impl.view, "load-changed", G_CALLBACK(Impl::on_load_changed), &impl);
    g_signal_connect(impl.view, "load-failed", G_CALLBACK(Impl::on_load_failed), &impl);
    // The entry is added before any load, so scheme requests from the first page already find this
    // Impl.
    pages()[impl.view] = &impl;

    impl.window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(impl.window), 800, 600);
    gtk_window_set_child(GTK_WINDOW(impl.window), GTK_WIDGET(impl.view));
    // Presenting the window maps the view so that it lays out and paints, which the snapshots and
    // layout checks rely on.
    gtk_window_present(GTK_WINDOW(impl.window));
}

// The map entry and signal handlers go first, so nothing can reach Impl after this object is gone.
// Then the window, and the view inside it, is destroyed and the manager reference is dropped.
ScriptPage::~ScriptPage() {
    pages().erase(m_impl->view);
    g_signal_handlers_disconnect_by_data(m_impl->view, m_impl.get());
    g_signal_handlers_disconnect_by_data(m_impl->manager, m_impl.get());
    gtk_window_destroy(GTK_WINDOW(m_impl->window));
    g_object_unref(m_impl->manager);
    // Let the engine tear the page down before the next test builds one.
    for (int i = 0; i < 20 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

bool ScriptPage::load(const std::string& uri) {
    m_impl->load_finished = false;
    m_impl->load_failed = false;
    webkit_web_view_load_uri(m_impl->view, uri.c_str());
    // The load counts as done once load_finished is set, and load_failed decides the result. A
    // timeout also returns false.
    return spin_until([&] { return m_impl->load_finished; }) && !m_impl->load_failed;
}

// For example, the body "return 1 + 1;" gives "2", a body that returns nothing gives "null", and a
// throw gives "error: " followed by the engine's message.
std::string ScriptPage::run(const std::string& body) {
    struct Pending {
        bool done = false;
        std::string result;
    } pending;
    // The body may use await. An undefined result is mapped to null, because
    // JSON.stringify(undefined) does not return a string.
    const std::string wrapped = "const value = await (async () => {\n" + body +
                                "\n})();\nreturn JSON.stringify(value === undefined ? null : value);";
    webkit_web_view_call_async_javascript_function(
        m_impl->view, wrapped.c_str(), static_cast<gssize>(wrapped.size()), nullptr, nullptr, nullptr,
        nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* out = static_cast<Pending*>(data);
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                                    result, &error);
            if (!value) {
                out->result = std::string("error: ") + (error ? error->message : "unknown");
                g_clear_error(&error);
            } else {
                g_autofree char* text = jsc_value_to_string(value);
                out->result = text ? text : "";
                g_object_unref(value);
            }
            out->done = true;
        },
        &pending);
    if (!spin_until([&] { return pending.done; })) {
        // The callback still holds `pending`; keep pumping until it lets go.
        while (!pending.done) {
            g_main_context_iteration(nullptr, TRUE);
        }
        // A result that arrives after the time limit is dropped, and a fixed error text is
        // returned instead.
        return "error: no answer";
    }
    return pending.result;
}

const std::vector<std::string>& ScriptPage::messages() const {
    return m_impl->messages;
}

const std::vector<SchemeRequest>& ScriptPage::scheme_requests() const {
    return m_impl->scheme_requests;
}

void ScriptPage::set_scheme_responder(std::function<SchemeReply(const SchemeRequest&)> responder) {
    m_impl->responder = std::move(responder);
}

// done is checked before each iteration, so a condition that already holds returns at once without
// pumping.
bool ScriptPage::spin_until(const std::function<bool()>& done) {
    // A periodic wake so the loop re-checks `done` even when nothing happens.
    const guint wake = g_timeout_add(
        20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    // The deadline is checked between iterations, so the wait can run past it by one iteration.
    const gint64 limit = g_get_monotonic_time() + SpinLimitMicroseconds;
    bool ok = true;
    while (!done()) {
        if (g_get_monotonic_time() > limit) {
            ok = false;
            break;
        }
        g_main_context_iteration(nullptr, TRUE);
    }
    // The wake timer is removed on both the success and the timeout paths.
    g_source_remove(wake);
    return ok;
}

// The snapshot is awaited with no time limit. A failed snapshot or a point outside the texture
// gives nullopt.
std::optional<Rgba> ScriptPage::pixel(int x, int y) {
    struct Pending {
        bool done = false;
        GdkTexture* texture = nullptr;
    } pending;
    webkit_web_view_get_snapshot(
        m_impl->view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* out = static_cast<Pending*>(data);
            out->texture = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            out->done = true;
        },
        &pending);
    while (!pending.done) {
        g_main_context_iteration(nullptr, TRUE);
    }
    if (!pending.texture) {
        return std::nullopt;
    }
    const int width = gdk_texture_get_width(pending.texture);
    const int height = gdk_texture_get_height(pending.texture);
    std::optional<Rgba> out;
    if (x >= 0 && y >= 0 && x < width && y < height) {
        // The whole frame is downloaded as width × height × 4 bytes with a stride of width × 4,
        // and then one pixel is read from it.
        std::vector<std::uint8_t> data(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                       4);
        // Cairo's ARGB32 in native (little-endian) order: B, G, R, A.
        gdk_texture_download(pending.texture, data.data(), static_cast<gsize>(width) * 4);
        const std::size_t at =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        // Moves the B, G, R, A bytes into the r, g, b, a fields.
        out = Rgba{data[at + 2], data[at + 1], data[at], data[at + 3]};
    }
    // The texture is released whether or not the point was inside it.
    g_object_unref(pending.texture);
    return out;
}

} // namespace tavrin::tests

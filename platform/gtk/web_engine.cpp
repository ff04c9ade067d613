#include "platform/gtk/web_engine.hpp"

#include "platform/gtk/gtk_web_view.hpp"
#include "platform/gtk/page_glue.hpp"

namespace tavrin::platform::gtk {
namespace {

void on_scheme_request(WebKitURISchemeRequest* request, gpointer) {
    // One registration serves every web view; the request names its view.
    WebKitWebView* native = webkit_uri_scheme_request_get_web_view(request);
    GtkWebViewImpl* web_view = native != nullptr ? GtkWebViewImpl::from_native(native) : nullptr;
    if (web_view == nullptr || !web_view->handle_scheme_request(request)) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no handler for this scheme");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
    }
}

void on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer) {
    // Nothing is ever saved: cancelled before a destination is chosen.
    webkit_download_cancel(download);
}

} // namespace

WebEngine::WebEngine(std::function<void(void*)> on_network_session_created)
    : m_context(webkit_web_context_new()), m_on_session_created(std::move(on_network_session_created)) {}

WebEngine::~WebEngine() {
    for (auto& [dir, session] : m_sessions) {
        g_signal_handlers_disconnect_by_func(session, reinterpret_cast<gpointer>(on_download_started),
                                             nullptr);
        g_object_unref(session);
    }
    g_object_unref(m_context);
}

WebKitNetworkSession* WebEngine::session(const std::string& data_directory,
                                         const std::string& cache_directory) {
    std::string key = data_directory + '\n' + cache_directory;
    if (auto it = m_sessions.find(key); it != m_sessions.end()) {
        return it->second;
    }
    WebKitNetworkSession* session = nullptr;
    if (data_directory.empty()) {
        // Still persistent: the engine's own per-program directories.
        session = WEBKIT_NETWORK_SESSION(g_object_ref(webkit_network_session_get_default()));
    } else {
        session = webkit_network_session_new(data_directory.c_str(),
                                             cache_directory.empty() ? nullptr : cache_directory.c_str());
        // WebKitGTK keeps cookies in memory unless told where to store them.
        std::string cookies = data_directory + "/cookies.sqlite";
        webkit_cookie_manager_set_persistent_storage(webkit_network_session_get_cookie_manager(session),
                                                     cookies.c_str(),
                                                     WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    }
    g_signal_connect(session, "download-started", G_CALLBACK(on_download_started), nullptr);
    m_sessions.emplace(key, session);
    if (m_on_session_created) {
        m_on_session_created(session);
    }
    return session;
}

base::Result<void> WebEngine::register_scheme(const std::string& scheme) {
    if (m_schemes.count(scheme) != 0) {
        return {};
    }
    if (!is_registrable_scheme(scheme)) {
        return base::Error{"webview", "failed to register URL scheme '" + scheme + "'"};
    }
    webkit_web_context_register_uri_scheme(m_context, scheme.c_str(), on_scheme_request, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(m_context);
    // Secure, so https pages may use it without mixed-content blocking;
    // CORS-enabled, so cross-origin fetches (the bridge's POSTs, reading the
    // local origin) are governed by the response headers the shell sends.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    m_schemes.insert(scheme);
    return {};
}

} // namespace tavrin::platform::gtk

/*
 * Serves in-memory HTML pages over HTTP on a loopback port that the system picks, for tests that
 * load them in a web view. The constructor starts a SoupServer with one handler for every path,
 * which looks each request path up in the pages map. add_page fills that map, and pages may be
 * added after the server starts because the handler reads the map on each request. url builds the
 * address from the port read back after listening.
 */
#include "tests/gtk/scripts/script_page.hpp"

#include <libsoup/soup.h>

namespace tavrin::tests {

struct LoopbackServer::Impl {
    SoupServer* server = nullptr;
    std::map<std::string, std::string> pages;
    guint port = 0;

    // The path excludes the query, so "/0.html?start=offline" is served the page stored at
    // "/0.html". An unknown path gets a bare 404 with no body.
    static void on_request(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                           gpointer data) {
        auto* self = static_cast<Impl*>(data);
        auto found = self->pages.find(path);
        if (found == self->pages.end()) {
            soup_server_message_set_status(message, 404, nullptr);
            return;
        }
        soup_server_message_set_status(message, 200, nullptr);
        // No caching: each test loads its own version of a path.
        soup_message_headers_append(soup_server_message_get_response_headers(message), "Cache-Control",
                                    "no-store");
        // SOUP_MEMORY_COPY copies the page, so a later add_page that replaces the string cannot
        // change a response already being sent.
        soup_server_message_set_response(message, "text/html; charset=utf-8", SOUP_MEMORY_COPY,
                                         found->second.data(), found->second.size());
    }
};

LoopbackServer::LoopbackServer() : m_impl(std::make_unique<Impl>()) {
    m_impl->server = soup_server_new(nullptr, nullptr);
    // A null path registers the handler for every path. The Impl pointer stays valid for as long
    // as the server exists, since Impl owns the server.
    soup_server_add_handler(m_impl->server, nullptr, Impl::on_request, m_impl.get(), nullptr);
    GError* error = nullptr;
    // Loopback only: tests never send traffic off this machine.
    if (soup_server_listen_local(m_impl->server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
        GSList* uris = soup_server_get_uris(m_impl->server);
        if (uris) {
            // The first URI carries the chosen port. If listening failed or no URI came back, port
            // stays 0.
            m_impl->port = static_cast<guint>(g_uri_get_port(static_cast<GUri*>(uris->data)));
        }
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    } else {
        g_clear_error(&error);
    }
}

LoopbackServer::~LoopbackServer() {
    soup_server_disconnect(m_impl->server);
    g_object_unref(m_impl->server);
}

void LoopbackServer::add_page(const std::string& path, const std::string& html) {
    // Replaces any page already stored at that path.
    m_impl->pages[path] = html;
}

std::string LoopbackServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_impl->port) + path;
}

} // namespace tavrin::tests

#include "tests/gtk/attacks/agent_server.hpp"

#include <libsoup/soup.h>

namespace tavrin::gtk_tests {

std::string agent_page_html() {
    // (0, eval) is an indirect eval, so the posted code runs in the frame's global scope. Thrown
    // errors are reduced to their name. Each reply goes to e.source under the request's id.
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>agent</title></head><body>"
           "<script>\n"
           "addEventListener('message', async (e) => {\n"
           "  if (!e.data || e.data.code === undefined) return;\n"
           "  let result;\n"
           "  try { result = {value: await (0, eval)(e.data.code)}; }\n"
           "  catch (err) { result = {thrown: String(err && err.name)}; }\n"
           "  e.source.postMessage({agent: e.data.id, result: result}, '*');\n"
           "});\n"
           "parent.postMessage({agentReady: String(location.origin)}, '*');\n"
           "</script></body></html>\n";
}

namespace {

void serve(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer) {
    // No handler path is given, so every request lands here. Only "/agent" is answered; anything
    // else gets a bare 404.
    if (g_strcmp0(path, "/agent") != 0) {
        soup_server_message_set_status(message, 404, nullptr);
        return;
    }
    const std::string page = agent_page_html();
    soup_server_message_set_status(message, 200, nullptr);
    // SOUP_MEMORY_COPY is needed because page is a local string that is destroyed when serve
    // returns.
    soup_server_message_set_response(message, "text/html; charset=utf-8", SOUP_MEMORY_COPY, page.data(),
                                     page.size());
}

} // namespace

base::Result<std::unique_ptr<AgentServer>> AgentServer::start(const support::TestCertificate& certificate) {
    GError* error = nullptr;
    GTlsCertificate* tls = g_tls_certificate_new_from_files(certificate.certificate_path.c_str(),
                                                            certificate.key_path.c_str(), &error);
    if (tls == nullptr) {
        std::string what = error != nullptr ? error->message : "unknown error";
        g_clear_error(&error);
        return base::make_error("agent_server", "agent server: cannot load the test certificate: " + what);
    }
    auto* server = static_cast<SoupServer*>(g_object_new(SOUP_TYPE_SERVER, "tls-certificate", tls, nullptr));
    // The server was given the certificate as a property, so the local reference can be released
    // here.
    g_object_unref(tls);
    soup_server_add_handler(server, nullptr, serve, nullptr, nullptr);
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    // Port 0 lets the system choose a free port. The real port is read back further down.
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    g_object_unref(loopback);
    const gboolean listening = soup_server_listen(server, address, SOUP_SERVER_LISTEN_HTTPS, &error);
    g_object_unref(address);
    if (!listening) {
        std::string what = error != nullptr ? error->message : "unknown error";
        g_clear_error(&error);
        g_object_unref(server);
        return base::make_error("agent_server", "agent server: cannot listen on 127.0.0.1: " + what);
    }
    GSList* uris = soup_server_get_uris(server);
    // If the server reports no URI, the port becomes -1 and the origin ends in ":-1".
    const int port = uris != nullptr ? g_uri_get_port(static_cast<GUri*>(uris->data)) : -1;
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));

    // The constructor is private, so new is used here instead of std::make_unique.
    std::unique_ptr<AgentServer> made(new AgentServer());
    made->m_server = server;
    made->m_origin = "https://127.0.0.1:" + std::to_string(port);
    return made;
}

AgentServer::~AgentServer() {
    if (m_server != nullptr) {
        // The server stops listening before its last reference is released.
        soup_server_disconnect(static_cast<SoupServer*>(m_server));
        g_object_unref(m_server);
    }
}

} // namespace tavrin::gtk_tests

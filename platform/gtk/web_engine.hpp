#pragma once

// What the web views of one process share: the WebKitWebContext with the
// URI schemes registered on it (once per scheme, dispatched to the web view
// that asked), and one persistent WebKitNetworkSession per data directory.

#include "base/result.hpp"

#include <functional>
#include <map>
#include <set>
#include <string>

#include <webkit/webkit.h>

namespace tavrin::platform::gtk {

class WebEngine {
public:
    explicit WebEngine(std::function<void(void*)> on_network_session_created);
    ~WebEngine();
    WebEngine(const WebEngine&) = delete;
    WebEngine& operator=(const WebEngine&) = delete;

    WebKitWebContext* context() const { return m_context; }

    // The persistent session for these directories (made on first use):
    // cookies in SQLite under the data directory, downloads cancelled.
    WebKitNetworkSession* session(const std::string& data_directory, const std::string& cache_directory);

    // Registers `scheme` on the context (once), secure and CORS-enabled so
    // pages on https may fetch from it. Fails with an error naming the scheme
    // when the name is not one the engine accepts.
    base::Result<void> register_scheme(const std::string& scheme);

private:
    WebKitWebContext* m_context = nullptr;
    std::function<void(void*)> m_on_session_created;
    std::map<std::string, WebKitNetworkSession*> m_sessions;
    std::set<std::string> m_schemes;
};

} // namespace tavrin::platform::gtk

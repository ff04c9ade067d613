#pragma once

// The GTK 4 / WebKitGTK 6.0 backend. This header is toolkit-free so the entry
// point can pick the backend without seeing GTK.

#include "platform/platform.hpp"

#include <functional>
#include <memory>
#include <string>

namespace tavrin::platform::gtk {

struct GtkPlatformSettings {
    // The GApplication id (the bundle identifier): one running instance per
    // id; a second launch activates the first (the reopen).
    std::string application_id;
    // The name the system reports for the running application.
    std::string application_name;
    // Test seam: called with the WebKitNetworkSession* of each persistent
    // store right after it is created, before any load. The product leaves it
    // empty; display tests use it to trust their loopback certificate.
    std::function<void(void* network_session)> on_network_session_created;
};

// Caller: the entry point, main thread. The platform must outlive every
// object it creates. Fails with Error{"platform", ...} when GTK cannot start
// (no display) or the application id is not a valid GApplication id.
base::Result<std::unique_ptr<Platform>> make_gtk_platform(GtkPlatformSettings settings);

} // namespace tavrin::platform::gtk

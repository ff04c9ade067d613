#pragma once

// The setup hook: builds the `main` window whose web view loads the dashboard.

#include "base/result.hpp"
#include "window/window_host.hpp"

#include <string>
#include <string_view>

namespace tavrin::window {

struct MainWindowInputs {
    std::string dashboard_url;
    // The offline banner script, the last initialisation script.
    std::string offline_banner_script;
};

// On a dashboard address that does not parse this does not return: it ends
// the process with the fatal error "valid app url: ..." (an abort).
base::Result<void> create_main_window(WindowHost& host, const MainWindowInputs& inputs);

// The message of that fatal error for a parse failure.
std::string invalid_app_url_message(const base::Error& parse_error);

} // namespace tavrin::window

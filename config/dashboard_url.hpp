#pragma once

// The address the main window opens: "https://" + the dashboard host (a
// build setting) + "/dashboard", with no port, query or fragment.

#include "base/result.hpp"
#include "base/url.hpp"
#include "config/build_constants.hpp"

#include <string_view>

namespace tavrin::config {

struct DashboardUrl {
    static constexpr std::string_view kText = kDashboardUrl;

    // The address as a parsed URL; fails only if the build setting was not a
    // valid host.
    static base::Result<base::Url> parse();
};

} // namespace tavrin::config

/*
 * Parses the build-time dashboard text on each call and turns a parse failure into a config error
 * quoting that text.
 */
#include "config/dashboard_url.hpp"

#include <string>

namespace tavrin::config {

base::Result<base::Url> DashboardUrl::parse() {
    auto url = base::Url::parse(kText);
    if (!url) {
        return base::make_error("config", "DashboardUrl: \"" + std::string(kText) +
                                              "\" does not parse: " + url.error().message);
    }
    return url;
}

} // namespace tavrin::config

// The entry point: the build's settings, the desktop backend, then run().

#include "app/build_settings.hpp"
#include "app/fatal_error.hpp"
#include "app/product_platform.hpp"
#include "app/shell.hpp"
#include "config/build_constants.hpp"

#include <string>

int main() {
    tavrin::app::BuildSettings settings;
    // Shell::start's setup hook captures this URL and opens the main window on it.
    settings.dashboard_url = std::string(tavrin::config::kDashboardUrl);
    settings.identifier = std::string(tavrin::config::kIdentifier);

    // Without a desktop backend this fails; fatal_exit then reports the error on standard error
    // and ends the process with status 101.
    auto platform = tavrin::app::make_product_platform(settings);
    if (!platform)
        tavrin::app::fatal_exit("error while running the Tavrin One desktop app: " +
                                platform.error().render());
    tavrin::app::run(settings, *platform.value());
    return 0;
}

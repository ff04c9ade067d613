/*
 * Builds the main window from the fixed main-window spec, loading the parsed dashboard address
 * with the offline banner as its only program script.
 */
#include "window/create_main_window.hpp"

#include "base/source_location.hpp"
#include "base/url.hpp"
#include "window/main_window_spec.hpp"
#include "window/window_builder.hpp"

namespace tavrin::window {

std::string invalid_app_url_message(const base::Error& parse_error) {
    return "valid app url: " + parse_error.render();
}

base::Result<void> create_main_window(WindowHost& host, const MainWindowInputs& inputs) {
    auto url = base::Url::parse(inputs.dashboard_url);
    // fatal_error never returns, so url is dereferenced below only when it holds a value. href
    // gives the parsed form that the builder loads.
    if (!url)
        host.fatal_error(invalid_app_url_message(url.error()), base::SourceLocation::current());

    const MainWindowSpec spec;
    WindowBuilder builder(host, spec.label, url->href());
    builder.title(spec.title)
        .inner_size(spec.content_size)
        .min_inner_size(spec.min_content_size)
        .style_mask(spec.style_mask())
        .focusable(spec.focusable)
        .initialization_script(inputs.offline_banner_script);
    auto built = builder.build();
    if (!built)
        return std::move(built).error();
    // The window stays open and registered; the hook keeps no handle.
    return {};
}

} // namespace tavrin::window

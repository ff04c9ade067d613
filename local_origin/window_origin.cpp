#include "local_origin/window_origin.hpp"

namespace tavrin::local_origin {

std::string window_origin(const base::Url& start_url) {
    // An empty host ("file:///...") names no host either: "file://" would
    // match nothing a page could send as its origin.
    if (start_url.scheme() == "data" || !start_url.has_host() || start_url.hostname().empty()) {
        return "null";
    }
    // The parser already dropped a port that is the scheme's default.
    std::string origin = start_url.scheme() + "://" + start_url.hostname();
    if (auto port = start_url.port_number()) {
        origin += ":" + std::to_string(*port);
    }
    return origin;
}

base::Result<std::string> window_origin(std::string_view start_url) {
    auto url = base::Url::parse(start_url);
    if (!url) {
        return base::make_error("local_origin", "window origin: the start address \"" +
                                                    std::string(start_url) +
                                                    "\" does not parse: " + url.error().message);
    }
    return window_origin(*url);
}

} // namespace tavrin::local_origin

#pragma once

// The origin a web view is known by, fixed from the address it starts with
// and sent as "access-control-allow-origin" by the local origin.

#include "base/result.hpp"
#include "base/url.hpp"

#include <string>
#include <string_view>

namespace tavrin::local_origin {

// scheme "://" host [":" port]; "null" for a "data:" address or one without
// a host. Unlike the URL Standard's origin, non-special schemes with a host
// ("shell://localhost") get a tuple origin too.
std::string window_origin(const base::Url& start_url);

// Parses the address first; an address that does not parse is an error.
base::Result<std::string> window_origin(std::string_view start_url);

} // namespace tavrin::local_origin

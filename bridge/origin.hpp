#pragma once

// Where a native command call came from: the shell's own local origin, or any
// other page.

#include "base/url.hpp"

#include <optional>

namespace tavrin::bridge {

struct Origin {
    enum class Kind { Local, Remote };
    Kind kind = Kind::Remote;
    // The calling page's URL; nullopt when it was absent or did not parse.
    std::optional<base::Url> url;
};

// The root address of the local origin; with no development address it is
// also the application's own address.
inline constexpr std::string_view LocalOriginRoot = "shell://localhost";

// Local when the URL has the scheme and host of the local origin, or the same
// scheme, host and port as the application's own address. The shell registers
// no custom scheme of its own, so nothing else is local. A missing or
// unparsable URL is remote.
Origin classify_origin(std::optional<base::Url> url);

} // namespace tavrin::bridge

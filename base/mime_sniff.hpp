#pragma once

// Content sniffing after the WHATWG MIME Sniffing standard's rules for
// identifying an unknown MIME type (with the scriptable sniffing flag set).

#include <cstdint>
#include <span>
#include <string>

namespace tavrin::base {

// Returns the essence of the computed type: "text/html", "image/png",
// "application/pdf", "text/plain" or "application/octet-stream", ...
// Only the first 1445 bytes (the resource header) are examined.
std::string sniff_mime_type(std::span<const std::uint8_t> bytes);

} // namespace tavrin::base

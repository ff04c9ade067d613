// Sniffs arbitrary bytes: no crash, no read outside the input (ASan), an
// answer from the known set, and the same answer from the resource header
// alone.

#include "base/mime_sniff.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

namespace {

// These are the only answers the sniffer may give. Any other string from sniff_mime_type aborts
// the run.
constexpr std::string_view kKnownTypes[] = {
    "text/html",
    "text/xml",
    "application/pdf",
    "application/postscript",
    "text/plain",
    "image/x-icon",
    "image/bmp",
    "image/gif",
    "image/webp",
    "image/png",
    "image/jpeg",
    "audio/basic",
    "audio/aiff",
    "audio/mpeg",
    "application/ogg",
    "audio/midi",
    "video/avi",
    "audio/wave",
    "video/mp4",
    "video/webm",
    "application/vnd.ms-fontobject",
    "font/ttf",
    "font/otf",
    "font/collection",
    "font/woff",
    "font/woff2",
    "application/x-gzip",
    "application/zip",
    "application/x-rar-compressed",
    "application/octet-stream",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const std::string type = tavrin::base::sniff_mime_type(bytes);
    // The lookup is an exact string match. A known type with different case or added parameters
    // counts as unknown.
    if (std::find(std::begin(kKnownTypes), std::end(kKnownTypes), type) == std::end(kKnownTypes)) {
        std::fprintf(stderr, "unknown type \"%s\"\n", type.c_str());
        std::abort();
    }
    // Inputs of 1445 bytes or fewer skip this check, because their first 1445 bytes are the whole
    // input. A 2000-byte input must get the same type from bytes 0 to 1444 as from all 2000.
    if (size > 1445 && tavrin::base::sniff_mime_type(bytes.first(1445)) != type) {
        std::fprintf(stderr, "bytes past the resource header changed the answer\n");
        std::abort();
    }
    return 0;
}

#pragma once

// The local origin "shell://localhost": answers a request address with an
// embedded asset. Pure: no file system, no platform, no shared state, so it
// may run on any thread.

#include "base/result.hpp"
#include "local_origin/asset_table.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrin::local_origin {

inline constexpr std::string_view kScheme = "shell";
inline constexpr std::string_view kLocalOrigin = "shell://localhost";

struct Response {
    int status = 0;
    // Lower-case names, in the order they are sent. The platform adapter adds
    // "content-length" itself.
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::uint8_t> body;

    // The value of the first header with this (lower-case) name, or nullptr.
    const std::string* header(std::string_view name) const;
};

struct ResolvedAsset {
    std::string key; // the key that was found, after fallbacks
    std::string mime_type;
    std::vector<std::uint8_t> bytes; // decompressed
};

// Resolves a raw path (what follows "shell://localhost", without query or
// fragment) to an asset: the name, then name + ".html", name + "/index.html",
// then "/index.html". Keys are plain strings, so "." and ".." segments match
// nothing and fall back like any other unknown name. Fails with
// "asset not found: <name>" when not even "/index.html" is present.
base::Result<ResolvedAsset> resolve_asset(const AssetTable& assets, std::string_view raw_path);

// Answers one request. Only the address is read; method, headers and body
// play no part. window_origin is the requesting web view's origin.
Response answer_request(const AssetTable& assets, std::string_view window_origin, std::string_view url);

} // namespace tavrin::local_origin

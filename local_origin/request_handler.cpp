/*
 * Serves the local origin: answer_request cuts query and fragment and the origin prefix, and
 * resolve_asset turns what remains into a name, tries four candidate keys and decompresses the
 * first that decodes, taking its MIME type from sniffed bytes or the extension. Each response
 * carries the window's origin as access-control-allow-origin; a miss becomes a 500 whose
 * plain-text body is the error message.
 */
#include "local_origin/request_handler.hpp"

#include "base/mime_sniff.hpp"
#include "base/percent.hpp"
#include "local_origin/brotli.hpp"
#include "local_origin/mime_table.hpp"

#include <array>
#include <optional>

namespace tavrin::local_origin {

namespace {

bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Adds the leading "/" that AssetTable::add requires of every key, so "about" and "/about" look up
// the same key.
std::string key_of(std::string name) {
    if (!name.empty() && name.front() == '/') {
        return name;
    }
    return "/" + name;
}

// The name a raw path asks for.
std::string name_of(std::string_view raw_path) {
    // Only one trailing "/" is dropped, before decoding: "docs/" names "docs" and can fall back to
    // "docs/index.html", and a path of "" or "/" becomes "index.html".
    if (ends_with(raw_path, "/")) {
        raw_path.remove_suffix(1);
    }
    std::string decoded = base::utf8_lossy(base::percent_decode(raw_path));
    if (decoded.empty()) {
        return "index.html";
    }
    // Only one leading "/" is removed; key_of puts it back, so "//x" resolves to the key "/x".
    if (decoded.front() == '/') {
        decoded.erase(0, 1);
    }
    return decoded;
}

std::string decide_mime_type(std::string_view name, const std::vector<std::uint8_t>& bytes) {
    // An ".svg" name is typed by extension alone; its bytes are never sniffed.
    if (ends_with(name, ".svg")) {
        return std::string(mime_type_for_name(name));
    }
    std::string sniffed = base::sniff_mime_type(bytes);
    // The sniffer ends in "text/plain" or "application/octet-stream" when no
    // pattern matched (text-like or binary bytes); both mean it recognised
    // nothing, so the extension decides.
    if (sniffed.empty() || sniffed == "text/plain" || sniffed == "application/octet-stream") {
        return std::string(mime_type_for_name(name));
    }
    return sniffed;
}

} // namespace

const std::string* Response::header(std::string_view name) const {
    for (const auto& [header_name, value] : headers) {
        if (header_name == name) {
            return &value;
        }
    }
    return nullptr;
}

base::Result<ResolvedAsset> resolve_asset(const AssetTable& assets, std::string_view raw_path) {
    std::string name = name_of(raw_path);
    // For raw path "/guide" the keys tried are "/guide", "/guide.html", "/guide/index.html", then
    // "/index.html", so an unknown path ends at the index page when one exists.
    const std::array<std::string, 4> candidates{key_of(name), key_of(name + ".html"),
                                                key_of(name + "/index.html"), "/index.html"};
    for (const auto& key : candidates) {
        const EmbeddedAsset* asset = assets.find(key);
        if (!asset) {
            continue;
        }
        // Decompressed on every request: nothing is cached, and an asset that
        // does not decompress counts as missing.
        std::optional<std::vector<std::uint8_t>> bytes = brotli_decompress(asset->compressed);
        if (!bytes) {
            continue;
        }
        // The test is on the key found, not the name asked for, so a fallback to "/index.html" is
        // treated as text whatever the name was.
        if (ends_with(key, ".html")) {
            // Pages are text. A configured content security policy would be
            // applied here; none is, so only invalid UTF-8 is replaced.
            std::string text = base::utf8_lossy(*bytes);
            bytes->assign(text.begin(), text.end());
        }
        // The type is decided from the requested name, not the key that was found.
        std::string mime_type = decide_mime_type(name, *bytes);
        return ResolvedAsset{key, std::move(mime_type), std::move(*bytes)};
    }
    return base::make_error("local_origin", "asset not found: " + name);
}

Response answer_request(const AssetTable& assets, std::string_view window_origin, std::string_view url) {
    // An address without the local-origin prefix leaves raw_path empty, which resolves like the
    // root and so asks for index.html.
    std::string_view address = url.substr(0, url.find_first_of("?#"));
    std::string_view raw_path;
    if (address.starts_with(kLocalOrigin)) {
        raw_path = address.substr(kLocalOrigin.size());
    }

    Response response;
    // Added before resolution, so the header is present on both the 200 and the 500 response.
    response.headers.emplace_back("access-control-allow-origin", std::string(window_origin));

    auto resolved = resolve_asset(assets, raw_path);
    if (!resolved) {
        const std::string& text = resolved.error().message;
        response.status = 500;
        response.headers.emplace_back("content-type", "text/plain");
        response.body.assign(text.begin(), text.end());
        return response;
    }
    response.status = 200;
    response.headers.emplace_back("content-type", std::move(resolved->mime_type));
    response.body = std::move(resolved->bytes);
    return response;
}

} // namespace tavrin::local_origin

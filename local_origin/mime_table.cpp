/*
 * Maps a file name's extension to a MIME type by a linear search through a fixed table of sixteen
 * pairs, falling back to "text/html".
 */
#include "local_origin/mime_table.hpp"

#include <array>
#include <utility>

namespace tavrin::local_origin {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kTypes{{
    {"css", "text/css"},
    {"less", "text/css"},
    {"sass", "text/css"},
    {"styl", "text/css"},
    {"csv", "text/csv"},
    {"html", "text/html"},
    {"ico", "image/vnd.microsoft.icon"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"json", "application/json"},
    {"jsonld", "application/ld+json"},
    {"mp4", "video/mp4"},
    {"bin", "application/octet-stream"},
    {"rtf", "application/rtf"},
    {"svg", "image/svg+xml"},
    {"txt", "text/plain"},
}};

} // namespace

std::string_view mime_type_for_name(std::string_view name) {
    auto dot = name.rfind('.');
    // For "app.min.js" the extension is "js"; a name ending in "." gives an empty extension, which
    // matches no entry and so yields "text/html".
    std::string_view extension = dot == std::string_view::npos ? name : name.substr(dot + 1);
    for (const auto& [ext, type] : kTypes) {
        if (ext == extension) {
            return type;
        }
    }
    return "text/html";
}

} // namespace tavrin::local_origin

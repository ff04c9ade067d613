#pragma once

// Writes the generated C++ source that embeds the icon and the front-end.

#include <cstdint>
#include <string>
#include <vector>

namespace tavrin::config::generator {

struct EmbeddedFileData {
    std::string key;                  // "/" + path inside the front-end
    std::vector<std::uint8_t> brotli; // compressed bytes
    std::size_t original_size = 0;
};

// The source defines what config/embedded.hpp declares: the icon pixels and
// the files in key order.
std::string emit_source(const std::vector<std::uint8_t>& icon_rgba,
                        const std::vector<EmbeddedFileData>& files);

// A C++ string literal holding exactly these bytes.
std::string cpp_string_literal(const std::string& bytes);

} // namespace tavrin::config::generator

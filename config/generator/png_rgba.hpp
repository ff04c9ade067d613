#pragma once

// PNG decoding for the build-time generator.

#include "base/result.hpp"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace tavrin::config::generator {

struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels; // 8-bit RGBA, rows top to bottom, no padding
};

// Any PNG (palette, grey, 16-bit, with or without alpha) as 8-bit RGBA; a
// missing alpha channel becomes opaque.
base::Result<RgbaImage> decode_png_rgba(const std::filesystem::path& file);

} // namespace tavrin::config::generator

#pragma once

// PNG decoding for images pages hand to the shell.

#include "base/result.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace tavrin::bridge::groups {

struct DecodedImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba; // 8-bit straight RGBA, rows top to bottom
};

// The largest image accepted, in pixels per side and in bytes of RGBA.
inline constexpr std::uint32_t MaxImageSide = 16384;
inline constexpr std::uint64_t MaxImageBytes = 256ull << 20;

// Any PNG (palette, grey, 16-bit, with or without alpha) as 8-bit RGBA.
// Errors: not a PNG, damaged data, or an image over the limits above.
base::Result<DecodedImage> decode_png(std::span<const std::uint8_t> bytes);

} // namespace tavrin::bridge::groups

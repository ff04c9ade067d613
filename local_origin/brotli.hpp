#pragma once

// Brotli (RFC 7932) decompression of embedded assets.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tavrin::local_origin {

// The decompressed bytes, or nullopt when the data is not exactly one whole
// Brotli stream (corrupt, cut short, or followed by stray bytes).
std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> compressed);

} // namespace tavrin::local_origin

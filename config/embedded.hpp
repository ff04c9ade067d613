#pragma once

// What the build embeds from resources/: the default window icon as raw
// pixels and the front-end directory as Brotli-compressed files. The data is
// generated source (config/generator), so nothing is read at run time.

#include "base/result.hpp"
#include "local_origin/asset_table.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tavrin::config {

inline constexpr std::uint32_t kDefaultWindowIconSize = 32; // pixels, both ways
inline constexpr std::size_t kDefaultWindowIconBytes =
    std::size_t{kDefaultWindowIconSize} * kDefaultWindowIconSize * 4;

struct EmbeddedFile {
    std::string_view key;               // "/" + path inside the front-end directory
    std::span<const std::uint8_t> data; // Brotli stream
};

// Generated: icons/32x32.png as 8-bit RGBA, rows top to bottom.
extern const std::array<std::uint8_t, kDefaultWindowIconBytes> kDefaultWindowIconRgba;
// Generated: every file of the front-end directory, in key order.
extern const std::span<const EmbeddedFile> kEmbeddedFiles;

// The asset table of the embedded files; it refers to the constant data and
// copies none of it. Fails only if the generated keys are malformed.
base::Result<local_origin::AssetTable> embedded_assets();

} // namespace tavrin::config

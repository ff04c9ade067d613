#pragma once

// Brotli compression for the build-time generator.

#include "base/result.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace tavrin::config::generator {

// Best compression (quality 11, window 2^22): it runs once per build and
// every byte saved stays out of the executable.
base::Result<std::vector<std::uint8_t>> brotli_compress(std::span<const std::uint8_t> data);

} // namespace tavrin::config::generator

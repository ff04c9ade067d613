#pragma once

// The operating system's random source.

#include "base/result.hpp"

#include <cstdint>
#include <span>

namespace tavrin::base {

// Fills the bytes from getentropy(), in chunks of at most 256 bytes.
Result<void> fill_random(std::span<std::uint8_t> bytes);

} // namespace tavrin::base

#pragma once

// The operating system's random source.

#include "base/result.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace tavrin::base {

// A getentropy()-shaped source: fills `length` (at most 256) bytes, returns 0,
// or returns -1 with errno set.
using EntropySource = int (*)(void* buffer, std::size_t length);

// Fills the bytes from getentropy(), in chunks of at most 256 bytes.
Result<void> fill_random(std::span<std::uint8_t> bytes);

// The same from another source: lets a test build put a failing or counting
// source where the operating system's would be.
Result<void> fill_random_from(EntropySource source, std::span<std::uint8_t> bytes);

} // namespace tavrin::base

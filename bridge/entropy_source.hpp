#pragma once

// An injectable random source, so tests can hand the bridge a failing or
// predictable one.

#include "base/result.hpp"

#include <cstdint>
#include <functional>
#include <span>

namespace tavrin::bridge {

using EntropySource = std::function<base::Result<void>(std::span<std::uint8_t>)>;

// base::fill_random, the operating system's random source.
EntropySource system_entropy();

} // namespace tavrin::bridge

#pragma once

// Z85, the ZeroMQ base-85 text encoding: every 4 bytes become 5 characters.

#include "base/result.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::base {

// Fails unless bytes.size() is a multiple of 4.
Result<std::string> z85_encode(std::span<const std::uint8_t> bytes);

// Fails unless text.size() is a multiple of 5, every character is in the Z85
// alphabet and every group fits in 32 bits.
Result<std::vector<std::uint8_t>> z85_decode(std::string_view text);

} // namespace tavrin::base

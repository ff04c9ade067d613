#pragma once

// Percent-decoding to bytes, and bytes to UTF-8 text.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::base {

// "%XY" with two hex digits becomes the byte 0xXY; every other byte, a lone
// "%" included, is kept as it is. Never fails.
std::vector<std::uint8_t> percent_decode(std::string_view text);

// The bytes as UTF-8 text, each maximal invalid sequence replaced by U+FFFD
// (as the WHATWG Encoding standard's UTF-8 decoder does).
std::string utf8_lossy(std::span<const std::uint8_t> bytes);
inline std::string utf8_lossy(std::string_view bytes) {
    return utf8_lossy(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

} // namespace tavrin::base

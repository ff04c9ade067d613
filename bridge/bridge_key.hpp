#pragma once

// The per-launch bridge key: 16 random bytes as 20 characters of Z85. Written
// into the page-side bridge script and compared on every call.

#include "base/result.hpp"
#include "bridge/entropy_source.hpp"

#include <string>

namespace tavrin::bridge {

inline constexpr std::size_t BridgeKeyBytes = 16;
inline constexpr std::size_t BridgeKeyLength = 20;

base::Result<std::string> make_bridge_key(const EntropySource& entropy = system_entropy());

} // namespace tavrin::bridge

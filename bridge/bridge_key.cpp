/*
 * Fills 16 bytes from the entropy source and Z85-encodes them into the key; a failure in either
 * step comes back as a bridge error whose message starts with "bridge key: ".
 */
#include "bridge/bridge_key.hpp"

#include "base/z85.hpp"

#include <array>

namespace tavrin::bridge {

base::Result<std::string> make_bridge_key(const EntropySource& entropy) {
    std::array<std::uint8_t, BridgeKeyBytes> bytes{};
    if (auto filled = entropy(bytes); !filled.ok())
        return base::Error{"bridge", "bridge key: " + filled.error().message};
    auto key = base::z85_encode(bytes);
    if (!key.ok())
        return base::Error{"bridge", "bridge key: " + key.error().message};
    return std::move(key).value();
}

} // namespace tavrin::bridge

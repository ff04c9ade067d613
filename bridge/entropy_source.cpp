#include "bridge/entropy_source.hpp"

#include "base/entropy.hpp"

namespace tavrin::bridge {

// Adapts base::fill_random to the EntropySource signature; its result passes straight through.
EntropySource system_entropy() {
    return [](std::span<std::uint8_t> bytes) { return base::fill_random(bytes); };
}

} // namespace tavrin::bridge

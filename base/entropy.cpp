/*
 * Fills a byte span from a getentropy()-shaped source, 256 bytes at a time, returning an error
 * with strerror of errno at the first failing chunk.
 */
#include "base/entropy.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

namespace tavrin::base {

namespace {

// getentropy() refuses requests above 256 bytes with EIO.
constexpr std::size_t kMaxChunk = 256;

} // namespace

Result<void> fill_random_from(EntropySource source, std::span<std::uint8_t> bytes) {
    for (std::size_t offset = 0; offset < bytes.size(); offset += kMaxChunk) {
        // For 600 bytes the chunks are 256, 256 and 88; an empty span calls no source and
        // succeeds.
        const std::size_t length = std::min(kMaxChunk, bytes.size() - offset);
        errno = 0;
        if (source(bytes.data() + offset, length) != 0) {
            const int error = errno;
            return make_error("entropy", std::string("entropy: getentropy failed: ") + std::strerror(error));
        }
    }
    return {};
}

Result<void> fill_random(std::span<std::uint8_t> bytes) {
    return fill_random_from(::getentropy, bytes);
}

} // namespace tavrin::base

/*
 * Brotli helpers for tests. compress encodes text at the library's default quality and window into
 * a buffer sized by the encoder's worst-case bound, then shrinks it to the size the encoder wrote
 * back, and it throws if encoding fails. bytes_of and text_of convert between text and bytes, and
 * text_of returns a view borrowing the vector.
 */
#pragma once

// Test helper: Brotli-compresses text, so tests can build asset tables of
// their own.

#include <brotli/encode.h>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace tavrin::local_origin::testing {

inline std::vector<std::uint8_t> compress(std::string_view text) {
    std::size_t size = BrotliEncoderMaxCompressedSize(text.size());
    std::vector<std::uint8_t> out(size);
    if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                               text.size(), reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                               out.data())) {
        throw std::runtime_error("compress: the encoder failed");
    }
    out.resize(size);
    return out;
}

inline std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

inline std::string_view text_of(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace tavrin::local_origin::testing

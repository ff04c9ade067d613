/*
 * Compresses a buffer in one call with Brotli's one-shot encoder, sizing the output from the
 * encoder's worst-case bound and trimming it to the real length.
 */
#include "config/generator/brotli_compress.hpp"

#include <brotli/encode.h>

namespace tavrin::config::generator {

base::Result<std::vector<std::uint8_t>> brotli_compress(std::span<const std::uint8_t> data) {
    std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
    // A zero bound means the encoder cannot bound an input this large.
    if (size == 0) {
        return base::make_error("brotli", "brotli_compress: input of " + std::to_string(data.size()) +
                                              " bytes is too large");
    }
    std::vector<std::uint8_t> out(size);
    // size goes in as the buffer's capacity and comes back as the number of bytes written.
    if (!BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, data.size(), data.data(), &size, out.data())) {
        return base::make_error("brotli", "brotli_compress: the encoder failed");
    }
    out.resize(size);
    return out;
}

} // namespace tavrin::config::generator

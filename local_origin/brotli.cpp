/*
 * Decompresses one whole Brotli stream in memory: a decoder owned by a unique_ptr gets all input
 * in one go, and the output buffer doubles each time the decoder asks for more room, until it
 * reports success or failure. The deleter frees the decoder on every return path, the nullopt ones
 * included.
 */
#include "local_origin/brotli.hpp"

#include <algorithm>
#include <brotli/decode.h>
#include <memory>

namespace tavrin::local_origin {

namespace {

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

} // namespace

std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> compressed) {
    std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) {
        return std::nullopt;
    }

    // Embedded pages grow a few times over when decompressed; start there and
    // double as needed.
    std::vector<std::uint8_t> out(std::max<std::size_t>(compressed.size() * 4, 256));
    std::size_t available_in = compressed.size();
    const std::uint8_t* next_in = compressed.data();
    std::size_t produced = 0;

    for (;;) {
        // The free room and its start are recomputed from out.data() on each pass because the
        // resize below may move the buffer.
        std::size_t available_out = out.size() - produced;
        std::uint8_t* next_out = out.data() + produced;
        BrotliDecoderResult result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                                   &available_out, &next_out, nullptr);
        // The decoder lowers available_out by what it wrote, so the buffer size minus what is left
        // is the total produced so far.
        produced = out.size() - available_out;
        switch (result) {
        case BROTLI_DECODER_RESULT_SUCCESS:
            if (available_in != 0) {
                return std::nullopt; // bytes after the end of the stream
            }
            out.resize(produced);
            return out;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
            // For a 100-byte stream the buffer starts at 400 bytes, then grows to 800, 1600 and so
            // on; a 10-byte stream starts at 256.
            out.resize(out.size() * 2);
            break;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT: // all input was given: cut short
        case BROTLI_DECODER_RESULT_ERROR:
        default:
            return std::nullopt;
        }
    }
}

} // namespace tavrin::local_origin

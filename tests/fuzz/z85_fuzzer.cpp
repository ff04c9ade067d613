// Decodes arbitrary text as Z85: what decodes must encode back to the same
// text. Input whose length is a multiple of 4 also goes the other way.

#include "base/z85.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrin::base;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto decoded = z85_decode(text); decoded.ok()) {
        const auto encoded = z85_encode(*decoded);
        if (!encoded.ok() || *encoded != text) {
            std::fprintf(stderr, "decoded text does not encode back to itself\n");
            std::abort();
        }
    }

    const std::span<const std::uint8_t> bytes(data, size);
    const auto encoded = z85_encode(bytes);
    if (encoded.ok() != (size % 4 == 0)) {
        std::fprintf(stderr, "encode accepted the wrong length %zu\n", size);
        std::abort();
    }
    if (encoded.ok()) {
        const auto decoded = z85_decode(*encoded);
        if (!decoded.ok() || decoded->size() != size ||
            !std::equal(bytes.begin(), bytes.end(), decoded->begin())) {
            std::fprintf(stderr, "encoded bytes do not decode back\n");
            std::abort();
        }
    }
    return 0;
}

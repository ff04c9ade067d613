// Percent-decodes arbitrary text and turns the bytes into text: the result
// must always be valid UTF-8, and valid UTF-8 must come through unchanged.

#include "base/percent.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

namespace {

// An independent strict check (RFC 3629): no overlongs, no surrogates,
// nothing above U+10FFFF, no truncated sequences.
bool is_valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t length = 0;
        std::uint32_t cp = 0;
        if (b < 0x80) {
            ++i;
            continue;
        }
        if ((b & 0xE0) == 0xC0) {
            length = 2;
            cp = b & 0x1Fu;
        } else if ((b & 0xF0) == 0xE0) {
            length = 3;
            cp = b & 0x0Fu;
        } else if ((b & 0xF8) == 0xF0) {
            length = 4;
            cp = b & 0x07u;
        } else {
            return false;
        }
        if (s.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (c & 0x3Fu);
        }
        const std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrin::base;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const auto decoded = percent_decode(input);
    if (decoded.size() > size)
        fail("percent-decoding grew the input");
    if (!is_valid_utf8(utf8_lossy(decoded)))
        fail("utf8_lossy of decoded bytes is not valid UTF-8");

    const std::string direct = utf8_lossy(std::span(data, size));
    if (!is_valid_utf8(direct))
        fail("utf8_lossy of raw bytes is not valid UTF-8");
    if (is_valid_utf8(input) && direct != input)
        fail("utf8_lossy changed valid UTF-8");
    // Replacing is idempotent: valid output stays as it is.
    if (utf8_lossy(direct) != direct)
        fail("utf8_lossy is not idempotent");
    return 0;
}

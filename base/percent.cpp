/*
 * Turns percent-encoded text into raw bytes, and turns raw bytes into valid UTF-8 text.
 * percent_decode works one byte at a time without interpreting the result. utf8_lossy runs a small
 * state machine (code point so far, bytes needed and seen, bounds for the next continuation byte)
 * and re-encodes each completed code point with append_utf8.
 */
#include "base/percent.hpp"

namespace tavrin::base {

namespace {

// Returns -1 for a non-hex character; percent_decode needs both digits to be non-negative.
int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Only utf8_lossy calls this, and its bounds limit cp to scalar values no larger than U+10FFFF,
// which fit the four-byte branch.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

} // namespace

// Example: "a%2Fb" gives 'a', 0x2F, 'b'. "%zz" and a final "%4" are kept as their literal bytes.
// The output is never longer than the input, which is why reserve is enough.
std::vector<std::uint8_t> percent_decode(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // i + 2 < size makes sure both hex digits exist before they are read.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex_value(text[i + 1]);
            const int low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
                // Together with the loop's ++i, this steps over all three characters of the
                // escape.
                i += 2;
                continue;
            }
        }
        bytes.push_back(static_cast<std::uint8_t>(text[i]));
    }
    return bytes;
}

// The WHATWG UTF-8 decoder with replacement error mode. The narrowed bounds
// after E0, ED, F0 and F4 reject overlong forms, surrogates and code points
// above U+10FFFF at the second byte, so each maximal subpart of an invalid
// sequence yields exactly one U+FFFD and the offending byte is decoded anew.
std::string utf8_lossy(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::uint32_t code_point = 0;
    int bytes_needed = 0;
    int bytes_seen = 0;
    // The allowed range for the next continuation byte. A lead byte narrows it, and it is reset
    // after that one byte.
    std::uint8_t lower = 0x80;
    std::uint8_t upper = 0xBF;

    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t b = bytes[i];
        if (bytes_needed == 0) {
            ++i;
            if (b <= 0x7F) {
                out += static_cast<char>(b);
            } else if (b >= 0xC2 && b <= 0xDF) {
                bytes_needed = 1;
                code_point = b & 0x1Fu;
            } else if (b >= 0xE0 && b <= 0xEF) {
                if (b == 0xE0)
                    lower = 0xA0;
                if (b == 0xED)
                    upper = 0x9F;
                bytes_needed = 2;
                code_point = b & 0x0Fu;
            } else if (b >= 0xF0 && b <= 0xF4) {
                if (b == 0xF0)
                    lower = 0x90;
                if (b == 0xF4)
                    upper = 0x8F;
                bytes_needed = 3;
                code_point = b & 0x07u;
            } else {
                out += kReplacement;
            }
            continue;
        }
        // Example: in E0 80, 0x80 is below 0xA0, so one U+FFFD is written and 0x80 is read again
        // as a lead byte, where it gives a second U+FFFD.
        if (b < lower || b > upper) {
            // Not consumed: the byte may start the next sequence.
            code_point = 0;
            bytes_needed = 0;
            bytes_seen = 0;
            lower = 0x80;
            upper = 0xBF;
            out += kReplacement;
            continue;
        }
        ++i;
        // The narrowed bounds apply only to the second byte of a sequence; later continuation
        // bytes take the full 0x80..0xBF range.
        lower = 0x80;
        upper = 0xBF;
        code_point = (code_point << 6) | (b & 0x3Fu);
        if (++bytes_seen == bytes_needed) {
            append_utf8(out, code_point);
            code_point = 0;
            bytes_needed = 0;
            bytes_seen = 0;
        }
    }
    if (bytes_needed != 0)
        out += kReplacement; // truncated at the end
    return out;
}

} // namespace tavrin::base

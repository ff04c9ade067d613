/*
 * Turns arbitrary bytes into a double-quoted JavaScript string literal, or into an error naming
 * the first byte offset that is not well-formed UTF-8. js_string_literal walks the text one UTF-8
 * sequence at a time using utf8_sequence_length, copies multi-byte sequences unchanged except
 * U+2028 and U+2029, and escapes single bytes that would end or break the literal.
 */
#include "webview/scripts/js_string.hpp"

#include <cstdint>
#include <cstdio>

namespace tavrin::webview {

namespace {

// Length of the well-formed UTF-8 sequence starting at `at`, or 0. Overlong
// forms, surrogates and values past U+10FFFF are not well-formed.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    std::size_t length = 0;
    // Bounds for the second byte; the leads E0, ED, F0 and F4 narrow them to reject overlong
    // forms, surrogates and values past U+10FFFF, e.g. ED A0 80 fails because A0 exceeds 9F.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            low = 0xA0;
        } else if (lead == 0xED) {
            high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;
        }
    } else {
        // Continuation bytes 80 to BF, the overlong leads C0 and C1, and F5 and up start no
        // sequence.
        return 0;
    }
    // A sequence cut short by the end of the text is refused.
    if (text.size() - at < length) {
        return 0;
    }
    if (byte(at + 1) < low || byte(at + 1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

void append_unicode_escape(std::string& out, unsigned code) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", code);
    out += buffer;
}

} // namespace

base::Result<std::string> js_string_literal(std::string_view text) {
    std::string out;
    // Room for the text plus the two quotes; escapes may still grow it.
    out.reserve(text.size() + 2);
    out += '"';
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = utf8_sequence_length(text, at);
        if (length == 0) {
            return base::make_error("scripts", "Page scripts: text at byte " + std::to_string(at) +
                                                   " is not valid UTF-8");
        }
        if (length == 3 && text.compare(at, 2, "\xE2\x80") == 0 &&
            (text[at + 2] == '\xA8' || text[at + 2] == '\xA9')) {
            // U+2028 and U+2029 end a line in older engines' string literals.
            append_unicode_escape(out, text[at + 2] == '\xA8' ? 0x2028 : 0x2029);
        } else if (length > 1) {
            out.append(text, at, length);
        } else {
            const char c = text[at];
            switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '<':
                append_unicode_escape(out, 0x3c);
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    append_unicode_escape(out, static_cast<unsigned char>(c));
                } else {
                    out += c;
                }
            }
        }
        at += length;
    }
    out += '"';
    return out;
}

} // namespace tavrin::webview

#include "window/label.hpp"

#include <cstdint>
#include <cwctype>
#include <locale.h>
#include <optional>

namespace tavrin::window {

namespace {

// Decodes one UTF-8 sequence at `text`, advancing it; nullopt on malformed
// input (overlong forms, surrogates, values past U+10FFFF, truncation).
std::optional<char32_t> decode_utf8(std::string_view& text) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        text.remove_prefix(1);
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() < length)
        return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return std::nullopt;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    text.remove_prefix(length);
    return value;
}

// Unicode letters and digits, as the C library's UTF-8 character tables
// classify them. The locale object is made once and never freed.
bool is_letter_or_digit(char32_t c) {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    if (c < 0x80)
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!utf8)
        return false;
    return iswalnum_l(static_cast<wint_t>(c), utf8) != 0;
}

} // namespace

bool is_valid_label(std::string_view label) {
    while (!label.empty()) {
        auto c = decode_utf8(label);
        if (!c)
            return false;
        if (*c == '-' || *c == '/' || *c == ':' || *c == '_')
            continue;
        if (!is_letter_or_digit(*c))
            return false;
    }
    return true;
}

} // namespace tavrin::window

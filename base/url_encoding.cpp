// Percent-encoding, percent-decoding and UTF-8 clean-up for the URL parser.

#include "base/url_internal.hpp"

#include <array>

namespace tavrin::base::url_detail {

// Every URL failure has kind "url" and a message starting with "URL: ".
Error url_error(std::string what) {
    return make_error("url", "URL: " + std::move(what));
}

bool is_ascii_alpha(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_ascii_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool is_ascii_hex_digit(unsigned char c) {
    return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_ascii_alphanumeric(unsigned char c) {
    return is_ascii_alpha(c) || is_ascii_digit(c);
}
char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_special_scheme(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "file" || scheme == "ws" || scheme == "wss" ||
           scheme == "ftp";
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") {
        return 80;
    }
    if (scheme == "https" || scheme == "wss") {
        return 443;
    }
    if (scheme == "ftp") {
        return 21;
    }
    return std::nullopt;
}

// From Query on, the sets nest. Query is C0 controls plus space, '"', '#', '<' and '>'.
// SpecialQuery adds "'". Path adds '?', '^', '`', '{' and '}'. Userinfo adds "/:;=@[\]|". Any
// other set value falls through to the last line and adds "$%&+,". Fragment leaves the chain at
// the first switch and adds only space, '"', '<', '>' and '`'.
bool in_encode_set(unsigned char c, EncodeSet set) {
    // C0 controls and everything above "~" are in every set.
    if (c < 0x20 || c > 0x7E) {
        return true;
    }
    switch (set) {
    case EncodeSet::C0Control:
        return false;
    case EncodeSet::Fragment:
        return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    default:
        break;
    }
    if (c == ' ' || c == '"' || c == '#' || c == '<' || c == '>') {
        return true;
    }
    switch (set) {
    case EncodeSet::Query:
        return false;
    case EncodeSet::SpecialQuery:
        return c == '\'';
    default:
        break;
    }
    if (c == '?' || c == '^' || c == '`' || c == '{' || c == '}') {
        return true;
    }
    if (set == EncodeSet::Path) {
        return false;
    }
    if (c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || c == '[' || c == '\\' || c == ']' ||
        c == '|') {
        return true;
    }
    if (set == EncodeSet::Userinfo) {
        return false;
    }
    return c == '$' || c == '%' || c == '&' || c == '+' || c == ',';
}

void append_percent_encoded(std::string& out, unsigned char c, EncodeSet set) {
    static constexpr std::array<char, 16> hex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                 '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    if (!in_encode_set(c, set)) {
        out.push_back(static_cast<char>(c));
        return;
    }
    // Two uppercase hex digits, high nibble first: 0xE9 gives 14 and 9, so "%E9".
    out.push_back('%');
    out.push_back(hex[c >> 4]);
    out.push_back(hex[c & 0x0F]);
}

// The input is handled byte by byte, so a multi-byte character is encoded one byte at a time: "é"
// (C3 A9) becomes "%C3%A9".
std::string percent_encode(std::string_view bytes, EncodeSet set) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        append_percent_encoded(out, static_cast<unsigned char>(c), set);
    }
    return out;
}

namespace {

// The callers check is_ascii_hex_digit first, so reaching the last line means an uppercase A-F.
int hex_value(unsigned char c) {
    if (is_ascii_digit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return c - 'A' + 10;
}

} // namespace

std::string percent_decode(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        const auto c = static_cast<unsigned char>(input[i]);
        // A '%' is decoded only when two hex digits follow it inside the input. "%41" gives "A",
        // while "%4", "%zz" and a trailing "%" are copied literally.
        if (c == '%' && i + 2 < input.size() &&
            is_ascii_hex_digit(static_cast<unsigned char>(input[i + 1])) &&
            is_ascii_hex_digit(static_cast<unsigned char>(input[i + 2]))) {
            out.push_back(static_cast<char>(hex_value(static_cast<unsigned char>(input[i + 1])) * 16 +
                                            hex_value(static_cast<unsigned char>(input[i + 2]))));
            i += 2;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// Each ill-formed part is replaced by one U+FFFD. The bounds below reject overlong forms (E0 needs
// A0-BF next, F0 needs 90-BF), surrogates (ED needs 80-9F) and code points above U+10FFFF (F4
// needs 80-8F). C0, C1, F5-FF and stray continuation bytes each become one replacement.
std::string utf8_sanitize(std::string_view input) {
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(input.size());
    std::size_t i = 0;
    while (i < input.size()) {
        const auto lead = static_cast<unsigned char>(input[i]);
        std::size_t needed = 0;
        unsigned char lower = 0x80;
        unsigned char upper = 0xBF;
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2;
            lower = lead == 0xE0 ? 0xA0 : 0x80;
            upper = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3;
            lower = lead == 0xF0 ? 0x90 : 0x80;
            upper = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            out += replacement;
            ++i;
            continue;
        }
        // Only the first continuation byte has narrowed bounds; a byte out of
        // bounds ends the sequence and is read again as a fresh lead byte.
        std::size_t seen = 0;
        // Example: "\xE2\x82A" needs two continuation bytes but accepts only 0x82, so seen is 1.
        // That gives one U+FFFD, i advances by 2, and 'A' is then read as a lead byte. A sequence
        // cut off at the end of the input is handled the same way.
        while (seen < needed && i + 1 + seen < input.size()) {
            const auto next = static_cast<unsigned char>(input[i + 1 + seen]);
            if (next < lower || next > upper) {
                break;
            }
            lower = 0x80;
            upper = 0xBF;
            ++seen;
        }
        if (seen == needed) {
            // Only a complete sequence is copied, byte for byte.
            out.append(input.substr(i, needed + 1));
        } else {
            out += replacement;
        }
        i += 1 + seen;
    }
    return out;
}

} // namespace tavrin::base::url_detail

// The host parser: IPv6 and IPv4 addresses, opaque hosts and domains.

#include "base/url_internal.hpp"

#include <array>
#include <vector>

namespace tavrin::base::url_detail {
namespace {

using Ipv6Address = std::array<std::uint16_t, 8>;

// An opaque host fails on any of these bytes; a domain is checked against them after IDNA mapping,
// along with the extras in the next function.
bool is_forbidden_host_code_point(unsigned char c) {
    switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
        return true;
    default:
        return false;
    }
}

// This adds the remaining C0 controls, '%' and DEL, which matter only for domains.
bool is_forbidden_domain_code_point(unsigned char c) {
    return is_forbidden_host_code_point(c) || c < 0x20 || c == '%' || c == 0x7F;
}

// Empty parts are kept: "a..b." gives {"a", "", "b", ""} and "" gives {""}. The result is never
// empty, so callers may call back() on it.
std::vector<std::string_view> split_on_dots(std::string_view input) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = input.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(input.substr(start));
            return parts;
        }
        parts.push_back(input.substr(start, dot - start));
        start = dot + 1;
    }
}

// Values beyond this are failures wherever an IPv4 number is used, so the
// parse saturates here instead of overflowing on long digit runs.
constexpr std::uint64_t ipv4_number_cap = std::uint64_t{1} << 40;

// Reads "0x"-prefixed hex, "0"-prefixed octal or decimal; nullopt when the
// text is not a number in its radix.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
    if (input.empty()) {
        return std::nullopt;
    }
    unsigned radix = 10;
    // "0x" alone becomes empty and reads as 0. A lone "0" stays decimal because of the size check.
    // "08" is octal and fails on the digit 8.
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (char ch : input) {
        const auto c = static_cast<unsigned char>(ch);
        unsigned digit = 0;
        if (is_ascii_digit(c)) {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        if (digit >= radix) {
            return std::nullopt;
        }
        value = value * radix + digit;
        // Once clamped, the value stays above every limit that parse_ipv4 applies (at most 2^32),
        // so the range checks fail. Each further digit starts again from cap + 1, which at radix
        // 16 still fits in 64 bits before it is clamped again.
        if (value > ipv4_number_cap) {
            value = ipv4_number_cap + 1;
        }
    }
    return value;
}

// One trailing dot is ignored: "1.2.3.4." still ends in a number. "example.com" does not, because
// "com" is neither decimal nor valid hex. "foo.0x" does, since "0x" reads as 0, so parse_ipv4 then
// rejects the whole host.
bool ends_in_a_number(std::string_view input) {
    std::vector<std::string_view> parts = split_on_dots(input);
    if (parts.back().empty()) {
        if (parts.size() == 1) {
            return false;
        }
        parts.pop_back();
    }
    const std::string_view last = parts.back();
    // A purely decimal last part counts even when it is too large, so "a.99999999999" is sent to
    // parse_ipv4 and fails there.
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) {
        return true;
    }
    return parse_ipv4_number(last).has_value();
}

Result<std::uint32_t> parse_ipv4(std::string_view input) {
    std::vector<std::string_view> parts = split_on_dots(input);
    // Only one trailing empty part is dropped; any other empty part fails in parse_ipv4_number.
    if (parts.back().empty() && parts.size() > 1) {
        parts.pop_back();
    }
    if (parts.size() > 4) {
        return url_error("IPv4 address has more than four parts");
    }
    std::vector<std::uint64_t> numbers;
    for (std::string_view part : parts) {
        const auto number = parse_ipv4_number(part);
        if (!number) {
            return url_error("IPv4 address part is not a number");
        }
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) {
            return url_error("IPv4 address part is out of range");
        }
    }
    const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit) {
        return url_error("IPv4 address is out of range");
    }
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        address += numbers[i] << (8 * (3 - i));
    }
    return static_cast<std::uint32_t>(address);
}

// Bytes are printed from the most significant one down, in decimal and separated by dots.
std::string serialize_ipv4(std::uint32_t address) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift != 0) {
            out.push_back('.');
        }
    }
    return out;
}

Result<Ipv6Address> parse_ipv6(std::string_view input) {
    Ipv6Address address{};
    std::size_t piece_index = 0;
    std::optional<std::size_t> compress;
    std::size_t pointer = 0;
    // at() returns -1 past the end, so lookahead never reads out of range and -1 acts as the end
    // marker in every test.
    const auto at = [&](std::size_t i) -> int {
        return i < input.size() ? static_cast<unsigned char>(input[i]) : -1;
    };
    const auto invalid = [](const char* what) { return url_error(std::string("IPv6 address ") + what); };

    // A leading "::" is consumed whole and starts compression at piece 1. A single leading ':'
    // cannot start a piece.
    if (at(pointer) == ':') {
        if (at(pointer + 1) != ':') {
            return invalid("starts with a single colon");
        }
        pointer += 2;
        ++piece_index;
        compress = piece_index;
    }
    while (at(pointer) != -1) {
        if (piece_index == 8) {
            return invalid("has too many pieces");
        }
        // The previous piece already consumed its own trailing ':', so a ':' here is the second
        // half of "::".
        if (at(pointer) == ':') {
            if (compress) {
                return invalid("has more than one \"::\"");
            }
            ++pointer;
            ++piece_index;
            compress = piece_index;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        // At most four hex digits go into one piece; a fifth digit then falls through to the
        // "invalid code point" branch.
        while (length < 4 && at(pointer) != -1 &&
               is_ascii_hex_digit(static_cast<unsigned char>(at(pointer)))) {
            const auto c = static_cast<unsigned char>(at(pointer));
            const unsigned digit =
                is_ascii_digit(c) ? c - '0' : (ascii_lower(static_cast<char>(c)) - 'a' + 10);
            value = value * 16 + digit;
            ++pointer;
            ++length;
        }
        // The digits just read were decimal IPv4 text, so the pointer rewinds over them. The
        // dotted quad needs two free pieces, hence piece_index at most 6.
        if (at(pointer) == '.') {
            if (length == 0) {
                return invalid("has an empty IPv4 part");
            }
            pointer -= length;
            if (piece_index > 6) {
                return invalid("has no room for an embedded IPv4 address");
            }
            int numbers_seen = 0;
            while (at(pointer) != -1) {
                std::optional<unsigned> ipv4_piece;
                if (numbers_seen > 0) {
                    if (at(pointer) == '.' && numbers_seen < 4) {
                        ++pointer;
                    } else {
                        return invalid("has a malformed embedded IPv4 address");
                    }
                }
                if (at(pointer) == -1 || !is_ascii_digit(static_cast<unsigned char>(at(pointer)))) {
                    return invalid("has a malformed embedded IPv4 address");
                }
                while (at(pointer) != -1 && is_ascii_digit(static_cast<unsigned char>(at(pointer)))) {
                    const unsigned number = static_cast<unsigned>(at(pointer) - '0');
                    // A single "0" is allowed, but a part that starts with 0 and has more digits,
                    // such as "01", is refused.
                    if (!ipv4_piece) {
                        ipv4_piece = number;
                    } else if (*ipv4_piece == 0) {
                        return invalid("has a leading zero in an embedded IPv4 part");
                    } else {
                        ipv4_piece = *ipv4_piece * 10 + number;
                    }
                    if (*ipv4_piece > 255) {
                        return invalid("has an embedded IPv4 part out of range");
                    }
                    ++pointer;
                }
                address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) {
                    ++piece_index;
                }
            }
            if (numbers_seen != 4) {
                return invalid("has an embedded IPv4 address with too few parts");
            }
            break;
        }
        if (at(pointer) == ':') {
            ++pointer;
            if (at(pointer) == -1) {
                return invalid("ends with a single colon");
            }
        } else if (at(pointer) != -1) {
            return invalid("has an invalid code point");
        }
        address[piece_index] = static_cast<std::uint16_t>(value);
        ++piece_index;
    }
    // The pieces after the "::" are moved to the end. For "1::2" the pieces are [1, 2] with
    // compress 1; one swap moves the 2 to index 7, giving [1, 0, 0, 0, 0, 0, 0, 2].
    if (compress) {
        std::size_t swaps = piece_index - *compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[piece_index], address[*compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        return invalid("has too few pieces");
    }
    return address;
}

std::string serialize_ipv6(const Ipv6Address& address) {
    // Compress the first longest run of two or more zero pieces.
    std::optional<std::size_t> compress;
    // Because best_length starts at 1, a single zero piece is never compressed, and the strict
    // comparison keeps the first of two equal runs. Example: [2001, db8, 0, 0, 1, 0, 0, 0]
    // compresses the run at index 5, giving "[2001:db8:0:0:1::]".
    std::size_t best_length = 1;
    for (std::size_t i = 0; i < address.size();) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < address.size() && address[end] == 0) {
            ++end;
        }
        if (end - i > best_length) {
            best_length = end - i;
            compress = i;
        }
        i = end;
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "[";
    bool ignore_zero = false;
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (ignore_zero && address[i] == 0) {
            continue;
        }
        ignore_zero = false;
        if (compress == i) {
            // At index 0 no earlier piece wrote a ':', so both colons are added here; elsewhere
            // the earlier piece already wrote one.
            out += i == 0 ? "::" : ":";
            ignore_zero = true;
            continue;
        }
        std::string piece;
        std::uint16_t value = address[i];
        // Pieces are printed in lowercase hex without leading zeros; the do-while still prints "0"
        // for a zero piece.
        do {
            piece.insert(piece.begin(), hex[value & 0xF]);
            value = static_cast<std::uint16_t>(value >> 4);
        } while (value != 0);
        out += piece;
        if (i != 7) {
            out.push_back(':');
        }
    }
    out.push_back(']');
    return out;
}

// Forbidden code points fail. Otherwise only C0 controls and non-ASCII bytes are percent-encoded,
// and '%' is kept as written.
Result<std::string> parse_opaque_host(std::string_view input) {
    for (char c : input) {
        if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) {
            return url_error("host contains a forbidden code point");
        }
    }
    return percent_encode(input, EncodeSet::C0Control);
}

} // namespace

Result<std::string> parse_host(std::string_view input, bool is_opaque) {
    if (!input.empty() && input.front() == '[') {
        // A lone "[" or a missing "]" fails before any IPv6 parsing.
        if (input.size() < 2 || input.back() != ']') {
            return url_error("IPv6 address is missing its closing \"]\"");
        }
        auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) {
            return std::move(address).error();
        }
        return serialize_ipv6(*address);
    }
    if (is_opaque) {
        return parse_opaque_host(input);
    }
    // Percent-decoding comes first, so "%41" is treated as "a"-like text by IDNA. Decoded bytes
    // that are not valid UTF-8 become U+FFFD before domain_to_ascii sees them.
    const std::string domain = utf8_sanitize(percent_decode(input));
    auto ascii_domain = domain_to_ascii(domain);
    if (!ascii_domain) {
        return ascii_domain;
    }
    for (char c : *ascii_domain) {
        if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
            return url_error("domain contains a forbidden code point");
        }
    }
    // A domain whose last label looks numeric must be a valid IPv4 address, or the whole host
    // fails; it is then stored in its dotted-decimal form.
    if (ends_in_a_number(*ascii_domain)) {
        auto address = parse_ipv4(*ascii_domain);
        if (!address) {
            return std::move(address).error();
        }
        return serialize_ipv4(*address);
    }
    return ascii_domain;
}

} // namespace tavrin::base::url_detail

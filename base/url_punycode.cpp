// Punycode decoding (RFC 3492), for checking A-labels. libidn2's decoder
// refuses ASCII other than letters, digits, "-" and "_" in the basic part,
// which the URL Standard's domains may hold.

#include "base/url_internal.hpp"

#include <vector>

namespace tavrin::base::url_detail {
namespace {

// The Punycode parameters: digits are base 36, each digit's threshold t is kept between tmin and
// tmax, and skew and damp shape how the bias adapts. Decoding starts at code point 128 with bias
// 72, and max_int bounds i, w and n so that no 32-bit step can wrap.
constexpr std::uint32_t base = 36;
constexpr std::uint32_t tmin = 1;
constexpr std::uint32_t tmax = 26;
constexpr std::uint32_t skew = 38;
constexpr std::uint32_t damp = 700;
constexpr std::uint32_t initial_bias = 72;
constexpr std::uint32_t initial_n = 128;
constexpr std::uint32_t max_int = 0x7FFFFFFF;

// Computes the next bias from the last delta. For example, delta 700 on the first insertion with
// num_points 1 becomes 700/700 = 1, then 1 + 1/1 = 2. The loop does not run because 2 <= 455, so
// the result is 0 + 36*2/(2+38) = 1.
std::uint32_t adapt(std::uint32_t delta, std::uint32_t num_points, bool first_time) {
    delta = first_time ? delta / damp : delta / 2;
    delta += delta / num_points;
    std::uint32_t k = 0;
    while (delta > ((base - tmin) * tmax) / 2) {
        delta /= base - tmin;
        k += base;
    }
    return k + (((base - tmin + 1) * delta) / (delta + skew));
}

// Letters of either case give 0 to 25 and '0' to '9' give 26 to 35. Anything else, '-' included,
// is not a digit and fails the decode.
std::optional<std::uint32_t> digit_value(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<std::uint32_t>(c - '0' + 26);
    }
    if (c >= 'a' && c <= 'z') {
        return static_cast<std::uint32_t>(c - 'a');
    }
    if (c >= 'A' && c <= 'Z') {
        return static_cast<std::uint32_t>(c - 'A');
    }
    return std::nullopt;
}

// Writes one code point as 1 to 4 UTF-8 bytes, so U+00E9 becomes 0xC3 0xA9. The caller has already
// refused values above 0x10FFFF and surrogates.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

std::optional<std::string> punycode_decode(std::string_view input) {
    std::vector<char32_t> output;
    // The last '-' separates the basic code points from the encoded deltas. When there is no '-'
    // or it comes first, no basic part is taken and decoding starts at offset 0.
    const std::size_t delimiter = input.rfind('-');
    std::size_t in = 0;
    if (delimiter != std::string_view::npos && delimiter > 0) {
        for (char c : input.substr(0, delimiter)) {
            if (static_cast<unsigned char>(c) >= 0x80) {
                return std::nullopt;
            }
            output.push_back(static_cast<char32_t>(c));
        }
        in = delimiter + 1;
    }
    std::uint32_t n = initial_n;
    std::uint32_t i = 0;
    std::uint32_t bias = initial_bias;
    while (in < input.size()) {
        const std::uint32_t old_i = i;
        std::uint32_t w = 1;
        for (std::uint32_t k = base;; k += base) {
            if (in >= input.size()) {
                return std::nullopt;
            }
            const auto digit = digit_value(input[in++]);
            // Refuses a non-digit, and any digit for which i + digit * w would pass max_int.
            if (!digit || *digit > (max_int - i) / w) {
                return std::nullopt;
            }
            i += *digit * w;
            // t is k - bias held between 1 and 26. With bias 72 and k 36 it is 1, so a digit of 0
            // ends this number after one character.
            const std::uint32_t t = k <= bias ? tmin : k >= bias + tmax ? tmax : k - bias;
            if (*digit < t) {
                break;
            }
            // Makes sure the next weight w * (36 - t) stays within max_int.
            if (w > max_int / (base - t)) {
                return std::nullopt;
            }
            w *= base - t;
        }
        const auto length = static_cast<std::uint32_t>(output.size() + 1);
        bias = adapt(i - old_i, length, old_i == 0);
        // i carries both the code point step and the insertion position. With 3 code points
        // already out (length 4) and i = 9, n rises by 2 and the new code point goes in at index
        // 1.
        if (i / length > max_int - n) {
            return std::nullopt;
        }
        n += i / length;
        i %= length;
        if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) {
            return std::nullopt;
        }
        output.insert(output.begin() + i, static_cast<char32_t>(n));
        // The next delta counts on from just after the code point inserted here.
        ++i;
    }
    std::string utf8;
    for (char32_t cp : output) {
        append_utf8(utf8, cp);
    }
    return utf8;
}

} // namespace tavrin::base::url_detail

/*
 * Converts bytes to and from Z85 text, where each 4-byte group, read big-endian, becomes 5 base-85
 * digits from kAlphabet, most significant first. Decoding looks each character up in a 256-entry
 * table built at compile time. It then folds the five digits into a 64-bit value and splits that
 * value back into four bytes. Both directions return an error prefixed "Z85: " when the length is
 * not a whole number of groups. Decoding also fails on a character outside the alphabet or on a
 * group above 32 bits.
 */
#include "base/z85.hpp"

#include <array>
#include <cstdio>

namespace tavrin::base {

namespace {

constexpr std::string_view kAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
static_assert(kAlphabet.size() == 85);

constexpr std::uint8_t kNotInAlphabet = 0xFF;

// Every byte starts out as kNotInAlphabet, and each alphabet character is then given its index, so
// '0' decodes to 0 and '#' to 84.
constexpr std::array<std::uint8_t, 256> make_decode_table() {
    std::array<std::uint8_t, 256> table{};
    for (auto& entry : table)
        entry = kNotInAlphabet;
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    return table;
}

constexpr auto kDecodeTable = make_decode_table();

Error z85_error(std::string what) {
    return make_error("z85", "Z85: " + std::move(what));
}

// Printable characters are quoted as they are; anything else as a hex byte, so
// the message stays readable whatever the input held.
std::string describe_char(unsigned char c) {
    if (c >= 0x21 && c <= 0x7E)
        return std::string("'") + static_cast<char>(c) + "'";
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%02X", c);
    return buffer;
}

} // namespace

Result<std::string> z85_encode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() % 4 != 0)
        return z85_error("input length " + std::to_string(bytes.size()) + " is not a multiple of 4");

    std::string text;
    // Every 4 bytes give exactly 5 characters, so this reserve is the final size.
    text.reserve(bytes.size() / 4 * 5);
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        std::uint32_t value = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                              (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
        char group[5];
        // Digits are filled from the last position backwards so that the most significant one
        // lands first. A value of 1 gives "00001".
        for (int k = 4; k >= 0; --k) {
            group[k] = kAlphabet[value % 85];
            value /= 85;
        }
        text.append(group, 5);
    }
    return text;
}

Result<std::vector<std::uint8_t>> z85_decode(std::string_view text) {
    if (text.size() % 5 != 0)
        return z85_error("text length " + std::to_string(text.size()) + " is not a multiple of 5");

    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 5 * 4);
    for (std::size_t i = 0; i < text.size(); i += 5) {
        // Five digits reach 85^5 - 1 > 2^32 - 1, so accumulate in 64 bits and
        // reject the groups that do not fit instead of letting them wrap.
        std::uint64_t value = 0;
        for (std::size_t k = i; k < i + 5; ++k) {
            const auto c = static_cast<unsigned char>(text[k]);
            const std::uint8_t digit = kDecodeTable[c];
            // k is the offset in the whole text, not in the group, so the message points at the
            // exact character.
            if (digit == kNotInAlphabet)
                return z85_error("character " + describe_char(c) + " at offset " + std::to_string(k) +
                                 " is not in the alphabet");
            value = value * 85 + digit;
        }
        if (value > 0xFFFFFFFFu)
            return z85_error("group at offset " + std::to_string(i) + " (\"" +
                             std::string(text.substr(i, 5)) + "\") exceeds 32 bits");
        // The bytes come out big-endian, the inverse of the packing in z85_encode.
        bytes.push_back(static_cast<std::uint8_t>(value >> 24));
        bytes.push_back(static_cast<std::uint8_t>(value >> 16));
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

} // namespace tavrin::base

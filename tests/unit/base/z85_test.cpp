/*
 * Checks z85_encode and z85_decode, which turn each group of 4 bytes into 5 characters from an
 * 85-character alphabet and back. Known pairs pin the alphabet order and the big-endian byte order
 * in both directions. An alphabet sweep and a 1024-byte buffer check round trips. Error tables pin
 * the messages for bad lengths, for characters outside the alphabet and for groups that exceed 32
 * bits.
 */
#include "base/z85.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tavrin::base {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One byte sequence and its Z85 text, checked in both directions.
struct KnownPair {
    const char* name;
    Bytes bytes;
    std::string text;
};

// Pairs that pin the alphabet and the byte order, both directions.
const KnownPair kKnownPairs[] = {
    // name              bytes                                                  text
    {"empty", {}, ""},
    {"zeromq reference", {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B}, "HelloWorld"},
    {"all zero", {0x00, 0x00, 0x00, 0x00}, "00000"},
    {"largest group", {0xFF, 0xFF, 0xFF, 0xFF}, "%nSc0"},
    {"one", {0x00, 0x00, 0x00, 0x01}, "00001"},
    {"last alphabet char", {0x00, 0x00, 0x00, 0x54}, "0000#"},
    {"second digit", {0x00, 0x00, 0x00, 0x55}, "00010"},
};

// Each pair must encode to its text and decode back to its bytes. The empty pair shows that
// zero-length input is valid both ways. Worked value: 0x55 is 85, which is 1*85 + 0, so it needs a
// second digit and becomes "00010", while 0x54 (84) is the last value that fits in one digit.
TEST(Z85, EncodesAndDecodesKnownPairs) {
    for (const auto& row : kKnownPairs) {
        SCOPED_TRACE(row.name);
        const auto encoded = z85_encode(row.bytes);
        ASSERT_TRUE(encoded.ok()) << encoded.error().render();
        EXPECT_EQ(*encoded, row.text);
        const auto decoded = z85_decode(row.text);
        ASSERT_TRUE(decoded.ok()) << decoded.error().render();
        EXPECT_EQ(*decoded, row.bytes);
    }
}

TEST(Z85, EveryAlphabetCharacterRoundTrips) {
    // Each character appears once as the last digit of a group, so a typo in
    // either direction of the table shows up.
    const std::string alphabet =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
    ASSERT_EQ(alphabet.size(), 85u);
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        SCOPED_TRACE(alphabet[i]);
        // With four leading zero digits the group's value is i, so it decodes to {0, 0, 0, i}. i
        // never exceeds 84, so the value fits in the last byte.
        const std::string text = std::string("0000") + alphabet[i];
        const auto decoded = z85_decode(text);
        ASSERT_TRUE(decoded.ok()) << decoded.error().render();
        EXPECT_EQ(*decoded, (Bytes{0, 0, 0, static_cast<std::uint8_t>(i)}));
        const auto encoded = z85_encode(*decoded);
        ASSERT_TRUE(encoded.ok());
        EXPECT_EQ(*encoded, text);
    }
}

TEST(Z85, RoundTripsEveryByteValueInEveryPosition) {
    // Four bytes per step over 256 steps gives 1024 bytes. Each of the four formulas is a
    // one-to-one map on 0..255, so every byte value appears in every position of a group.
    Bytes bytes;
    for (int i = 0; i < 256; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(i));
        bytes.push_back(static_cast<std::uint8_t>(255 - i));
        bytes.push_back(static_cast<std::uint8_t>(i * 7));
        bytes.push_back(static_cast<std::uint8_t>(i ^ 0x5A));
    }
    const auto encoded = z85_encode(bytes);
    ASSERT_TRUE(encoded.ok());
    // Each 4-byte group becomes 5 characters, so 1024 bytes give 1280 characters.
    EXPECT_EQ(encoded->size(), bytes.size() / 4 * 5);
    const auto decoded = z85_decode(*encoded);
    ASSERT_TRUE(decoded.ok()) << decoded.error().render();
    EXPECT_EQ(*decoded, bytes);
}

TEST(Z85, EncodeRejectsLengthsNotMultipleOfFour) {
    // Lengths that are not multiples of 4, both below and above one group. 0 is left out because
    // empty input is valid.
    for (std::size_t length : {1u, 2u, 3u, 5u, 15u, 17u}) {
        SCOPED_TRACE(length);
        const auto encoded = z85_encode(Bytes(length, 0x41));
        ASSERT_FALSE(encoded.ok());
        EXPECT_EQ(encoded.error().kind, "z85");
        EXPECT_EQ(encoded.error().message,
                  "Z85: input length " + std::to_string(length) + " is not a multiple of 4");
    }
}

struct MalformedRow {
    const char* name;
    std::string text;
    const char* message;
};

TEST(Z85, DecodeRejectsMalformedText) {
    // Offsets count characters from the start of the text. Printable characters are quoted in the
    // message, while space, NUL and bytes above 0x7E are shown in hex. An overflowing group is
    // reported at the offset of its first character, so the bad second group in "00000$0000" is
    // reported at 5.
    const MalformedRow rows[] = {
        // name                   text                         message
        {"length 4", "Hell", "Z85: text length 4 is not a multiple of 5"},
        {"length 6", "HelloW", "Z85: text length 6 is not a multiple of 5"},
        {"space", "Hel o", "Z85: character 0x20 at offset 3 is not in the alphabet"},
        {"quote", "Hell\"", "Z85: character '\"' at offset 4 is not in the alphabet"},
        {"tilde in 2nd group", "Hello~orld", "Z85: character '~' at offset 5 is not in the alphabet"},
        {"comma", ",0000", "Z85: character ',' at offset 0 is not in the alphabet"},
        {"backslash", "0000\\", "Z85: character '\\' at offset 4 is not in the alphabet"},
        {"nul byte",
         std::string("00\0"
                     "00",
                     5),
         "Z85: character 0x00 at offset 2 is not in the alphabet"},
        {"high byte", "0000\xC3", "Z85: character 0xC3 at offset 4 is not in the alphabet"},
        // 2^32 is "%nSc1": the first value past 32 bits.
        {"group just over 32 bits", "%nSc1", "Z85: group at offset 0 (\"%nSc1\") exceeds 32 bits"},
        {"largest digits", "#####", "Z85: group at offset 0 (\"#####\") exceeds 32 bits"},
        {"overflow in 2nd group", "00000$0000", "Z85: group at offset 5 (\"$0000\") exceeds 32 bits"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto decoded = z85_decode(row.text);
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(decoded.error().kind, "z85");
        EXPECT_EQ(decoded.error().message, row.message);
    }
}

} // namespace
} // namespace tavrin::base

/*
 * Checks percent_decode, which turns a string into bytes by decoding %XX escapes, and utf8_lossy,
 * which turns bytes into valid UTF-8 text. The rows pin where decoding leaves a '%' alone, that it
 * runs only once and does no form decoding, and which bytes utf8_lossy replaces with U+FFFD. The
 * last test chains the two functions together.
 */
#include "base/percent.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tavrin::base {
namespace {

using namespace std::string_literals;

// percent_decode returns bytes; this turns them into a std::string so EXPECT_EQ can compare them
// with a row and print both on failure.
std::string as_string(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// bytes is a std::string so the expected output can hold a NUL, as in the "%00" row.
struct DecodeRow {
    const char* input;
    std::string bytes;
};

TEST(PercentDecode, DecodesValidEscapesAndKeepsTheRest) {
    // A '%' not followed by two hex digits is kept as it is and scanning resumes at the next byte.
    // So "%%41" keeps the first '%' and decodes "%41" to 'A'. Hex digits work in either letter
    // case, but signs and spaces are not digits.
    const DecodeRow rows[] = {
        // input                 bytes
        {"", ""},
        {"plain", "plain"},
        {"%2e", "."},
        {"%2E", "."},
        {"index%2ehtml", "index.html"},
        {"%41%42", "AB"},
        {"%e2%80%a6", "\xE2\x80\xA6"},
        {"%00", "\x00"s},
        {"%ff", "\xFF"},
        {"%", "%"},
        {"%%", "%%"},
        {"%%41", "%A"},
        {"%4", "%4"},
        {"a%4", "a%4"},
        {"%zz", "%zz"},
        {"%4g", "%4g"},
        {"%g4", "%g4"},
        {"%+1", "%+1"},
        {"% 1", "% 1"},
        {"%-1", "%-1"},
        {"%%%", "%%%"},
        {"%252e", "%2e"}, // decoded once, not twice
        {"+", "+"},       // no form decoding
        {"%/..%2f", "%/../"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(as_string(percent_decode(row.input)), row.bytes);
    }
}

struct LossyRow {
    const char* name;
    std::string bytes;
    std::string text;
};

// The UTF-8 encoding of U+FFFD, the replacement that each invalid subpart becomes.
const std::string kFffd = "\xEF\xBF\xBD";

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubpart) {
    // A truncated prefix that was valid so far becomes one replacement, however many bytes it has.
    // So "\xE2\xC3\xA9" gives one replacement followed by the intact two-byte character. Bytes
    // that no valid sequence could contain at that point, such as overlong or surrogate forms, are
    // replaced one each.
    const LossyRow rows[] = {
        // name                        bytes                          text
        {"empty", "", ""},
        {"ascii", "index.html", "index.html"},
        {"nul kept",
         "a\x00"
         "b"s,
         "a\x00"
         "b"s},
        {"two-byte", "\xC3\xA9", "\xC3\xA9"},
        {"three-byte", "\xE2\x80\xA6", "\xE2\x80\xA6"},
        {"four-byte", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"largest scalar", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"last before surrogates", "\xED\x9F\xBF", "\xED\x9F\xBF"},
        {"first after surrogates", "\xEE\x80\x80", "\xEE\x80\x80"},
        {"lone continuation", "\x80", kFffd},
        {"two continuations", "\x80\xBF", kFffd + kFffd},
        {"lone ff", "\xFF", kFffd},
        {"c0 overlong", "\xC0\xAF", kFffd + kFffd},
        {"c1 overlong", "\xC1\xBF", kFffd + kFffd},
        {"e0 overlong", "\xE0\x80\xAF", kFffd + kFffd + kFffd},
        {"f0 overlong", "\xF0\x80\x80\xAF", kFffd + kFffd + kFffd + kFffd},
        {"surrogate d800", "\xED\xA0\x80", kFffd + kFffd + kFffd},
        {"surrogate dfff", "\xED\xBF\xBF", kFffd + kFffd + kFffd},
        {"above 10ffff", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
        {"f5 lead", "\xF5\x80\x80\x80", kFffd + kFffd + kFffd + kFffd},
        {"truncated two-byte at end", "a\xC3", "a" + kFffd},
        {"truncated three-byte at end", "\xE2\x80", kFffd},
        {"truncated four-byte at end", "\xF0\x9F\x98", kFffd},
        {"truncated then ascii", "\xE2\x80x", kFffd + "x"},
        {"truncated then new lead", "\xE2\xC3\xA9", kFffd + "\xC3\xA9"},
        {"truncated four then four", "\xF0\x9F\xF0\x9F\x98\x80", kFffd + "\xF0\x9F\x98\x80"},
        {"valid between invalid", "\xFF\xC3\xA9\xFF", kFffd + "\xC3\xA9" + kFffd},
        // The sequence from the Unicode standard's example of maximal subparts.
        {"unicode example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         "a" + kFffd + kFffd + kFffd + "b" + kFffd + "c" + kFffd + kFffd + "d"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(utf8_lossy(row.bytes), row.text);
    }
}

TEST(Utf8Lossy, ComposesWithPercentDecoding) {
    // Percent-decoded bytes go straight into utf8_lossy, so an escaped invalid sequence gets the
    // same replacements as the raw bytes would. For example, "%ed%a0%80" decodes to a surrogate
    // form and becomes three replacements.
    const DecodeRow rows[] = {
        {"%2e", "."},
        {"%e2%80%a6", "\xE2\x80\xA6"},
        {"%ff", kFffd},
        {"%e2%80", kFffd},
        {"%c3%a9t%c3%a9", "\xC3\xA9t\xC3\xA9"},
        {"%ed%a0%80", kFffd + kFffd + kFffd},
        {"%C3%28", kFffd + "("},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(utf8_lossy(percent_decode(row.input)), row.bytes);
    }
}

} // namespace
} // namespace tavrin::base

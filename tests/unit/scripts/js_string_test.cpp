#include "webview/scripts/js_string.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace tavrin::webview {
namespace {

using namespace std::string_view_literals;

struct LiteralCase {
    std::string_view input;
    std::string_view expected; // the literal, quotes included
};

TEST(JsStringLiteral, EscapesWhatWouldBreakOrEndTheLiteral) {
    const LiteralCase cases[] = {
        {"", R"("")"},
        {"main", R"("main")"},
        {"a\"b", R"("a\"b")"},
        {"a\\b", R"("a\\b")"},
        {"\\\"", R"("\\\"")"}, // an escaped quote in the input stays two characters
        {"a\nb\rc\td", R"("a\nb\rc\td")"},
        {"\x01\x1f\x7f", R"("\u0001\u001f\u007f")"},
        {"a\0b"sv, R"("a\u0000b")"}, // NUL inside the text is kept, not a terminator
        {"</script>", R"("\u003c/script>")"},
        {"x\xE2\x80\xA8y\xE2\x80\xA9z", R"("x\u2028y\u2029z")"},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},                         // two-byte sequence passes through
        {"\xE2\x82\xAC 5", "\"\xE2\x82\xAC 5\""},                   // U+20AC, close to U+2028 but not it
        {"\xE2\x80\xA7", "\"\xE2\x80\xA7\""},                       // U+2027 is an ordinary character
        {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},               // four-byte sequence
        {"\xEF\xBF\xBF", "\"\xEF\xBF\xBF\""},                       // U+FFFF, the last three-byte value
        {"\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},               // U+10FFFF, the last code point
        {"rJ8m<}}b^3y@Pk-g2F[q", R"("rJ8m\u003c}}b^3y@Pk-g2F[q")"}, // a Z85 key
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.input));
        auto literal = js_string_literal(c.input);
        ASSERT_TRUE(literal.ok()) << literal.error().message;
        EXPECT_EQ(*literal, c.expected);
    }
}

TEST(JsStringLiteral, RefusesTextThatIsNotUtf8) {
    const std::string_view cases[] = {
        "\xFF",
        "ok\x80",           // continuation byte without a lead
        "\xC0\x80",         // overlong NUL
        "\xC1\xBF",         // overlong two-byte form
        "\xE0\x80\xAF",     // overlong three-byte form
        "\xF0\x80\x80\xAF", // overlong four-byte form
        "\xED\xA0\x80",     // UTF-16 surrogate
        "\xF4\x90\x80\x80", // past U+10FFFF
        "\xF5\x80\x80\x80", // lead byte past U+10FFFF
        "\xE2\x80",         // cut short at the end
        "\xE2\x28\xA1",     // bad second byte
        "\xF0\x9F\x98",     // four-byte sequence cut short
    };
    for (const auto input : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(input)));
        auto literal = js_string_literal(input);
        ASSERT_FALSE(literal.ok());
        EXPECT_NE(literal.error().message.find("not valid UTF-8"), std::string::npos);
    }
}

} // namespace
} // namespace tavrin::webview

/*
 * Checks GlobPattern::compile and matches against tables of patterns and texts. Each MatchRow
 * pairs one pattern with texts it must accept and texts it must reject. The loop compiles the
 * pattern, checks that pattern() gives back the source text, then tries every text against it. A
 * separate test checks that a pattern with many stars still runs quickly. BadRow tables pin the
 * exact error message for each kind of malformed pattern.
 */
#include "base/glob.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tavrin::base {
namespace {

// One pattern with the texts it must and must not match. Either list may be empty, as with "*",
// whose not-matching list is {}.
struct MatchRow {
    const char* pattern;
    std::vector<std::string> matching;
    std::vector<std::string> not_matching;
};

TEST(Glob, MatchesLabels) {
    const MatchRow rows[] = {
        // pattern      matching                                  not matching
        {"main", {"main"}, {"Main", "main2", "xmain", "", "mai", "main/", " main"}},
        {"", {""}, {"main", " "}},
        {"*", {"", "main", "a/b/c", "win-1", ".hidden", "caf\xC3\xA9"}, {}},
        {"**", {"", "main"}, {}},
        {"win-?",
         {"win-1", "win-a", "win-/", "win-\xC3\xA9", "win-\xF0\x9F\x98\x80"},
         {"win-", "win-12", "Win-1"}},
        {"[a-c]x", {"ax", "bx", "cx"}, {"dx", "Ax", "x", "abx", "-x"}},
        {"a/*", {"a/", "a/b", "a/b/c"}, {"a", "b/a", "ab/c"}},
        {"*/main", {"x/main", "a/b/main", "/main"}, {"main", "x/main2"}},
        {"win-*", {"win-", "win-1", "win-settings"}, {"win", "window-1"}},
        {"*-*", {"a-b", "-", "a-b-c"}, {"ab"}},
        {"a*b*c", {"abc", "aXbYc", "abbbc", "acbc"}, {"acb", "ab", "abcd"}},
        {"*ab", {"ab", "aab", "abab"}, {"aba", "b"}},
        {"[!a-c]x", {"dx", "Ax", "-x", "\xC3\xA9x"}, {"ax", "cx", "x"}},
        {"[^a]", {"b"}, {"a"}},
        {"[]a]", {"]", "a"}, {"b"}},
        {"[!]a]", {"b"}, {"]", "a"}},
        {"[a-]", {"a", "-"}, {"b"}},
        {"[-a]", {"a", "-"}, {"b"}},
        {"[ab-]x", {"ax", "-x"}, {"cx"}},
        {"[\\]]", {"]"}, {"\\"}},
        {"[a\\-z]", {"a", "-", "z"}, {"b"}},
        {"\\*", {"*"}, {"a", "\\*"}},
        {"\\?x", {"?x"}, {"ax"}},
        {"\\[", {"["}, {}},
        {"a\\b", {"ab"}, {"a\\b"}},
        {"[[:digit:]]-[[:alpha:]]", {"1-a", "9-Z"}, {"a-1", "1-1"}},
        {"[[:upper:][:digit:]_]", {"A", "7", "_"}, {"a"}},
        {"[:]", {":"}, {"a"}},
        {"a:*", {"a:b", "a:"}, {"ab"}},
        {"f\xC3\xAAte", {"f\xC3\xAAte"}, {"fete", "f\xC3\xAAtes"}},
        {"[\xC3\xA0-\xC3\xBF]", {"\xC3\xA9", "\xC3\xA0"}, {"a", "\xC4\x80"}},
        {"?", {"\xE2\x80\xA6", "a"}, {"\xE2\x80\xA6\xE2\x80\xA6", ""}},
        // A star must give back whole characters, never half of one.
        {"*[!\xC3\xA9]",
         {"a", "\xC3\xA9"
               "a"},
         {"\xC3\xA9", ""}},
        // Text that is not UTF-8 matches byte for byte under '?' and '*' only.
        {"a?", {"a\xFF"}, {"a\xFF\xFF"}},
        {"a*", {"a\xC3"}, {}},
        {"[!x]", {"\x80"}, {"x"}},
    };
    for (const auto& row : rows) {
        // One test covers all rows, so every failure inside this iteration is tagged with the
        // pattern being checked.
        SCOPED_TRACE(row.pattern);
        const auto glob = GlobPattern::compile(row.pattern);
        // ASSERT leaves the test at the first row that fails to compile, so glob is only
        // dereferenced below when it holds a pattern. render() shows the error text.
        ASSERT_TRUE(glob.ok()) << glob.error().render();
        // pattern() must return the source text unchanged, with escapes and brackets included.
        EXPECT_EQ(glob->pattern(), row.pattern);
        for (const auto& text : row.matching)
            EXPECT_TRUE(glob->matches(text)) << "should match \"" << text << "\"";
        for (const auto& text : row.not_matching)
            EXPECT_FALSE(glob->matches(text)) << "should not match \"" << text << "\"";
    }
}

TEST(Glob, ManyStarsStayFast) {
    // A naive recursive matcher takes exponential time here; this one is
    // linear per star, so the test finishes at once.
    const auto glob = GlobPattern::compile("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b");
    ASSERT_TRUE(glob.ok());
    // Two hundred 'a's with no 'b' make every star try every split before the match fails.
    // Appending the 'b' on the next line makes the same pattern succeed.
    EXPECT_FALSE(glob->matches(std::string(200, 'a')));
    EXPECT_TRUE(glob->matches(std::string(200, 'a') + "b"));
}

struct BadRow {
    const char* pattern;
    const char* message;
};

TEST(Glob, RejectsMalformedPatterns) {
    // Offsets count bytes from the start of the pattern, so in "a[b]c[" the unclosed bracket is at
    // 5 while the closed one at 1 is fine. A ']' right after '[' or '[!' is a set member, as the
    // rows "[]a]" and "[!]a]" above show, so "[]" and "[!]" never close. An escaped ']' does not
    // close the set either, so "[a\]" is also unterminated.
    const BadRow rows[] = {
        // pattern        message
        {"[", "Glob: unterminated '[' at offset 0 in pattern \"[\""},
        {"win-[", "Glob: unterminated '[' at offset 4 in pattern \"win-[\""},
        {"[abc", "Glob: unterminated '[' at offset 0 in pattern \"[abc\""},
        {"[]", "Glob: unterminated '[' at offset 0 in pattern \"[]\""},
        {"[!]", "Glob: unterminated '[' at offset 0 in pattern \"[!]\""},
        {"[a\\]", "Glob: unterminated '[' at offset 0 in pattern \"[a\\]\""},
        {"a[b]c[", "Glob: unterminated '[' at offset 5 in pattern \"a[b]c[\""},
        {"main\\", "Glob: trailing backslash in pattern \"main\\\""},
        {"[a\\", "Glob: trailing backslash in pattern \"[a\\\""},
        {"[c-a]", "Glob: reversed range \"c-a\" in pattern \"[c-a]\""},
        {"[[:letter:]]", "Glob: unknown character class \"[:letter:]\" in pattern \"[[:letter:]]\""},
        {"ma\xFFin", "Glob: invalid UTF-8 at offset 2 in pattern \"ma\xFFin\""},
        {"[\xC3]", "Glob: invalid UTF-8 in pattern \"[\xC3]\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pattern);
        const auto glob = GlobPattern::compile(row.pattern);
        ASSERT_FALSE(glob.ok()) << "compiled " << row.pattern;
        // Every rejection carries the kind "glob" as well as the message checked on the next line.
        EXPECT_EQ(glob.error().kind, "glob");
        EXPECT_EQ(glob.error().message, row.message);
    }
}

} // namespace
} // namespace tavrin::base

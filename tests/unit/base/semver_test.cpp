/*
 * Checks SemVer::parse, to_string, compare and the comparison operators. Valid rows give each
 * expected field and require to_string to print the original text back. Invalid rows give the
 * exact error message, which names the failing part. Precedence is checked pairwise over an
 * ordered chain. Later tests show that build metadata is ignored and that numeric identifiers
 * compare as 64-bit numbers.
 */
#include "base/semver.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tavrin::base {
namespace {

using Ids = std::vector<std::string>;

// Expected result of parsing one valid version; pre_release and build hold the dot-separated
// identifiers in order.
struct ValidRow {
    const char* text;
    std::uint64_t major, minor, patch;
    Ids pre_release;
    Ids build;
};

TEST(SemVerParse, AcceptsValidVersionsAndPrintsThemBack) {
    // The largest value accepted for a version number or a numeric pre-release identifier is
    // 18446744073709551615, the maximum of a uint64_t. The error rows below show that one more is
    // rejected.
    const ValidRow rows[] = {
        // text                                  major minor patch  pre-release              build
        {"0.0.0", 0, 0, 0, {}, {}},
        {"0.1.0", 0, 1, 0, {}, {}},
        {"1.2.3", 1, 2, 3, {}, {}},
        {"10.20.30", 10, 20, 30, {}, {}},
        {"1.0.0-alpha", 1, 0, 0, {"alpha"}, {}},
        {"1.0.0-alpha.1", 1, 0, 0, {"alpha", "1"}, {}},
        {"1.0.0-0.3.7", 1, 0, 0, {"0", "3", "7"}, {}},
        {"1.0.0-x.7.z.92", 1, 0, 0, {"x", "7", "z", "92"}, {}},
        {"1.0.0-x-y-z.--", 1, 0, 0, {"x-y-z", "--"}, {}},
        {"1.0.0--", 1, 0, 0, {"-"}, {}},
        {"1.0.0-0a", 1, 0, 0, {"0a"}, {}}, // alphanumeric, so a leading zero is fine
        {"1.0.0-alpha+001", 1, 0, 0, {"alpha"}, {"001"}},
        {"1.0.0+20130313144700", 1, 0, 0, {}, {"20130313144700"}},
        {"1.0.0-beta+exp.sha.5114f85", 1, 0, 0, {"beta"}, {"exp", "sha", "5114f85"}},
        {"1.0.0+21AF26D3----117B344092BD", 1, 0, 0, {}, {"21AF26D3----117B344092BD"}},
        {"1.2.3-rc-1+build-2", 1, 2, 3, {"rc-1"}, {"build-2"}},
        {"18446744073709551615.0.18446744073709551615",
         18446744073709551615u,
         0,
         18446744073709551615u,
         {},
         {}},
        {"1.0.0-18446744073709551615", 1, 0, 0, {"18446744073709551615"}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const auto v = SemVer::parse(row.text);
        ASSERT_TRUE(v.ok()) << v.error().render();
        EXPECT_EQ(v->major, row.major);
        EXPECT_EQ(v->minor, row.minor);
        EXPECT_EQ(v->patch, row.patch);
        EXPECT_EQ(v->pre_release, row.pre_release);
        EXPECT_EQ(v->build, row.build);
        // Printing must rebuild the text exactly, so parse may not drop or normalise anything it
        // keeps.
        EXPECT_EQ(v->to_string(), row.text);
    }
}

// text is a std::string so a row can embed a NUL, as the "a\0b" row does by giving an explicit
// length of 9.
struct InvalidRow {
    std::string text;
    std::string message;
};

TEST(SemVerParse, RejectsMalformedVersionsSayingWhatIsWrong) {
    // Messages show whitespace, NUL and bytes above 0x7F as \xHH escapes, so "1.2.3\n" is reported
    // as "\x0A". A '+' or '-' where a number should start is reported as a missing number, not as
    // an invalid one.
    const InvalidRow rows[] = {
        // text                         message
        {"", "SemVer: empty version"},
        {"1", "SemVer: missing minor version"},
        {"1.2", "SemVer: missing patch version"},
        {"1.2.", "SemVer: missing patch version"},
        {"1..3", "SemVer: missing minor version"},
        {".2.3", "SemVer: missing major version"},
        {"-1.2.3", "SemVer: missing major version"},
        {"1.2.3.4", "SemVer: more than three numbers in version core \"1.2.3.4\""},
        {"01.2.3", "SemVer: leading zero in major version"},
        {"1.02.3", "SemVer: leading zero in minor version"},
        {"1.2.00", "SemVer: leading zero in patch version"},
        {"a.2.3", "SemVer: major version \"a\" is not a number"},
        {"1.2.3x", "SemVer: patch version \"3x\" is not a number"},
        {"1.+2.3", "SemVer: missing minor version"},
        {"v1.2.3", "SemVer: leading \"v\" is not allowed"},
        {"V1.2.3", "SemVer: leading \"V\" is not allowed"},
        {" 1.2.3", "SemVer: whitespace in version \" 1.2.3\""},
        {"1.2.3 ", "SemVer: whitespace in version \"1.2.3 \""},
        {"1.2.3\n", "SemVer: whitespace in version \"1.2.3\\x0A\""},
        {"1.2.3-", "SemVer: empty pre-release identifier"},
        {"1.2.3-alpha.", "SemVer: empty pre-release identifier"},
        {"1.2.3-alpha..1", "SemVer: empty pre-release identifier"},
        {"1.2.3-+build", "SemVer: empty pre-release identifier"},
        {"1.2.3+", "SemVer: empty build identifier"},
        {"1.2.3+a..b", "SemVer: empty build identifier"},
        {"1.2.3-01", "SemVer: leading zero in numeric pre-release identifier \"01\""},
        {"1.2.3-alpha.00", "SemVer: leading zero in numeric pre-release identifier \"00\""},
        {"1.2.3-al_pha",
         "SemVer: invalid character in pre-release identifier \"al_pha\" (allowed: 0-9 A-Z a-z -)"},
        {"1.2.3-\xC3\xA9",
         "SemVer: invalid character in pre-release identifier \"\\xC3\\xA9\" (allowed: 0-9 A-Z a-z -)"},
        {"1.2.3+b+c", "SemVer: invalid character in build identifier \"b+c\" (allowed: 0-9 A-Z a-z -)"},
        {std::string("1.2.3-a\0b", 9),
         "SemVer: invalid character in pre-release identifier \"a\\x00b\" (allowed: 0-9 A-Z a-z -)"},
        {"18446744073709551616.0.0", "SemVer: major version 18446744073709551616 does not fit in 64 bits"},
        {"0.99999999999999999999.0", "SemVer: minor version 99999999999999999999 does not fit in 64 bits"},
        {"1.0.0-18446744073709551616",
         "SemVer: numeric pre-release identifier 18446744073709551616 does not fit in 64 bits"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const auto v = SemVer::parse(row.text);
        // On an unexpected success, the parsed version is printed to show what parse accepted.
        ASSERT_FALSE(v.ok()) << v->to_string();
        EXPECT_EQ(v.error().kind, "semver");
        EXPECT_EQ(v.error().message, row.message);
    }
}

// Parses text that must be valid. On failure it records a non-fatal failure and returns a default
// SemVer, so the calling loop keeps going.
SemVer must_parse(const char* text) {
    auto v = SemVer::parse(text);
    EXPECT_TRUE(v.ok()) << text << ": " << v.error().render();
    return v.ok() ? std::move(v).value() : SemVer{};
}

TEST(SemVerCompare, FollowsThePrecedenceChain) {
    // Each entry is lower than every later one.
    const char* const chain[] = {
        "0.0.0",      "0.0.1",        "0.1.0",         "0.9.9",         "0.10.0",
        "1.0.0-0",    "1.0.0-1",      "1.0.0-2",       "1.0.0-10",      "1.0.0-A",
        "1.0.0-Z",    "1.0.0-a",      "1.0.0-alpha",   "1.0.0-alpha.1", "1.0.0-alpha.beta",
        "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",    "1.0.0",
        "1.0.1",      "1.1.0",        "2.0.0",         "10.0.0",        "18446744073709551615.0.0",
    };
    const std::size_t n = std::size(chain);
    // Every ordered pair is checked, including each entry against itself, so the 25 entries give
    // 625 comparisons covering both directions of each pair.
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            SCOPED_TRACE(std::string(chain[i]) + " vs " + chain[j]);
            // i <=> j on the indices gives the std::strong_ordering that compare must return,
            // equal exactly when i equals j.
            const auto expected = i <=> j;
            EXPECT_EQ(must_parse(chain[i]).compare(must_parse(chain[j])), expected);
        }
    }
}

struct EqualRow {
    const char* a;
    const char* b;
};

// Build metadata is ignored by both compare and operator==, even when the two builds have
// different numbers of identifiers.
TEST(SemVerCompare, IgnoresBuildMetadata) {
    const EqualRow rows[] = {
        {"1.0.0", "1.0.0+build"},
        {"1.0.0+a", "1.0.0+b.c"},
        {"1.0.0-rc.1+x", "1.0.0-rc.1+y"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " vs " + row.b);
        EXPECT_EQ(must_parse(row.a).compare(must_parse(row.b)), std::strong_ordering::equal);
        EXPECT_TRUE(must_parse(row.a) == must_parse(row.b));
    }
}

TEST(SemVerCompare, ComparesLargeNumericIdentifiersAsNumbers) {
    // Text order would put "9" above "10" and "18446744073709551615" below "2".
    const EqualRow less_rows[] = {
        {"1.0.0-9", "1.0.0-10"},
        {"1.0.0-2", "1.0.0-18446744073709551615"},
        {"1.0.0-18446744073709551614", "1.0.0-18446744073709551615"},
        {"1.0.0-18446744073709551615", "1.0.0-0a"}, // numeric below alphanumeric
        {"1.0.0-a.9", "1.0.0-a.10"},
    };
    for (const auto& row : less_rows) {
        SCOPED_TRACE(std::string(row.a) + " < " + row.b);
        // EXPECT_LT and EXPECT_GT use the relational operators rather than calling compare
        // directly.
        EXPECT_LT(must_parse(row.a), must_parse(row.b));
        EXPECT_GT(must_parse(row.b), must_parse(row.a));
    }
}

} // namespace
} // namespace tavrin::base

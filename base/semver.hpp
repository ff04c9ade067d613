#pragma once

// Semantic versions (SemVer 2.0.0): parsing, precedence and printing.

#include "base/result.hpp"

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::base {

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release; // dot-separated identifiers after '-'
    std::vector<std::string> build;       // dot-separated identifiers after '+'

    static Result<SemVer> parse(std::string_view text);

    // "1.2.3-alpha.1+build.5"
    std::string to_string() const;

    // Precedence as SemVer defines it: build metadata is ignored, a
    // pre-release sorts before its release, numeric identifiers compare as
    // numbers and below alphanumeric ones.
    std::strong_ordering compare(const SemVer& other) const;
    friend std::strong_ordering operator<=>(const SemVer& a, const SemVer& b) { return a.compare(b); }
    // Equal precedence (build metadata ignored).
    friend bool operator==(const SemVer& a, const SemVer& b) { return a.compare(b) == 0; }
};

} // namespace tavrin::base

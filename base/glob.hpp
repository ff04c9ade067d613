#pragma once

// Glob patterns for window and web-view labels: '*', '?' and '[...]' classes.

#include "base/result.hpp"

#include <string>
#include <string_view>

namespace tavrin::base {

class GlobPattern {
public:
    // Fails on a malformed pattern (an unterminated '[' class, a trailing
    // escape), so a bad pattern is caught when it is compiled, not at match.
    static Result<GlobPattern> compile(std::string pattern);

    bool matches(std::string_view text) const;
    const std::string& pattern() const { return m_pattern; }

private:
    explicit GlobPattern(std::string pattern) : m_pattern(std::move(pattern)) {}
    std::string m_pattern;
};

} // namespace tavrin::base

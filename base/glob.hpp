#pragma once

// Glob patterns for window and web-view labels: '*', '?' and '[...]' classes.
//
// The syntax is that of fnmatch(3) without flags: '*' is any run of
// characters and '?' any one character, '/' included (labels may contain
// "/"); "[a-c]" is a class with ranges, "[!a-c]" or "[^a-c]" its complement,
// a ']' first in a class is a member, "[:alpha:]" and the other POSIX names
// classify ASCII; a backslash quotes the next character. Characters are
// Unicode scalar values of the UTF-8 text, whatever the process locale.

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

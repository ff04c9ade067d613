#include "base/glob.hpp"

#include <optional>

namespace tavrin::base {

// The matcher follows fnmatch(3) with no flags: '*' and '?' also match '/'
// (labels may contain "/", and a pattern such as "a/*" is meant to reach
// "a/b/c"), a leading '.' is not special, and a backslash quotes the next
// character. It is written out rather than calling fnmatch() because
// fnmatch() matches bytes or characters depending on the process locale
// (LC_CTYPE), so "win-?" would match "win-é" in a UTF-8 locale and not in
// "C". Here a '?' always stands for one Unicode scalar value.

namespace {

constexpr std::uint32_t kInvalidByteBase = 0x110000; // above every scalar value

struct Decoded {
    std::uint32_t code_point;
    std::size_t length;
};

// One UTF-8 sequence at `pos` (pos < s.size()); nothing when it is invalid.
std::optional<Decoded> decode_utf8(std::string_view s, std::size_t pos) {
    const auto b0 = static_cast<std::uint8_t>(s[pos]);
    if (b0 < 0x80)
        return Decoded{b0, 1};
    std::size_t length = 0;
    std::uint32_t cp = 0;
    std::uint8_t lower = 0x80;
    std::uint8_t upper = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        cp = b0 & 0x0Fu;
        lower = b0 == 0xE0 ? 0xA0 : 0x80;
        upper = b0 == 0xED ? 0x9F : 0xBF;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        cp = b0 & 0x07u;
        lower = b0 == 0xF0 ? 0x90 : 0x80;
        upper = b0 == 0xF4 ? 0x8F : 0xBF;
    } else {
        return std::nullopt;
    }
    if (s.size() - pos < length)
        return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        const auto b = static_cast<std::uint8_t>(s[pos + k]);
        if (b < lower || b > upper)
            return std::nullopt;
        lower = 0x80;
        upper = 0xBF;
        cp = (cp << 6) | (b & 0x3Fu);
    }
    return Decoded{cp, length};
}

// Text may hold any bytes: an invalid byte becomes a value outside Unicode,
// which only '*', '?' and negated classes match.
Decoded decode_text(std::string_view text, std::size_t pos) {
    if (auto d = decode_utf8(text, pos))
        return *d;
    return Decoded{kInvalidByteBase + static_cast<std::uint8_t>(text[pos]), 1};
}

Error glob_error(std::string what, std::string_view pattern) {
    return make_error("glob", "Glob: " + std::move(what) + " in pattern \"" + std::string(pattern) + "\"");
}

bool in_named_class(std::string_view name, std::uint32_t c) {
    const bool upper = c >= 'A' && c <= 'Z';
    const bool lower = c >= 'a' && c <= 'z';
    const bool digit = c >= '0' && c <= '9';
    const bool graph = c >= 0x21 && c <= 0x7E;
    if (name == "alpha")
        return upper || lower;
    if (name == "digit")
        return digit;
    if (name == "alnum")
        return upper || lower || digit;
    if (name == "upper")
        return upper;
    if (name == "lower")
        return lower;
    if (name == "xdigit")
        return digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (name == "space")
        return c == ' ' || (c >= 0x09 && c <= 0x0D);
    if (name == "blank")
        return c == ' ' || c == '\t';
    if (name == "punct")
        return graph && !upper && !lower && !digit;
    if (name == "graph")
        return graph;
    if (name == "print")
        return graph || c == ' ';
    if (name == "cntrl")
        return c < 0x20 || c == 0x7F;
    return false;
}

bool is_named_class(std::string_view name) {
    for (std::string_view known : {"alpha", "digit", "alnum", "upper", "lower", "xdigit", "space", "blank",
                                   "punct", "graph", "print", "cntrl"}) {
        if (name == known)
            return true;
    }
    return false;
}

struct ClassScan {
    std::size_t end; // index just past the closing ']'
    bool matched;
};

// Reads one class member character at `pos`, honouring a backslash escape.
Result<Decoded> class_char(std::string_view pattern, std::size_t pos) {
    std::size_t skip = 0;
    if (pattern[pos] == '\\') {
        skip = 1;
        if (pos + 1 >= pattern.size())
            return glob_error("trailing backslash", pattern);
    }
    const auto d = decode_utf8(pattern, pos + skip);
    if (!d)
        return glob_error("invalid UTF-8", pattern);
    return Decoded{d->code_point, d->length + skip};
}

// Scans the class opening at `open` (pattern[open] == '['). With a character
// it also says whether that character is in the class; `compile` calls it
// without one to validate the pattern.
Result<ClassScan> scan_class(std::string_view pattern, std::size_t open, std::optional<std::uint32_t> c) {
    std::size_t i = open + 1;
    bool negated = false;
    if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
        negated = true;
        ++i;
    }
    bool matched = false;
    bool first = true;
    while (true) {
        if (i >= pattern.size())
            return glob_error("unterminated '[' at offset " + std::to_string(open), pattern);
        // A ']' first in the class is a member, not the end.
        if (pattern[i] == ']' && !first)
            return ClassScan{i + 1, matched != negated};
        first = false;

        if (pattern.compare(i, 2, "[:") == 0) {
            const auto close = pattern.find(":]", i + 2);
            if (close != std::string_view::npos) {
                const std::string_view name = pattern.substr(i + 2, close - i - 2);
                if (!is_named_class(name))
                    return glob_error("unknown character class \"[:" + std::string(name) + ":]\"", pattern);
                if (c && in_named_class(name, *c))
                    matched = true;
                i = close + 2;
                continue;
            }
        }

        auto low = class_char(pattern, i);
        if (!low)
            return std::move(low).error();
        i += low->length;
        std::uint32_t high = low->code_point;
        // "a-z" is a range unless the '-' is last ("[a-]" holds 'a' and '-').
        if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
            auto end = class_char(pattern, i + 1);
            if (!end)
                return std::move(end).error();
            high = end->code_point;
            if (high < low->code_point)
                return glob_error(
                    "reversed range \"" +
                        std::string(pattern.substr(i - low->length, end->length + 1 + low->length)) + "\"",
                    pattern);
            i += 1 + end->length;
        }
        if (c && *c >= low->code_point && *c <= high)
            matched = true;
    }
}

} // namespace

Result<GlobPattern> GlobPattern::compile(std::string pattern) {
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '[') {
            auto scan = scan_class(pattern, i, std::nullopt);
            if (!scan)
                return std::move(scan).error();
            i = scan->end;
            continue;
        }
        std::size_t skip = 0;
        if (c == '\\') {
            if (i + 1 >= pattern.size())
                return glob_error("trailing backslash", pattern);
            skip = 1;
        }
        const auto d = decode_utf8(pattern, i + skip);
        if (!d)
            return glob_error("invalid UTF-8 at offset " + std::to_string(i + skip), pattern);
        i += skip + d->length;
    }
    return GlobPattern(std::move(pattern));
}

bool GlobPattern::matches(std::string_view text) const {
    const std::string_view pattern = m_pattern;
    std::size_t p = 0;
    std::size_t t = 0;
    // Where to resume after the last '*': the pattern just past it and the
    // text position it has swallowed up to. Retrying only the last star keeps
    // matching O(pattern x text) instead of exponential.
    std::optional<std::size_t> star_p;
    std::size_t star_t = 0;

    while (t < text.size()) {
        if (p < pattern.size()) {
            const char pc = pattern[p];
            if (pc == '*') {
                star_p = ++p;
                star_t = t;
                continue;
            }
            const Decoded tc = decode_text(text, t);
            bool matched = false;
            std::size_t next_p = p;
            if (pc == '?') {
                matched = true;
                next_p = p + 1;
            } else if (pc == '[') {
                // compile() validated the class, so the scan cannot fail.
                const auto scan = scan_class(pattern, p, tc.code_point);
                matched = scan.ok() && scan->matched;
                next_p = scan.ok() ? scan->end : pattern.size();
            } else {
                const std::size_t skip = pc == '\\' ? 1 : 0;
                const auto d = decode_utf8(pattern, p + skip);
                matched = d && d->code_point == tc.code_point;
                next_p = p + skip + (d ? d->length : 1);
            }
            if (matched) {
                p = next_p;
                t += tc.length;
                continue;
            }
        }
        if (!star_p)
            return false;
        p = *star_p;
        star_t += decode_text(text, star_t).length;
        t = star_t;
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace tavrin::base

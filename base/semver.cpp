/*
 * Parses, prints and orders Semantic Versioning strings, and reports every rejection as a "semver"
 * Error through Result. parse cuts the text at the first '+' and then at the first '-' before it.
 * It then checks the dotted core with parse_core_number and each identifier list with
 * parse_identifiers. compare orders core numbers, then pre-release identifiers through
 * compare_identifier, which depends on parse having already rejected leading zeros and values over
 * 64 bits.
 */
#include "base/semver.hpp"

#include <algorithm>
#include <limits>
#include <optional>

namespace tavrin::base {

namespace {

Error semver_error(std::string what) {
    return make_error("semver", "SemVer: " + std::move(what));
}

// The text in double quotes, with bytes outside printable ASCII written as
// \xNN so a message never carries control bytes or broken UTF-8.
std::string quote(std::string_view text) {
    // Example: a newline byte is written as \x0A and a double quote as \x22, so the quotes around
    // the result stay unambiguous.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && c != '"' && c != '\\') {
            out += c;
        } else {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        }
    }
    out += '"';
    return out;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// An empty string is not all digits, so an empty part or identifier always fails the numeric
// tests.
bool is_all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), is_digit);
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Parses a run of digits into a uint64, or nothing when it does not fit.
std::optional<std::uint64_t> to_uint64(std::string_view digits) {
    // The caller passes digits only; an empty run would give 0, but the callers never pass one.
    std::uint64_t value = 0;
    for (const char c : digits) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // This tests overflow before multiplying: value * 10 + digit fits exactly when value <=
        // (max - digit) / 10.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// Checks run in order: missing, non-digit, leading zero, then too big. So "01" reports the leading
// zero and "1x" reports that it is not a number.
Result<std::uint64_t> parse_core_number(std::string_view part, const char* name) {
    if (part.empty())
        return semver_error(std::string("missing ") + name + " version");
    if (!is_all_digits(part))
        return semver_error(std::string(name) + " version " + quote(part) + " is not a number");
    if (part.size() > 1 && part[0] == '0')
        return semver_error(std::string("leading zero in ") + name + " version");
    const auto value = to_uint64(part);
    if (!value)
        return semver_error(std::string(name) + " version " + std::string(part) + " does not fit in 64 bits");
    return *value;
}

// Splits a dot-separated list of identifiers and checks each one. `kind` is
// "pre-release" or "build"; only pre-release numbers carry the numeric rules,
// since build identifiers are opaque ("001" is a valid build identifier).
Result<std::vector<std::string>> parse_identifiers(std::string_view text, const char* kind,
                                                   bool numeric_rules) {
    std::vector<std::string> identifiers;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string_view id =
            text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
        // Covers an empty list, as in "1.0.0-", and also a doubled or trailing dot, as in
        // "alpha..1" or "alpha.".
        if (id.empty())
            return semver_error(std::string("empty ") + kind + " identifier");
        for (const char c : id) {
            if (!is_identifier_char(c))
                return semver_error(std::string("invalid character in ") + kind + " identifier " + quote(id) +
                                    " (allowed: 0-9 A-Z a-z -)");
        }
        // Only purely numeric pre-release identifiers are constrained; "0a" and "-01" are
        // alphanumeric and pass.
        if (numeric_rules && is_all_digits(id)) {
            if (id.size() > 1 && id[0] == '0')
                return semver_error(std::string("leading zero in numeric ") + kind + " identifier " +
                                    quote(id));
            if (!to_uint64(id))
                return semver_error(std::string("numeric ") + kind + " identifier " + std::string(id) +
                                    " does not fit in 64 bits");
        }
        identifiers.emplace_back(id);
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    return identifiers;
}

std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i != 0)
            out += '.';
        out += parts[i];
    }
    return out;
}

// Numeric identifiers carry no leading zeros and fit in 64 bits (parse
// guarantees both), so a shorter one is the smaller one and equal lengths
// compare as text.
std::strong_ordering compare_numeric(std::string_view a, std::string_view b) {
    // Example: "9" is below "10" by length, and "12" is below "21" by text.
    if (a.size() != b.size())
        return a.size() <=> b.size();
    return a.compare(b) <=> 0;
}

// A numeric identifier always ranks below an alphanumeric one, so "1" comes before "alpha".
std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
    const bool a_numeric = is_all_digits(a);
    const bool b_numeric = is_all_digits(b);
    if (a_numeric && b_numeric)
        return compare_numeric(a, b);
    if (a_numeric != b_numeric)
        return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    // ASCII order: compare as unsigned bytes, which for [0-9A-Za-z-] is plain
    // character order.
    return a.compare(b) <=> 0;
}

} // namespace

Result<SemVer> SemVer::parse(std::string_view text) {
    if (text.empty())
        return semver_error("empty version");
    if (std::any_of(text.begin(), text.end(), is_space))
        return semver_error("whitespace in version " + quote(text));
    if (text[0] == 'v' || text[0] == 'V')
        return semver_error("leading \"" + std::string(1, text[0]) + "\" is not allowed");

    // The build metadata starts at the first '+'; the pre-release at the first
    // '-' before it (later hyphens belong to identifiers).
    std::string_view rest = text;
    std::optional<std::string_view> build_text;
    // Example: "1.0.0-rc-1+build-7" gives build "build-7", pre-release "rc-1" and core "1.0.0". A
    // hyphen that appears only after the '+' is not treated as a pre-release start.
    if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
        build_text = rest.substr(plus + 1);
        rest = rest.substr(0, plus);
    }
    std::optional<std::string_view> pre_text;
    if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
        pre_text = rest.substr(dash + 1);
        rest = rest.substr(0, dash);
    }

    std::vector<std::string_view> parts;
    // Empty parts are kept, so "1..2" fails as a missing minor version in parse_core_number rather
    // than being skipped.
    for (std::size_t start = 0;;) {
        const auto dot = rest.find('.', start);
        parts.push_back(rest.substr(start, dot == std::string_view::npos ? rest.npos : dot - start));
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }

    SemVer version;
    const char* const names[] = {"major", "minor", "patch"};
    std::uint64_t* const fields[] = {&version.major, &version.minor, &version.patch};
    // The first three parts are parsed before the count is checked, so "1.2.x.4" reports the bad
    // "x" before reporting the extra number.
    for (std::size_t i = 0; i < 3; ++i) {
        if (i >= parts.size())
            return semver_error(std::string("missing ") + names[i] + " version");
        auto number = parse_core_number(parts[i], names[i]);
        if (!number)
            return std::move(number).error();
        *fields[i] = *number;
    }
    if (parts.size() > 3)
        return semver_error("more than three numbers in version core " + quote(rest));

    if (pre_text) {
        auto ids = parse_identifiers(*pre_text, "pre-release", true);
        if (!ids)
            return std::move(ids).error();
        version.pre_release = std::move(*ids);
    }
    if (build_text) {
        auto ids = parse_identifiers(*build_text, "build", false);
        if (!ids)
            return std::move(ids).error();
        version.build = std::move(*ids);
    }
    return version;
}

// For any version parse accepted, this reproduces the original text: numbers carry no leading
// zeros and identifiers are stored as written.
std::string SemVer::to_string() const {
    std::string out = std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
    if (!pre_release.empty())
        out += '-' + join(pre_release);
    if (!build.empty())
        out += '+' + join(build);
    return out;
}

// Build metadata is never consulted, so "1.0.0+a" and "1.0.0+b" compare equal.
std::strong_ordering SemVer::compare(const SemVer& other) const {
    if (auto c = major <=> other.major; c != 0)
        return c;
    if (auto c = minor <=> other.minor; c != 0)
        return c;
    if (auto c = patch <=> other.patch; c != 0)
        return c;
    // A release outranks any of its pre-releases.
    if (pre_release.empty() || other.pre_release.empty())
        return pre_release.empty() <=> other.pre_release.empty();
    // Identifiers are compared pairwise over the shared prefix.
    const std::size_t common = std::min(pre_release.size(), other.pre_release.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (auto c = compare_identifier(pre_release[i], other.pre_release[i]); c != 0)
            return c;
    }
    // When one list is a prefix of the other, the longer list is greater: 1.0.0-alpha is below
    // 1.0.0-alpha.1.
    return pre_release.size() <=> other.pre_release.size();
}

} // namespace tavrin::base

// Domain to ASCII: UTS #46 ToASCII with the URL Standard's settings
// (non-transitional, CheckHyphens false, CheckBidi true, CheckJoiners true,
// UseSTD3ASCIIRules false, VerifyDnsLength false), built on libidn2.
//
// libidn2 (2.3) differs from those settings in three ways, and the code below
// works around each where that can be done soundly:
// - It rejects hyphens at the start or end of a label and in positions 3-4
//   (CheckHyphens true), and labels over 63 bytes (VerifyDnsLength true), also
//   for plain ASCII labels. So labels are processed one at a time and ASCII
//   labels never reach it; for other labels see encode_label().
// - In non-transitional mode it also applies IDNA2008's code point rules, which
//   reject symbols that UTS #46 allows (U+2603 SNOWMAN, emoji). See
//   encode_label().
// - Its A-label round-trip check, and its Punycode decoder, refuse labels
//   holding ASCII such as "$" that UseSTD3ASCIIRules false allows, so A-labels
//   are decoded and checked here instead (see to_ascii_label()).
// Still open: non-ASCII labels whose A-label exceeds 63 bytes fail; and like
// libidn2 the Bidi rule is checked per label, not across the whole domain.

#include "base/url_internal.hpp"

#include <cstdlib>
#include <idn2.h>
#include <memory>
#include <vector>

namespace tavrin::base::url_detail {
namespace {

struct IdnFree {
    void operator()(char* p) const { idn2_free(p); }
};
using IdnString = std::unique_ptr<char, IdnFree>;

bool is_ascii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// Reads the code point at text[i] and moves i past it. The host parser
// sanitizes its input first, so the text is valid UTF-8.
char32_t next_code_point(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = std::min<std::size_t>(lead < 0x80   ? 1
                                                     : lead < 0xE0 ? 2
                                                     : lead < 0xF0 ? 3
                                                                   : 4,
                                                     text.size() - i);
    char32_t cp = length == 1   ? lead
                  : length == 2 ? (lead & 0x1F)
                  : length == 3 ? (lead & 0x0F)
                                : (lead & 0x07);
    for (std::size_t k = 1; k < length; ++k) {
        cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    i += length;
    return cp;
}

template <typename Predicate>
bool any_code_point(std::string_view text, Predicate predicate) {
    for (std::size_t i = 0; i < text.size();) {
        if (predicate(next_code_point(text, i))) {
            return true;
        }
    }
    return false;
}

// The label separators: FULL STOP and the three that UTS #46 maps onto it.
bool is_label_separator(char32_t cp) {
    return cp == 0x2E || cp == 0x3002 || cp == 0xFF0E || cp == 0xFF61;
}

// The four deviation characters, the only code points that transitional and
// non-transitional processing treat differently.
bool is_deviation(char32_t cp) {
    return cp == 0xDF || cp == 0x3C2 || cp == 0x200C || cp == 0x200D;
}

// The blocks holding every right-to-left (R, AL) and Arabic-number (AN) code
// point; a domain with none of them is not a Bidi domain name.
bool may_be_right_to_left(char32_t cp) {
    return (cp >= 0x0590 && cp <= 0x08FF) || (cp >= 0xFB1D && cp <= 0xFDFF) ||
           (cp >= 0xFE70 && cp <= 0xFEFF) || (cp >= 0x10800 && cp <= 0x10FFF) ||
           (cp >= 0x1E800 && cp <= 0x1EFFF);
}

bool contains_right_to_left(std::string_view text) {
    return any_code_point(text, may_be_right_to_left);
}

bool contains_deviation_or_right_to_left(std::string_view text) {
    return any_code_point(text, [](char32_t cp) { return is_deviation(cp) || may_be_right_to_left(cp); });
}

struct Attempt {
    int rc = IDN2_OK;
    std::string out;
};

Attempt idn2_to_ascii(const std::string& label, int flags) {
    char* raw = nullptr;
    Attempt attempt;
    attempt.rc = idn2_to_ascii_8z(label.c_str(), &raw, flags);
    IdnString owned(raw);
    if (attempt.rc == IDN2_OK && raw != nullptr) {
        attempt.out = raw;
    }
    return attempt;
}

bool starts_with_ace_prefix(std::string_view label) {
    return label.size() >= 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' &&
           label[2] == '-' && label[3] == '-';
}

// The Unicode form of an ASCII domain: each A-label decoded, the rest as is.
std::optional<std::string> to_unicode(std::string_view ascii) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = std::min(ascii.find('.', start), ascii.size());
        const std::string_view label = ascii.substr(start, dot - start);
        if (starts_with_ace_prefix(label)) {
            const auto decoded = punycode_decode(label.substr(4));
            if (!decoded) {
                return std::nullopt;
            }
            out += *decoded;
        } else {
            out += label;
        }
        if (dot == ascii.size()) {
            return out;
        }
        out.push_back('.');
        start = dot + 1;
    }
}

Error idna_error(int rc) {
    return url_error(std::string("domain is not a valid international name (") + idn2_strerror_name(rc) +
                     ")");
}

// The ASCII form of one label that holds non-ASCII text. Sets used_transitional
// when the symbol fallback below produced the result.
Result<std::string> encode_label(const std::string& label, bool& used_transitional) {
    if (label.find('\0') != std::string::npos) {
        // libidn2 reads C strings and would drop everything after it.
        return url_error("domain contains a forbidden code point");
    }
    std::string work = label;
    Attempt attempt = idn2_to_ascii(work, IDN2_NONTRANSITIONAL | IDN2_NO_ALABEL_ROUNDTRIP);

    // Hyphens: "+" behaves like "-" in every check UTS #46 makes (valid,
    // unmapped, never composes, Bidi class ES, not joining), and Punycode's
    // encoded part does not depend on the values of ASCII characters. So encode
    // with each "-" as "+" and turn them back in the ASCII result.
    std::size_t substituted = 0;
    if ((attempt.rc == IDN2_HYPHEN_STARTEND || attempt.rc == IDN2_2HYPHEN) &&
        work.find('+') == std::string::npos) {
        for (char& c : work) {
            if (c == '-') {
                c = '+';
                ++substituted;
            }
        }
        attempt = idn2_to_ascii(work, IDN2_NONTRANSITIONAL | IDN2_NO_ALABEL_ROUNDTRIP);
    }

    // Symbols: for text without deviation characters transitional processing
    // equals non-transitional processing, and libidn2 applies no IDNA2008 code
    // point rules there. It skips the Bidi rule too, so the fallback is taken
    // only where the rule has nothing to check: no right-to-left text (the
    // caller checks the rest of the domain).
    bool symbol_fallback = false;
    if (attempt.rc == IDN2_DISALLOWED && !contains_deviation_or_right_to_left(work)) {
        attempt = idn2_to_ascii(work, IDN2_TRANSITIONAL | IDN2_NO_ALABEL_ROUNDTRIP);
        symbol_fallback = attempt.rc == IDN2_OK;
    }
    if (attempt.rc != IDN2_OK) {
        return idna_error(attempt.rc);
    }
    // Swapped rather than move-constructed: GCC 12 at -O2 reports a false
    // maybe-uninitialized on the moved-into string's inline buffer.
    std::string result;
    result.swap(attempt.out);

    if (substituted > 0) {
        // Only the ASCII part of an A-label (before its last "-") or a label
        // that became all ASCII holds the stand-ins. Any other "+" there came
        // from mapping (say U+FF0B) and would be ambiguous.
        const bool a_label = result.starts_with("xn--");
        const std::size_t basic_end = a_label ? result.rfind('-') : result.size();
        const std::size_t basic_begin = a_label ? 4 : 0;
        std::size_t plus = 0;
        for (std::size_t i = basic_begin; i < basic_end; ++i) {
            if (result[i] == '+') {
                result[i] = '-';
                ++plus;
            }
        }
        if (plus != substituted) {
            return url_error("domain label has hyphens that cannot be encoded");
        }
        // With its hyphens back the mapped label must not look like an A-label.
        const auto decoded = a_label ? to_unicode(result) : std::optional<std::string>(result);
        if (!decoded || decoded->starts_with("xn--")) {
            return url_error("domain label has hyphens that cannot be encoded");
        }
    }
    if (symbol_fallback) {
        // The label must still be free of text that the fallback mishandles
        // once A-labels in it are decoded.
        const auto decoded = to_unicode(result);
        if (!decoded || contains_deviation_or_right_to_left(*decoded)) {
            return url_error("domain label mixes symbols with right-to-left or joiner text");
        }
        used_transitional = true;
    }
    return result;
}

// ToASCII of one label (separators already split off).
Result<std::string> to_ascii_label(std::string_view label, bool& used_transitional) {
    if (label.empty()) {
        return std::string();
    }
    if (!is_ascii(label)) {
        return encode_label(std::string(label), used_transitional);
    }
    std::string lower(label);
    for (char& c : lower) {
        c = ascii_lower(c);
    }
    if (!starts_with_ace_prefix(lower)) {
        return lower;
    }
    // An A-label is valid when it decodes to non-ASCII text that encodes back
    // to the same A-label: then mapping left it unchanged and every check
    // above passed on its Unicode form. libidn2 encodes no label longer than
    // 63 bytes, so longer ones are refused before decoding costs quadratic time.
    if (lower.size() > IDN2_LABEL_MAX_LENGTH) {
        return url_error("domain has an A-label longer than 63 bytes");
    }
    const auto decoded = to_unicode(lower);
    if (!decoded || decoded->empty() || is_ascii(*decoded)) {
        return url_error("domain has an invalid Punycode label");
    }
    auto encoded = encode_label(*decoded, used_transitional);
    if (!encoded) {
        return encoded;
    }
    if (*encoded != lower) {
        return url_error("domain has an A-label that is not in its canonical form");
    }
    return lower;
}

} // namespace

Result<std::string> domain_to_ascii(std::string_view domain) {
    std::string result;
    bool used_transitional = false;
    std::size_t label_start = 0;
    for (std::size_t i = 0;;) {
        const std::size_t here = i;
        const bool at_end = i >= domain.size();
        if (!at_end && !is_label_separator(next_code_point(domain, i))) {
            continue;
        }
        auto label = to_ascii_label(domain.substr(label_start, here - label_start), used_transitional);
        if (!label) {
            return label;
        }
        result += *label;
        if (at_end) {
            break;
        }
        result.push_back('.');
        label_start = i;
    }
    if (used_transitional) {
        // A symbol label was encoded without the Bidi rule; that is only right
        // when no label of the domain is right-to-left.
        const auto decoded = to_unicode(result);
        if (!decoded || contains_right_to_left(*decoded)) {
            return url_error("domain mixes symbols with right-to-left labels");
        }
    }
    if (result.empty()) {
        return url_error("domain is empty after IDNA processing");
    }
    return result;
}

} // namespace tavrin::base::url_detail

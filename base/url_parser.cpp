// The basic URL parser: a state machine over the input's bytes. Every
// decision is taken on an ASCII byte; other bytes are copied or
// percent-encoded as they stand, which is exact for UTF-8 input.

#include "base/url.hpp"
#include "base/url_internal.hpp"

namespace tavrin::base {

using namespace url_detail;

namespace {

// One state for each step of the machine; step() calls the member of the same name for the byte at
// m_pointer, and each member picks the next state.
enum class State {
    SchemeStart,
    Scheme,
    NoScheme,
    SpecialRelativeOrAuthority,
    PathOrAuthority,
    Relative,
    RelativeSlash,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    Host,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
};

// Returned by c() when the pointer is outside the input; it cannot equal any byte, which c() gives
// as 0 to 255.
constexpr int end_of_input = -1;

// Two bytes, an ASCII letter then ':' or '|': "C:" and "c|" match, "C:/" does not.
bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}

// Only the ':' spelling counts, so "C|" is a drive letter but not a normalized one.
bool is_normalized_windows_drive_letter(std::string_view s) {
    return is_windows_drive_letter(s) && s[1] == ':';
}

// The drive letter must be all of s or be followed by '/', '\', '?' or '#': "c:/x" and "c:" match,
// "c:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) {
        return false;
    }
    return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

// ASCII-only lowering, so "%2E" and "%2e" compare equal in the dot-segment tests below.
std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = ascii_lower(c);
    }
    return out;
}

bool is_single_dot_segment(std::string_view s) {
    return s == "." || lowered(s) == "%2e";
}

// Any mix of "." and "%2e" in either case, e.g. ".%2E" counts as "..".
bool is_double_dot_segment(std::string_view s) {
    const std::string l = lowered(s);
    return l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// Strips leading and trailing C0 controls and spaces, removes every tab and
// newline, and replaces ill-formed UTF-8.
std::string preprocess(std::string_view raw) {
    // Every byte up to 0x20 counts as a C0 control or space here; bytes from 0x80 up compare above
    // it and are never trimmed.
    std::size_t begin = 0;
    std::size_t end = raw.size();
    while (begin < end && static_cast<unsigned char>(raw[begin]) <= 0x20) {
        ++begin;
    }
    while (end > begin && static_cast<unsigned char>(raw[end - 1]) <= 0x20) {
        --end;
    }
    std::string cleaned;
    cleaned.reserve(end - begin);
    // Tabs and newlines are dropped even inside the URL, so "ht\ntp:" reads as "http:".
    for (char c : raw.substr(begin, end - begin)) {
        if (c != '\t' && c != '\n' && c != '\r') {
            cleaned.push_back(c);
        }
    }
    return utf8_sanitize(cleaned);
}

} // namespace

// Parses one input against an optional base and is used once: run() consumes the state, the buffer
// and m_url.
class UrlParser {
public:
    UrlParser(std::string input, const Url* base) : m_input(std::move(input)), m_base(base) {}

    // Each step handles the byte at m_pointer, then the pointer moves on by one. A state that
    // decrements the pointer makes the next state see the same byte again. One step always runs
    // with c() at end_of_input, and a state that rewinds there passes the end on to the next
    // state.
    Result<Url> run() {
        for (;;) {
            if (!step()) {
                return std::move(m_error);
            }
            if (m_pointer >= static_cast<std::ptrdiff_t>(m_input.size())) {
                break;
            }
            ++m_pointer;
        }
        return std::move(m_url);
    }

private:
    // Also covers m_pointer == -1, set when the parser restarts from the beginning.
    int c() const {
        if (m_pointer < 0 || m_pointer >= static_cast<std::ptrdiff_t>(m_input.size())) {
            return end_of_input;
        }
        return static_cast<unsigned char>(m_input[static_cast<std::size_t>(m_pointer)]);
    }

    // The input after the current code point.
    std::string_view remaining() const {
        // Empty at or past the last byte; at pointer -1 it is the whole input.
        const auto next = static_cast<std::size_t>(m_pointer + 1);
        return next >= m_input.size() ? std::string_view() : std::string_view(m_input).substr(next);
    }

    // The input from the current code point on.
    std::string_view rest() const {
        const auto here = static_cast<std::size_t>(m_pointer);
        return here >= m_input.size() ? std::string_view() : std::string_view(m_input).substr(here);
    }

    // Reads the URL's current scheme. The relative and file states set it from the base or to
    // "file" before they ask.
    bool is_special() const { return is_special_scheme(m_url.m_scheme); }

    // Every false return from a state goes through here or through set_host_from_buffer, so
    // m_error is always set when run() returns it.
    bool fail(std::string what) {
        m_error = url_error(std::move(what));
        return false;
    }

    void shorten_path() {
        auto& path = m_url.m_path;
        if (m_url.m_scheme == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) {
            return;
        }
        if (!path.empty()) {
            path.pop_back();
        }
    }

    bool step() {
        switch (m_state) {
        case State::SchemeStart:
            return scheme_start();
        case State::Scheme:
            return scheme();
        case State::NoScheme:
            return no_scheme();
        case State::SpecialRelativeOrAuthority:
            return special_relative_or_authority();
        case State::PathOrAuthority:
            return path_or_authority();
        case State::Relative:
            return relative();
        case State::RelativeSlash:
            return relative_slash();
        case State::SpecialAuthoritySlashes:
            return special_authority_slashes();
        case State::SpecialAuthorityIgnoreSlashes:
            return special_authority_ignore_slashes();
        case State::Authority:
            return authority();
        case State::Host:
            return host();
        case State::Port:
            return port();
        case State::File:
            return file();
        case State::FileSlash:
            return file_slash();
        case State::FileHost:
            return file_host();
        case State::PathStart:
            return path_start();
        case State::Path:
            return path();
        case State::OpaquePath:
            return opaque_path();
        case State::Query:
            return query();
        case State::Fragment:
            return fragment();
        }
        return fail("parser reached an unknown state");
    }

    // A first byte that is not a letter means there is no scheme. The byte is reprocessed in
    // NoScheme.
    bool scheme_start() {
        if (c() != end_of_input && is_ascii_alpha(static_cast<unsigned char>(c()))) {
            m_buffer.push_back(ascii_lower(static_cast<char>(c())));
            m_state = State::Scheme;
        } else {
            m_state = State::NoScheme;
            --m_pointer;
        }
        return true;
    }

    // Scheme bytes are lowered as they are collected, so "HTTP:" gives "http".
    bool scheme() {
        const int ch = c();
        if (ch != end_of_input &&
            (is_ascii_alphanumeric(static_cast<unsigned char>(ch)) || ch == '+' || ch == '-' || ch == '.')) {
            m_buffer.push_back(ascii_lower(static_cast<char>(ch)));
            return true;
        }
        if (ch == ':') {
            // The buffer is cleared after the move because a moved-from string's contents are
            // unspecified.
            m_url.m_scheme = std::move(m_buffer);
            m_buffer.clear();
            if (m_url.m_scheme == "file") {
                m_state = State::File;
            } else if (is_special() && m_base != nullptr && m_base->m_scheme == m_url.m_scheme) {
                m_state = State::SpecialRelativeOrAuthority;
            } else if (is_special()) {
                m_state = State::SpecialAuthoritySlashes;
            } else if (remaining().starts_with('/')) {
                m_state = State::PathOrAuthority;
                ++m_pointer;
            } else {
                // Engages the optional with an empty string, which opaque_path appends to.
                m_url.m_opaque_path = std::string();
                m_state = State::OpaquePath;
            }
            return true;
        }
        // Not a scheme after all: start over without one.
        m_buffer.clear();
        // This includes input that ends with no ':'. Pointer -1 plus run()'s increment rereads the
        // whole input from byte 0.
        m_state = State::NoScheme;
        m_pointer = -1;
        return true;
    }

    bool no_scheme() {
        if (m_base == nullptr) {
            return fail("relative URL without a base");
        }
        // Against an opaque-path base only a bare fragment resolves: "#f" against "mailto:x"
        // copies the scheme, path and query. The '#' is consumed here.
        if (m_base->has_opaque_path()) {
            if (c() != '#') {
                return fail("relative URL against a base with an opaque path");
            }
            m_url.m_scheme = m_base->m_scheme;
            m_url.m_opaque_path = m_base->m_opaque_path;
            m_url.m_query = m_base->m_query;
            m_url.m_fragment = std::string();
            m_state = State::Fragment;
            return true;
        }
        // The current byte is reprocessed in whichever relative state the base's scheme selects.
        m_state = m_base->m_scheme != "file" ? State::Relative : State::File;
        --m_pointer;
        return true;
    }

    bool special_relative_or_authority() {
        // For "//", the pointer moves onto the second slash, and run()'s increment moves past it.
        if (c() == '/' && remaining().starts_with('/')) {
            m_state = State::SpecialAuthorityIgnoreSlashes;
            ++m_pointer;
        } else {
            m_state = State::Relative;
            --m_pointer;
        }
        return true;
    }

    bool path_or_authority() {
        // Reached after one slash was skipped, so this '/' makes "//" and starts an authority.
        if (c() == '/') {
            m_state = State::Authority;
        } else {
            m_state = State::Path;
            --m_pointer;
        }
        return true;
    }

    void copy_base_authority() {
        m_url.m_username = m_base->m_username;
        m_url.m_password = m_base->m_password;
        m_url.m_host = m_base->m_host;
        m_url.m_port = m_base->m_port;
    }

    bool relative() {
        m_url.m_scheme = m_base->m_scheme;
        const int ch = c();
        // A leading slash means the base's path is not used. Whether the base's authority is used
        // depends on the next byte.
        if (ch == '/' || (is_special() && ch == '\\')) {
            m_state = State::RelativeSlash;
            return true;
        }
        copy_base_authority();
        m_url.m_path = m_base->m_path;
        m_url.m_query = m_base->m_query;
        // '?' swaps in an empty query and keeps the base's path. '#' keeps both. Input ending here
        // yields the base without its fragment.
        if (ch == '?') {
            m_url.m_query = std::string();
            m_state = State::Query;
        } else if (ch == '#') {
            m_url.m_fragment = std::string();
            m_state = State::Fragment;
        } else if (ch != end_of_input) {
            m_url.m_query.reset();
            shorten_path();
            m_state = State::Path;
            --m_pointer;
        }
        return true;
    }

    bool relative_slash() {
        const int ch = c();
        // A second slash brings in a new authority. Otherwise the input is an absolute path under
        // the base's host, and Path starts empty.
        if (is_special() && (ch == '/' || ch == '\\')) {
            m_state = State::SpecialAuthorityIgnoreSlashes;
        } else if (ch == '/') {
            m_state = State::Authority;
        } else {
            copy_base_authority();
            m_state = State::Path;
            --m_pointer;
        }
        return true;
    }

    bool special_authority_slashes() {
        // Skips a "//" pair if present. Either way the next state skips any further slashes and
        // backslashes.
        if (c() == '/' && remaining().starts_with('/')) {
            ++m_pointer;
        } else {
            --m_pointer;
        }
        m_state = State::SpecialAuthorityIgnoreSlashes;
        return true;
    }

    bool special_authority_ignore_slashes() {
        // Remains in this state while the byte is a slash, so "http:\\\\//host" still reaches the
        // authority at 'h'.
        if (c() != '/' && c() != '\\') {
            m_state = State::Authority;
            --m_pointer;
        }
        return true;
    }

    bool authority() {
        const int ch = c();
        // Text up to each '@' is userinfo. A later '@' means the earlier one was part of it, so
        // "%40" is put back in front of the buffer.
        if (ch == '@') {
            if (m_at_sign_seen) {
                m_buffer.insert(0, "%40");
            }
            m_at_sign_seen = true;
            // The first ':' ever seen switches to the password and is dropped. Later colons are
            // encoded. The flag persists, so "a:b@c@h" puts "b" and "%40c" into the password.
            for (char b : m_buffer) {
                if (b == ':' && !m_password_token_seen) {
                    m_password_token_seen = true;
                    continue;
                }
                std::string& target = m_password_token_seen ? m_url.m_password : m_url.m_username;
                append_percent_encoded(target, static_cast<unsigned char>(b), EncodeSet::Userinfo);
            }
            m_buffer.clear();
        } else if (ch == end_of_input || ch == '/' || ch == '?' || ch == '#' ||
                   (is_special() && ch == '\\')) {
            if (m_at_sign_seen && m_buffer.empty()) {
                return fail("credentials are followed by no host");
            }
            // Moves back over the buffered host text and one more, so after run()'s increment Host
            // starts at the first byte after the last '@'.
            m_pointer -= static_cast<std::ptrdiff_t>(m_buffer.size()) + 1;
            m_buffer.clear();
            m_state = State::Host;
        } else {
            m_buffer.push_back(static_cast<char>(ch));
        }
        return true;
    }

    bool set_host_from_buffer() {
        // Non-special schemes get an opaque host. The host parser's own error is passed out
        // unchanged.
        auto parsed = parse_host(m_buffer, !is_special());
        if (!parsed) {
            m_error = std::move(parsed).error();
            return false;
        }
        m_url.m_host = std::move(*parsed);
        m_buffer.clear();
        return true;
    }

    bool host() {
        const int ch = c();
        // Inside brackets a ':' belongs to an IPv6 literal, as in "[::1]:80".
        if (ch == ':' && !m_inside_brackets) {
            if (m_buffer.empty()) {
                return fail("port is given without a host");
            }
            if (!set_host_from_buffer()) {
                return false;
            }
            m_state = State::Port;
        } else if (ch == end_of_input || ch == '/' || ch == '?' || ch == '#' ||
                   (is_special() && ch == '\\')) {
            --m_pointer;
            if (is_special() && m_buffer.empty()) {
                return fail("host is missing");
            }
            if (!set_host_from_buffer()) {
                return false;
            }
            m_state = State::PathStart;
        } else {
            if (ch == '[') {
                m_inside_brackets = true;
            } else if (ch == ']') {
                m_inside_brackets = false;
            }
            m_buffer.push_back(static_cast<char>(ch));
        }
        return true;
    }

    bool port() {
        const int ch = c();
        if (ch != end_of_input && is_ascii_digit(static_cast<unsigned char>(ch))) {
            m_buffer.push_back(static_cast<char>(ch));
            return true;
        }
        if (ch == end_of_input || ch == '/' || ch == '?' || ch == '#' || (is_special() && ch == '\\')) {
            if (!m_buffer.empty()) {
                // The range is checked after each digit, so the sum stays below 655360 and cannot
                // overflow. "0080" gives 80, and "70000" fails.
                std::uint32_t value = 0;
                for (char digit : m_buffer) {
                    value = value * 10 + static_cast<std::uint32_t>(digit - '0');
                    if (value > 65535) {
                        return fail("port is out of range");
                    }
                }
                const auto number = static_cast<std::uint16_t>(value);
                if (default_port(m_url.m_scheme) == number) {
                    m_url.m_port.reset();
                } else {
                    m_url.m_port = number;
                }
                m_buffer.clear();
            }
            m_state = State::PathStart;
            --m_pointer;
            return true;
        }
        // Any other byte, e.g. "h:8a", fails the parse.
        return fail("port is not a number");
    }

    bool file() {
        m_url.m_scheme = "file";
        // Starts with an empty host, which a file base's host may replace below.
        m_url.m_host = std::string();
        const int ch = c();
        if (ch == '/' || ch == '\\') {
            m_state = State::FileSlash;
        } else if (m_base != nullptr && m_base->m_scheme == "file") {
            m_url.m_host = m_base->m_host;
            m_url.m_path = m_base->m_path;
            m_url.m_query = m_base->m_query;
            if (ch == '?') {
                m_url.m_query = std::string();
                m_state = State::Query;
            } else if (ch == '#') {
                m_url.m_fragment = std::string();
                m_state = State::Fragment;
            } else if (ch != end_of_input) {
                m_url.m_query.reset();
                if (!starts_with_windows_drive_letter(rest())) {
                    shorten_path();
                } else {
                    m_url.m_path.clear();
                }
                m_state = State::Path;
                --m_pointer;
            }
        } else {
            // With no file base, the input is a path from its first byte.
            m_state = State::Path;
            --m_pointer;
        }
        return true;
    }

    bool file_slash() {
        const int ch = c();
        if (ch == '/' || ch == '\\') {
            m_state = State::FileHost;
            return true;
        }
        if (m_base != nullptr && m_base->m_scheme == "file") {
            m_url.m_host = m_base->m_host;
            if (!starts_with_windows_drive_letter(rest()) && !m_base->m_path.empty() &&
                is_normalized_windows_drive_letter(m_base->m_path[0])) {
                m_url.m_path.push_back(m_base->m_path[0]);
            }
        }
        m_state = State::Path;
        --m_pointer;
        return true;
    }

    bool file_host() {
        const int ch = c();
        // Backslash always ends the host here because the scheme is "file".
        if (ch == end_of_input || ch == '/' || ch == '\\' || ch == '?' || ch == '#') {
            --m_pointer;
            if (is_windows_drive_letter(m_buffer)) {
                // A drive letter is no host: the path state takes the buffer
                // over as the path's first segment.
                m_state = State::Path;
            } else if (m_buffer.empty()) {
                m_url.m_host = std::string();
                m_state = State::PathStart;
            } else {
                if (!set_host_from_buffer()) {
                    return false;
                }
                // The host "localhost" is stored as an empty host.
                if (m_url.m_host == "localhost") {
                    m_url.m_host = std::string();
                }
                m_state = State::PathStart;
            }
        } else {
            m_buffer.push_back(static_cast<char>(ch));
        }
        return true;
    }

    bool path_start() {
        const int ch = c();
        if (is_special()) {
            m_state = State::Path;
            if (ch != '/' && ch != '\\') {
                --m_pointer;
            }
        } else if (ch == '?') {
            m_url.m_query = std::string();
            m_state = State::Query;
        } else if (ch == '#') {
            m_url.m_fragment = std::string();
            m_state = State::Fragment;
        } else if (ch != end_of_input) {
            m_state = State::Path;
            if (ch != '/') {
                --m_pointer;
            }
        }
        return true;
    }

    bool path() {
        const int ch = c();
        const bool slash = ch == '/' || (is_special() && ch == '\\');
        if (ch == end_of_input || slash || ch == '?' || ch == '#') {
            // ".." removes the last segment. When no slash follows, an empty segment is added so
            // the path keeps a trailing slash: "/a/b/.." gives "/a/".
            if (is_double_dot_segment(m_buffer)) {
                shorten_path();
                if (!slash) {
                    m_url.m_path.emplace_back();
                }
            } else if (is_single_dot_segment(m_buffer)) {
                if (!slash) {
                    m_url.m_path.emplace_back();
                }
            } else {
                // Only a first file segment is normalized: "C|" becomes "C:". This includes a
                // drive letter handed over by file_host.
                if (m_url.m_scheme == "file" && m_url.m_path.empty() && is_windows_drive_letter(m_buffer)) {
                    m_buffer[1] = ':';
                }
                m_url.m_path.push_back(std::move(m_buffer));
            }
            m_buffer.clear();
            if (ch == '?') {
                m_url.m_query = std::string();
                m_state = State::Query;
            } else if (ch == '#') {
                m_url.m_fragment = std::string();
                m_state = State::Fragment;
            }
            return true;
        }
        // Non-special URLs keep '\' as an ordinary path byte, encoded by the Path set.
        append_percent_encoded(m_buffer, static_cast<unsigned char>(ch), EncodeSet::Path);
        return true;
    }

    bool opaque_path() {
        const int ch = c();
        if (ch == '?' || ch == '#') {
            // Spaces that would end the path are dropped, so that the
            // serialization never ends the path in a space before "?" or "#".
            std::string& opaque = *m_url.m_opaque_path;
            while (!opaque.empty() && opaque.back() == ' ') {
                opaque.pop_back();
            }
            if (ch == '?') {
                m_url.m_query = std::string();
                m_state = State::Query;
            } else {
                m_url.m_fragment = std::string();
                m_state = State::Fragment;
            }
        } else if (ch != end_of_input) {
            // An opaque path only encodes C0 controls and bytes above ASCII; '/' and '\' stay as
            // they are.
            append_percent_encoded(*m_url.m_opaque_path, static_cast<unsigned char>(ch),
                                   EncodeSet::C0Control);
        }
        return true;
    }

    bool query() {
        const int ch = c();
        // Raw bytes are collected and encoded in one go when the query ends. Special schemes use
        // the wider SpecialQuery set.
        if (ch == '#' || ch == end_of_input) {
            const EncodeSet set = is_special() ? EncodeSet::SpecialQuery : EncodeSet::Query;
            *m_url.m_query += percent_encode(m_buffer, set);
            m_buffer.clear();
            if (ch == '#') {
                m_url.m_fragment = std::string();
                m_state = State::Fragment;
            }
        } else {
            m_buffer.push_back(static_cast<char>(ch));
        }
        return true;
    }

    bool fragment() {
        const int ch = c();
        if (ch != end_of_input) {
            // Every entry into Fragment first engages m_fragment, and each later byte is encoded
            // on its own.
            append_percent_encoded(*m_url.m_fragment, static_cast<unsigned char>(ch), EncodeSet::Fragment);
        }
        return true;
    }

    // Already preprocessed by parse().
    std::string m_input;
    // Not owned and may be null. It is dereferenced during run(), so it must stay valid until
    // run() returns.
    const Url* m_base;
    Url m_url;
    State m_state = State::SchemeStart;
    // Shared by the scheme, authority, host, port, file-host, path and query states. Each clears
    // it before handing over, except file_host for a drive letter.
    std::string m_buffer;
    bool m_at_sign_seen = false;
    bool m_inside_brackets = false;
    bool m_password_token_seen = false;
    // Signed so it can hold -1 and be moved back by the buffer's length.
    std::ptrdiff_t m_pointer = 0;
    Error m_error;
};

// Preprocessing happens before parsing, so the states never see tabs, newlines or ill-formed
// UTF-8.
Result<Url> Url::parse(std::string_view input, const Url* base) {
    UrlParser parser(preprocess(input), base);
    return parser.run();
}

} // namespace tavrin::base

/*
 * Parses a Content-Type header value with a small forward-only cursor and keeps only its type and
 * subtype, lower-cased. Parameters are checked for shape and then dropped, so " Text/HTML;
 * charset=\"utf-8\"" yields text and html, while "text / html" fails because no spaces are allowed
 * around the slash.
 */
#include "bridge/content_type.hpp"

namespace tavrin::bridge {

namespace {

// The token characters of HTTP header syntax: ASCII letters, digits and the listed punctuation.
bool is_token_char(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_space(char c) {
    return c == ' ' || c == '\t';
}

// ASCII-only lower-casing; every other byte passes through unchanged.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

class Cursor {
public:
    explicit Cursor(std::string_view text) : m_text(text) {}

    bool at_end() const { return m_pos >= m_text.size(); }
    // Callers check at_end first, since this indexes the view directly.
    char peek() const { return m_text[m_pos]; }
    void skip_spaces() {
        while (!at_end() && is_space(peek()))
            ++m_pos;
    }
    bool take(char c) {
        if (at_end() || peek() != c)
            return false;
        ++m_pos;
        return true;
    }
    // The longest run of token characters from here; empty when the next character is not one.
    std::string_view token() {
        const std::size_t start = m_pos;
        while (!at_end() && is_token_char(peek()))
            ++m_pos;
        return m_text.substr(start, m_pos - start);
    }
    // A quoted string with backslash escapes; false when it is not closed.
    bool quoted_string() {
        if (!take('"'))
            return false;
        while (!at_end()) {
            const char c = peek();
            ++m_pos;
            if (c == '"')
                return true;
            // A backslash swallows the next character, so \" does not end the string; a backslash
            // as the last character leaves the string unclosed.
            if (c == '\\') {
                if (at_end())
                    return false;
                ++m_pos;
            }
        }
        return false;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

} // namespace

std::optional<ContentType> parse_content_type(std::string_view text) {
    Cursor cursor(text);
    cursor.skip_spaces();
    const std::string_view type = cursor.token();
    if (type.empty() || !cursor.take('/'))
        return std::nullopt;
    const std::string_view subtype = cursor.token();
    if (subtype.empty())
        return std::nullopt;
    cursor.skip_spaces();
    while (cursor.take(';')) {
        cursor.skip_spaces();
        if (cursor.at_end())
            break; // a trailing ";" is harmless
        // No spaces are skipped around "=", so "charset = utf-8" is rejected.
        if (cursor.token().empty() || !cursor.take('='))
            return std::nullopt;
        if (!cursor.at_end() && cursor.peek() == '"') {
            if (!cursor.quoted_string())
                return std::nullopt;
        } else if (cursor.token().empty()) {
            return std::nullopt;
        }
        cursor.skip_spaces();
    }
    // Anything left over, such as a second slash or text after a parameter value, fails the whole
    // parse.
    if (!cursor.at_end())
        return std::nullopt;
    return ContentType{lower(type), lower(subtype)};
}

} // namespace tavrin::bridge

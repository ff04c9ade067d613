/*
 * Parses a small XML subset into an owned tree of XmlElement values and gives lookups on that
 * tree. parse_xml builds a Reader over the caller's text. Reader::document skips the prolog, calls
 * element for the root and then requires only white space or comments to follow. element recurses
 * for each child, decoding attribute values and character data through decode_entities, and stops
 * at any error by returning it up the chain. Reader keeps one cursor, m_pos, that every helper
 * moves forward. Names and strings are copied out, so the returned tree does not depend on the
 * input buffer.
 */
#include "xml_reader.hpp"

#include <cstdint>

namespace tavrin::packaging {

// Scans children in document order and returns the first match. The pointer points into the
// children vector, so it stays valid only while this element lives and its children are not
// changed.
const XmlElement* XmlElement::first_child(std::string_view child_name) const {
    for (const auto& child : children) {
        if (child.name == child_name) {
            return &child;
        }
    }
    return nullptr;
}

// Collects every matching child in document order, using the same pointer rules as first_child;
// the result is empty when nothing matches.
std::vector<const XmlElement*> XmlElement::children_named(std::string_view child_name) const {
    std::vector<const XmlElement*> found;
    for (const auto& child : children) {
        if (child.name == child_name) {
            found.push_back(&child);
        }
    }
    return found;
}

// Returns a copy of the first matching value. The parser refuses repeated keys, so for a parsed
// tree the first match is the only one.
std::optional<std::string> XmlElement::attribute(std::string_view attribute_name) const {
    for (const auto& [key, value] : attributes) {
        if (key == attribute_name) {
            return value;
        }
    }
    return std::nullopt;
}

namespace {

// Metadata files are a few levels deep; the bound keeps hostile input from
// exhausting the stack.
constexpr int kMaxDepth = 64;

// Every reader error uses the "xml" category, and its message starts with "XML reader: ".
base::Error fail(std::string what) {
    return base::make_error("xml", "XML reader: " + std::move(what));
}

// Only these four characters count as white space, which matches the XML definition.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Bytes of 0x80 and above are accepted, so UTF-8 names pass through without being decoded. The
// first character of a name is not checked separately.
bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

// Encodes a scalar value as 1 to 4 UTF-8 bytes. For example, U+00E9 becomes 0xC0|3 = 0xC3 and
// 0x80|0x29 = 0xA9. Callers have already refused 0, surrogates and values above 0x10FFFF.
void append_utf8(std::string& out, std::uint32_t code_point) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

// Used for both attribute values and text. It copies bytes through, replaces the five predefined
// entities and numeric references, and refuses a raw '<'.
base::Result<std::string> decode_entities(std::string_view raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '<') {
            return fail("'<' inside character data");
        }
        if (raw[i] != '&') {
            out += raw[i];
            continue;
        }
        // The entity runs to the next ';' anywhere later in the input, so text such as "&amp x;"
        // yields the name "amp x" and is refused as an unknown entity.
        std::size_t end = raw.find(';', i);
        if (end == std::string_view::npos) {
            return fail("unterminated entity reference");
        }
        std::string_view entity = raw.substr(i + 1, end - i - 1);
        if (entity == "amp") {
            out += '&';
        } else if (entity == "lt") {
            out += '<';
        } else if (entity == "gt") {
            out += '>';
        } else if (entity == "quot") {
            out += '"';
        } else if (entity == "apos") {
            out += '\'';
        } else if (entity.size() > 1 && entity[0] == '#') {
            bool hex = entity[1] == 'x';
            std::string_view digits = entity.substr(hex ? 2 : 1);
            // At most 6 digits means the value is at most 0xFFFFFF in hex, so the accumulation
            // below cannot overflow 32 bits. Any digit string longer than 6, hex or decimal, is
            // refused.
            if (digits.empty() || digits.size() > 6) {
                return fail("bad character reference &" + std::string(entity) + ";");
            }
            std::uint32_t code_point = 0;
            for (char c : digits) {
                int digit = -1;
                if (c >= '0' && c <= '9') {
                    digit = c - '0';
                } else if (hex && c >= 'a' && c <= 'f') {
                    digit = c - 'a' + 10;
                } else if (hex && c >= 'A' && c <= 'F') {
                    digit = c - 'A' + 10;
                }
                if (digit < 0) {
                    return fail("bad character reference &" + std::string(entity) + ";");
                }
                code_point = code_point * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
            }
            // NUL, values past U+10FFFF and UTF-16 surrogates cannot be encoded as characters. For
            // example, "&#x20AC;" passes and is written as E2 82 AC.
            if (code_point == 0 || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
                return fail("character reference out of range &" + std::string(entity) + ";");
            }
            append_utf8(out, code_point);
        } else {
            return fail("unknown entity &" + std::string(entity) + ";");
        }
        // Moves to the ';', and the loop's ++i then steps past it.
        i = end;
    }
    return out;
}

// A cursor (m_pos) over a borrowed view (m_in). The view must outlive the Reader, which parse_xml
// ensures by using a temporary.
class Reader {
public:
    explicit Reader(std::string_view document) : m_in(document) {}

    base::Result<XmlElement> document() {
        // A declaration is recognised only at offset 0, and its contents are skipped without
        // checks.
        if (m_in.substr(0, 5) == "<?xml") {
            std::size_t end = m_in.find("?>");
            if (end == std::string_view::npos) {
                return fail("unterminated XML declaration");
            }
            m_pos = end + 2;
        }
        // One DOCTYPE is allowed here, before the root; after the root the DOCTYPE is refused.
        if (auto skipped = skip_misc(/*allow_doctype=*/true); !skipped) {
            return skipped.error();
        }
        if (at_end() || m_in[m_pos] != '<') {
            return fail("no root element");
        }
        // The root is read at depth 0, so kMaxDepth allows 64 nested levels.
        auto root = element(0);
        if (!root) {
            return root;
        }
        if (auto skipped = skip_misc(/*allow_doctype=*/false); !skipped) {
            return skipped.error();
        }
        if (!at_end()) {
            return fail("content after the root element");
        }
        return root;
    }

private:
    bool at_end() const { return m_pos >= m_in.size(); }
    // Compares at most prefix.size() bytes; near the end, substr shortens the slice, so the match
    // fails rather than reading past the end.
    bool starts_with(std::string_view prefix) const { return m_in.substr(m_pos, prefix.size()) == prefix; }

    void skip_space() {
        while (!at_end() && is_space(m_in[m_pos])) {
            ++m_pos;
        }
    }

    base::Result<void> skip_comment() {
        // The search starts after "<!--", so in "<!-->" the "-->" that overlaps the opener does
        // not close the comment.
        std::size_t end = m_in.find("-->", m_pos + 4);
        if (end == std::string_view::npos) {
            return fail("unterminated comment");
        }
        m_pos = end + 3;
        return {};
    }

    // White space, comments and (before the root) one DOCTYPE.
    base::Result<void> skip_misc(bool allow_doctype) {
        for (;;) {
            skip_space();
            if (starts_with("<!--")) {
                if (auto skipped = skip_comment(); !skipped) {
                    return skipped;
                }
            } else if (starts_with("<!DOCTYPE")) {
                if (!allow_doctype) {
                    return fail("DOCTYPE out of place");
                }
                allow_doctype = false;
                std::size_t end = m_in.find('>', m_pos);
                if (end == std::string_view::npos) {
                    return fail("unterminated DOCTYPE");
                }
                // Only the text up to the first '>' is checked. Any '[' there means an internal
                // subset, which this reader refuses.
                if (m_in.substr(m_pos, end - m_pos).find('[') != std::string_view::npos) {
                    return fail("DOCTYPE with an internal subset");
                }
                m_pos = end + 1;
            } else if (starts_with("<?")) {
                return fail("processing instruction");
            } else {
                return {};
            }
        }
    }

    // Consumes a run of name characters and returns it; the result is empty when the cursor is not
    // on one.
    std::string_view name() {
        std::size_t start = m_pos;
        while (!at_end() && is_name_char(m_in[m_pos])) {
            ++m_pos;
        }
        return m_in.substr(start, m_pos - start);
    }

    // At '<' of a start tag.
    base::Result<XmlElement> element(int depth) {
        if (depth >= kMaxDepth) {
            return fail("elements nested too deeply");
        }
        // Steps over '<' so that name() reads the tag name.
        ++m_pos;
        XmlElement result;
        result.name = std::string(name());
        if (result.name.empty()) {
            return fail("element without a name");
        }
        for (;;) {
            // Recorded so that an attribute glued to the previous token is refused. In <a
            // x="1"y="2">, skip_space does not move after the quote, so m_pos equals before.
            std::size_t before = m_pos;
            skip_space();
            if (at_end()) {
                return fail("unterminated start tag <" + result.name + ">");
            }
            if (starts_with("/>")) {
                m_pos += 2;
                return result;
            }
            if (m_in[m_pos] == '>') {
                ++m_pos;
                break;
            }
            if (m_pos == before) {
                return fail("no space before an attribute of <" + result.name + ">");
            }
            std::string key(name());
            if (key.empty()) {
                return fail("bad attribute in <" + result.name + ">");
            }
            skip_space();
            if (at_end() || m_in[m_pos] != '=') {
                return fail("attribute " + key + " without a value");
            }
            ++m_pos;
            skip_space();
            if (at_end() || (m_in[m_pos] != '"' && m_in[m_pos] != '\'')) {
                return fail("attribute " + key + " value not quoted");
            }
            char quote = m_in[m_pos++];
            // The value ends at the next quote of the same kind, so the other kind may appear
            // inside. decode_entities still refuses '<'.
            std::size_t end = m_in.find(quote, m_pos);
            if (end == std::string_view::npos) {
                return fail("unterminated value of attribute " + key);
            }
            auto value = decode_entities(m_in.substr(m_pos, end - m_pos));
            if (!value) {
                return value.error();
            }
            m_pos = end + 1;
            // Duplicate keys are found by a linear scan of the attributes already stored.
            if (result.attribute(key)) {
                return fail("attribute " + key + " repeated in <" + result.name + ">");
            }
            result.attributes.emplace_back(std::move(key), std::move(*value));
        }
        // Content up to the matching end tag.
        for (;;) {
            // Text between markup is decoded and appended. Text split by children is joined, so
            // <a>x<b/>y</a> gives a the text "xy".
            std::size_t next = m_in.find('<', m_pos);
            if (next == std::string_view::npos) {
                return fail("element <" + result.name + "> is not closed");
            }
            auto text = decode_entities(m_in.substr(m_pos, next - m_pos));
            if (!text) {
                return text.error();
            }
            result.text += *text;
            m_pos = next;
            if (starts_with("</")) {
                m_pos += 2;
                std::string_view closing = name();
                skip_space();
                // The closing name must match exactly; white space is allowed only between that
                // name and '>'.
                if (closing != result.name || at_end() || m_in[m_pos] != '>') {
                    return fail("<" + result.name + "> closed by </" + std::string(closing) + ">");
                }
                ++m_pos;
                return result;
            }
            if (starts_with("<!--")) {
                if (auto skipped = skip_comment(); !skipped) {
                    return skipped.error();
                }
                continue;
            }
            // CDATA sections, DOCTYPEs and processing instructions inside content are refused
            // rather than skipped.
            if (starts_with("<!") || starts_with("<?")) {
                return fail("unsupported markup inside <" + result.name + ">");
            }
            // Recursion depth grows by one per level and is bounded by kMaxDepth.
            auto child = element(depth + 1);
            if (!child) {
                return child;
            }
            result.children.push_back(std::move(*child));
        }
    }

    std::string_view m_in;
    std::size_t m_pos = 0;
};

} // namespace

base::Result<XmlElement> parse_xml(std::string_view document) {
    return Reader(document).document();
}

} // namespace tavrin::packaging

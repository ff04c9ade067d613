#pragma once

// Request headers as the page supplied them: an ordered list of name/value
// pairs, looked up by name without regard to ASCII letter case (as HTTP does).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::bridge {

struct Header {
    std::string name;
    std::string value; // raw bytes as received; see is_text_header_value
};

class Headers {
public:
    Headers() = default;
    Headers(std::initializer_list<Header> headers) : m_entries(headers) {}

    void append(std::string name, std::string value);

    // The first value under name, or nullptr.
    const std::string* find(std::string_view name) const;

    const std::vector<Header>& entries() const { return m_entries; }
    bool empty() const { return m_entries.empty(); }

private:
    std::vector<Header> m_entries;
};

// A header value counts as text when every byte is a visible ASCII character,
// a space or a tab: the field-value grammar of HTTP without obsolete octets.
bool is_text_header_value(std::string_view value);

// An unsigned 32-bit decimal number: one or more ASCII digits and nothing
// else (no sign, no spaces), at most 4294967295.
std::optional<std::uint32_t> parse_u32_decimal(std::string_view text);

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

} // namespace tavrin::bridge

/*
 * Implements the ordered header list and the small text checks used on request headers. Name
 * lookup folds only ASCII letters, so bytes outside A–Z, UTF-8 included, must match exactly.
 */
#include "bridge/headers.hpp"

namespace tavrin::bridge {

namespace {

char ascii_lower(char c) {
    // Independent of the locale, unlike std::tolower, and leaves every non-letter byte unchanged.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

void Headers::append(std::string name, std::string value) {
    // Duplicate names are kept in arrival order, and find returns the first of them.
    m_entries.push_back(Header{std::move(name), std::move(value)});
}

const std::string* Headers::find(std::string_view name) const {
    for (const auto& header : m_entries) {
        if (equals_ignoring_ascii_case(header.name, name))
            return &header.value;
    }
    return nullptr;
}

bool is_text_header_value(std::string_view value) {
    for (char c : value) {
        // The cast makes bytes of 0x80 and above compare as large values instead of negative ones.
        // They are rejected along with DEL and every control byte except tab; an empty value
        // counts as text.
        const auto byte = static_cast<unsigned char>(c);
        if (byte != '\t' && (byte < 0x20 || byte > 0x7e))
            return false;
    }
    return true;
}

std::optional<std::uint32_t> parse_u32_decimal(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so the 64-bit value can never overflow, peaking at 42949672959
        // before rejection. "4294967296" fails, while a leading zero is accepted, so "007" gives
        // 7.
        if (value > 0xffff'ffffULL)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    }
    return true;
}

} // namespace tavrin::bridge

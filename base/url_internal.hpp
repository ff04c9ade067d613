#pragma once

// Pieces shared by the URL parser's source files; not part of the public API.

#include "base/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin::base::url_detail {

Error url_error(std::string what);

// The percent-encode sets, each a superset of the one before it (except that
// the fragment set stands beside the query sets).
enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo, Component };

// True when the byte must be percent-encoded under the set. Every byte of a
// multi-byte UTF-8 sequence is in every set, so the test works byte by byte.
bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends byte, or its "%XX" form when it is in the set.
void append_percent_encoded(std::string& out, unsigned char byte, EncodeSet set);
std::string percent_encode(std::string_view bytes, EncodeSet set);

// Replaces "%XX" (hex) sequences with the byte they name; leaves other "%" alone.
std::string percent_decode(std::string_view input);

// Replaces each ill-formed UTF-8 subsequence with U+FFFD (the Encoding
// Standard's decoder behaviour), so later steps see only scalar values.
std::string utf8_sanitize(std::string_view input);

bool is_ascii_alpha(unsigned char c);
bool is_ascii_digit(unsigned char c);
bool is_ascii_hex_digit(unsigned char c);
bool is_ascii_alphanumeric(unsigned char c);
char ascii_lower(char c);

// The special schemes and their default ports (file has none).
bool is_special_scheme(std::string_view scheme);
std::optional<std::uint16_t> default_port(std::string_view scheme);

// Host parser. Returns the serialized host: a domain, an opaque host, a
// dotted IPv4 address or a bracketed IPv6 address.
Result<std::string> parse_host(std::string_view input, bool is_opaque);

// UTS #46 ToASCII with the URL Standard's settings (beStrict false).
Result<std::string> domain_to_ascii(std::string_view domain);

// Decodes the part of an A-label after "xn--" to UTF-8; nullopt when it is
// not valid Punycode.
std::optional<std::string> punycode_decode(std::string_view input);

} // namespace tavrin::base::url_detail

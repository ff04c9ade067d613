#pragma once

// A URL parser following the WHATWG URL Standard: parsing against an optional
// base, href serialization, components and origin serialization.

#include "base/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::base {

class UrlParser;

class Url {
public:
    // Parses input against base (if any). On failure the error's kind is
    // "url" and its message says which rule rejected the input. Input that is
    // not valid UTF-8 is read with U+FFFD in place of each ill-formed sequence.
    static Result<Url> parse(std::string_view input, const Url* base = nullptr);

    // The serializations, named as the URL Standard's URL object names them.
    std::string href() const;     // the whole URL
    std::string protocol() const; // scheme followed by ":"
    std::string username() const;
    std::string password() const;
    std::string host() const;     // hostname, plus ":" port when there is one
    std::string hostname() const; // serialized host, "" when null
    std::string port() const;     // "" when null
    std::string pathname() const;
    std::string search() const; // "?" + query, "" when the query is null or empty
    std::string hash() const;   // "#" + fragment, "" when null or empty

    const std::string& scheme() const { return m_scheme; }
    bool has_host() const { return m_host.has_value(); }
    std::optional<std::uint16_t> port_number() const { return m_port; }
    const std::optional<std::string>& query() const { return m_query; }
    const std::optional<std::string>& fragment() const { return m_fragment; }
    bool has_opaque_path() const { return m_opaque_path.has_value(); }
    bool is_special() const;

    // scheme "://" host [":" port] for tuple origins; "null" for opaque ones
    // ("blob:" URLs take the origin of the URL they wrap when it is http(s)).
    std::string origin() const;

    friend bool operator==(const Url& a, const Url& b) { return a.href() == b.href(); }

private:
    friend class UrlParser;

    std::string m_scheme;
    std::string m_username;
    std::string m_password;
    std::optional<std::string> m_host; // serialized host
    std::optional<std::uint16_t> m_port;
    std::vector<std::string> m_path;          // segments, when not opaque
    std::optional<std::string> m_opaque_path; // the opaque path, when it is one
    std::optional<std::string> m_query;
    std::optional<std::string> m_fragment;
};

} // namespace tavrin::base

// Serialization of a parsed URL: href, the component getters and the origin.

#include "base/url.hpp"

#include "base/url_internal.hpp"

namespace tavrin::base {

bool Url::is_special() const {
    return url_detail::is_special_scheme(m_scheme);
}

std::string Url::href() const {
    std::string out = m_scheme + ":";
    if (m_host) {
        out += "//";
        if (!m_username.empty() || !m_password.empty()) {
            out += m_username;
            // An empty password adds no ":", so a username alone gives "user@".
            if (!m_password.empty()) {
                out += ":" + m_password;
            }
            out += "@";
        }
        out += host();
    } else if (!m_opaque_path && m_path.size() > 1 && m_path[0].empty()) {
        // Without this marker "/.//x" would read back as the host "x".
        out += "/.";
    }
    out += pathname();
    if (m_query) {
        out += "?" + *m_query;
    }
    if (m_fragment) {
        out += "#" + *m_fragment;
    }
    return out;
}

std::string Url::protocol() const {
    return m_scheme + ":";
}

std::string Url::username() const {
    return m_username;
}

std::string Url::password() const {
    return m_password;
}

// Without a host the port is never printed, even if one is stored.
std::string Url::host() const {
    if (!m_host) {
        return {};
    }
    if (!m_port) {
        return *m_host;
    }
    return *m_host + ":" + std::to_string(*m_port);
}

std::string Url::hostname() const {
    return m_host.value_or(std::string());
}

std::string Url::port() const {
    return m_port ? std::to_string(*m_port) : std::string();
}

// Each segment gets its own leading "/", so segments {"a", ""} give "/a/" and an empty segment
// list gives "".
std::string Url::pathname() const {
    if (m_opaque_path) {
        return *m_opaque_path;
    }
    std::string out;
    for (const std::string& segment : m_path) {
        out += "/";
        out += segment;
    }
    return out;
}

std::string Url::search() const {
    // An empty query also gives "", so "?" alone cannot be told from no query here; query() keeps
    // the difference.
    return m_query && !m_query->empty() ? "?" + *m_query : std::string();
}

std::string Url::hash() const {
    return m_fragment && !m_fragment->empty() ? "#" + *m_fragment : std::string();
}

std::string Url::origin() const {
    if (m_scheme == "blob") {
        // The origin of the URL the blob URL wraps, when that is a web URL.
        auto inner = Url::parse(pathname());
        if (inner && (inner->m_scheme == "http" || inner->m_scheme == "https")) {
            return inner->origin();
        }
        return "null";
    }
    if (m_scheme == "http" || m_scheme == "https" || m_scheme == "ws" || m_scheme == "wss" ||
        m_scheme == "ftp") {
        // host() carries the port whenever one is stored.
        return m_scheme + "://" + host();
    }
    return "null";
}

} // namespace tavrin::base

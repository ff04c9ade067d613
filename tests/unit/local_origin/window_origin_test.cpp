/*
 * Checks window_origin, which reduces a start address to an origin string. Scheme and host are
 * lowercased, the default port and user info are dropped, path, query and fragment are removed,
 * and "null" is returned for addresses with no host. Text that does not parse as an address yields
 * an error of kind "local_origin".
 */
#include "local_origin/window_origin.hpp"

#include <gtest/gtest.h>

namespace tavrin::local_origin {
namespace {

TEST(WindowOrigin, FromTheStartAddress) {
    struct Row {
        const char* start_url;
        const char* origin;
    };
    // Port 443 under https and port 80 under http are dropped, while 8443 and 8080 are kept, as
    // the rows show.
    const Row rows[] = {
        {"https://app.tavrinone.com/dashboard", "https://app.tavrinone.com"},
        {"https://app.tavrinone.com:443/dashboard", "https://app.tavrinone.com"}, // default port dropped
        {"https://app.tavrinone.com:8443/dashboard?x#y", "https://app.tavrinone.com:8443"},
        {"http://127.0.0.1:80/", "http://127.0.0.1"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
        {"HTTPS://App.Example.COM/", "https://app.example.com"},
        {"https://user:pw@example.com/", "https://example.com"},
        {"http://[::1]:3000/", "http://[::1]:3000"},
        // Custom schemes with a host get a tuple origin too.
        {"shell://localhost/index.html", "shell://localhost"},
        {"shell://localhost:99/", "shell://localhost:99"},
        // No host, or data: an opaque origin.
        {"data:text/html,<p>hi</p>", "null"},
        {"about:blank", "null"},
        {"blob:https://example.com/0a1b", "null"},
        {"file:///tmp/page.html", "null"},
        {"mailto:someone@example.com", "null"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.start_url);
        auto origin = window_origin(std::string_view(row.start_url));
        ASSERT_TRUE(origin.ok()) << origin.error().render();
        EXPECT_EQ(*origin, row.origin);
    }
}

TEST(WindowOrigin, AnAddressThatDoesNotParseIsAnError) {
    // In order: empty text, no scheme, a scheme with no host, a space inside the host, and an
    // unclosed IPv6 bracket.
    for (const char* bad : {"", "not a url", "https://", "http://exa mple.com/", "https://[::1/"}) {
        SCOPED_TRACE(bad);
        auto origin = window_origin(std::string_view(bad));
        ASSERT_FALSE(origin.ok());
        EXPECT_EQ(origin.error().kind, "local_origin");
    }
}

} // namespace
} // namespace tavrin::local_origin

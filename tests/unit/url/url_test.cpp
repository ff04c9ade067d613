// The URLs the shell itself relies on, origin serialization, and inputs that
// once broke the parser.

#include "base/url.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tavrin::base {
namespace {

struct ParseRow {
    std::string input;
    const char* base; // nullptr: parse alone
    std::string href;
    std::string origin;
    std::string hostname;
    std::string port;
    std::string pathname;
};

TEST(Url, ParsesTheShellsAddressesAndSerializesTheirOrigins) {
    const std::vector<ParseRow> rows = {
        // input, base, href, origin, hostname, port, pathname
        {"https://app.tavrinone.com/dashboard", nullptr, "https://app.tavrinone.com/dashboard",
         "https://app.tavrinone.com", "app.tavrinone.com", "", "/dashboard"},
        {"shell://localhost/index.html", nullptr, "shell://localhost/index.html", "null", "localhost", "",
         "/index.html"},
        {"https://127.0.0.1:8443/x", nullptr, "https://127.0.0.1:8443/x", "https://127.0.0.1:8443",
         "127.0.0.1", "8443", "/x"},
        {"data:text/html,x", nullptr, "data:text/html,x", "null", "", "", "text/html,x"},
        {"about:blank", nullptr, "about:blank", "null", "", "", "blank"},
        {"blob:https://a.example/uuid", nullptr, "blob:https://a.example/uuid", "https://a.example", "", "",
         "https://a.example/uuid"},
        {"blob:http://a.example:8080/uuid", nullptr, "blob:http://a.example:8080/uuid",
         "http://a.example:8080", "", "", "http://a.example:8080/uuid"},
        // A blob URL wrapping anything but http(s) has an opaque origin.
        {"blob:shell://localhost/uuid", nullptr, "blob:shell://localhost/uuid", "null", "", "",
         "shell://localhost/uuid"},
        {"blob:not a url", nullptr, "blob:not a url", "null", "", "", "not a url"},
        // Default ports are dropped; other ports stay.
        {"https://h:443/", nullptr, "https://h/", "https://h", "h", "", "/"},
        {"http://h:80/", nullptr, "http://h/", "http://h", "h", "", "/"},
        {"wss://h:443/", nullptr, "wss://h/", "wss://h", "h", "", "/"},
        {"http://h:443/", nullptr, "http://h:443/", "http://h:443", "h", "443", "/"},
        {"ipc://localhost/plugin%3Awindow%7Ctitle", nullptr, "ipc://localhost/plugin%3Awindow%7Ctitle",
         "null", "localhost", "", "/plugin%3Awindow%7Ctitle"},
        {"HTTPS://APP.TavrinOne.COM/Dashboard", nullptr, "https://app.tavrinone.com/Dashboard",
         "https://app.tavrinone.com", "app.tavrinone.com", "", "/Dashboard"},
        {"index.html", "shell://localhost/", "shell://localhost/index.html", "null", "localhost", "",
         "/index.html"},
        {"../../x", "https://app.tavrinone.com/a/b/c", "https://app.tavrinone.com/x",
         "https://app.tavrinone.com", "app.tavrinone.com", "", "/x"},
        {"http://[::1]:8080/", nullptr, "http://[::1]:8080/", "http://[::1]:8080", "[::1]", "8080", "/"},
        {"file:///tmp/x", nullptr, "file:///tmp/x", "null", "", "", "/tmp/x"},
    };
    for (const ParseRow& row : rows) {
        SCOPED_TRACE(row.input);
        std::optional<Result<Url>> base;
        if (row.base != nullptr) {
            base.emplace(Url::parse(row.base));
            ASSERT_TRUE(base->ok()) << base->error().render();
        }
        const Result<Url> url = Url::parse(row.input, base ? &base->value() : nullptr);
        ASSERT_TRUE(url.ok()) << url.error().render();
        EXPECT_EQ(url->href(), row.href);
        EXPECT_EQ(url->origin(), row.origin);
        EXPECT_EQ(url->hostname(), row.hostname);
        EXPECT_EQ(url->port(), row.port);
        EXPECT_EQ(url->pathname(), row.pathname);
    }
}

TEST(Url, RejectsBadInputWithAUrlError) {
    const std::vector<std::string> rows = {
        "",
        "dashboard",
        "https://",
        "https://h:65536/",
        "https://h:99999999999999999999/",
        "https://h:8x/",
        "https://[::1/",
        "https://[1:2:3:4:5:6:7:8:9]/",
        "https://a b/",
        "https://1.2.3.4.5/",
        "https://4294967296/",
        "https://0x100000000/",
        "https://user@/x",
        std::string("https://a\0b/", 12),
    };
    for (const std::string& input : rows) {
        SCOPED_TRACE(input);
        const Result<Url> url = Url::parse(input);
        ASSERT_FALSE(url.ok()) << url->href();
        EXPECT_EQ(url.error().kind, "url");
        EXPECT_EQ(url.error().message.rfind("URL: ", 0), 0u) << url.error().message;
    }
}

struct HostRow {
    std::string input;    // a URL
    std::string hostname; // expected hostname; "" when the URL must fail
};

// Domain to ASCII, in the places where the library under it needs help:
// hyphen rules, symbols, A-label round trips, and the checks that must stay.
TEST(Url, ConvertsInternationalDomainsToAscii) {
    const std::vector<HostRow> rows = {
        // input, hostname ("" = failure)
        {"http://\xC3\x91"
         "AND.com/",
         "xn--and-6ma.com"},
        {"http://\xC3\x9F.de/", "xn--zca.de"}, // no transitional mapping to "ss"
        {"http://\xCF\x82.gr/", "xn--3xa.gr"},
        {"http://\xEF\xBC\xA1.com/", "a.com"},          // fullwidth A
        {"http://a\xE3\x80\x82\xC3\xB1/", "a.xn--ida"}, // ideographic full stop
        {"http://a.\xC2\xAD.b/", "a..b"},               // a label that maps to nothing
        {"http://\xC2\xAD/", ""},                       // a domain that maps to nothing
        {"http://XN--NXASMQ6B/", "xn--nxasmq6b"},       // A-labels are lowercased
        // Symbols that UTS #46 allows.
        {"http://\xE2\x98\x83.net/", "xn--n3h.net"},
        {"http://\xF0\x9F\x92\xA9.la/", "xn--ls8h.la"},
        {"http://xn--ls8h.la/", "xn--ls8h.la"},
        {"http://\xE2\x98\x83.\xD7\x90/", ""}, // a symbol label in a right-to-left domain
        // Hyphens anywhere, in Unicode and ASCII labels alike.
        {"http://-\xC3\xB1.com/", "xn----rga.com"},
        {"http://\xC3\xB1-.com/", "xn----qga.com"},
        {"http://ab--\xC3\xB1.com/", "xn--ab---jqa.com"},
        {"http://xn----rga.com/", "xn----rga.com"},
        {"http://ab--\xE2\x98\x83/", "xn--ab---8g3b"},
        {"http://-\xE2\x98\x83-/", "xn-----fsx"},
        {"http://\xC3\xB1.a-/", "xn--ida.a-"},
        {"http://\xC3\xB1.ab--c/", "xn--ida.ab--c"},
        {"http://\xC3\xB1.-x-/", "xn--ida.-x-"},
        {"http://xn--\xC3\xB1/", ""}, // a U-label may not pass for an A-label
        // Long ASCII labels next to Unicode ones (no DNS length limits).
        {"http://\xC3\xB1." + std::string(70, 'a') + "/", "xn--ida." + std::string(70, 'a')},
        // ASCII beyond letters, digits and hyphens is allowed in Unicode labels.
        {"http://$\xC3\xB1/", "xn--$-rga"},
        {"http://xn--$-rga/", "xn--$-rga"},
        // Joiners: allowed after a virama, refused elsewhere, also in A-labels.
        {"http://\xE0\xA4\x95\xE0\xA5\x8D\xE2\x80\x8C\xE0\xA4\xB7/", "xn--11b2ezcs70k"},
        {"http://\xE2\x80\x8D"
         "a/",
         ""},
        {"http://xn--ab-m1t/", ""},
        // Bidi rule, also in A-labels.
        {"http://1\xD7\x90.com/", ""},
        {"http://xn--1-0hc/", ""},
        // A-labels that are not canonical.
        {"http://xn--/", ""},
        {"http://xn--" + std::string(60, 'a') + "/", ""}, // longer than 63 bytes
        // A huge A-label is refused before decoding it (which is quadratic).
        {"http://xn--" + std::string(300000, 'a') + "/", ""},
        {"http://xn--a/", ""},         // decodes to a control character
        {"http://xn--abc-/", ""},      // decodes to ASCII
        {"http://xn--zn7c/", ""},      // decodes to U+FFFD
        {"http://xn--ab-1ca/", ""},    // decodes to text that maps (NO-BREAK SPACE)
        {"http://xn--a-xea.com/", ""}, // decodes to an upper-case letter
        // Forbidden code points after mapping.
        {"http://a\xC2\xA0"
         "b/",
         ""}, // NO-BREAK SPACE maps to a space
        // A NUL must not cut the label short on its way through a C string.
        {"http://a%00\xC3\xB1/", ""},
        {std::string("http://\xC3\xB1\0a/", 11), ""},
        {"http://\xEF\xBC\x85"
         "41.com/",
         ""},
    };
    for (const HostRow& row : rows) {
        SCOPED_TRACE(row.input);
        const Result<Url> url = Url::parse(row.input);
        if (row.hostname.empty()) {
            EXPECT_FALSE(url.ok()) << url->href();
            continue;
        }
        ASSERT_TRUE(url.ok()) << url.error().render();
        EXPECT_EQ(url->hostname(), row.hostname);
    }
}

TEST(Url, ExposesTheRawFieldsBehindTheGetters) {
    const Result<Url> url = Url::parse("https://h:8443/p?#");
    ASSERT_TRUE(url.ok());
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_TRUE(url->is_special());
    EXPECT_TRUE(url->has_host());
    EXPECT_EQ(url->port_number(), std::optional<std::uint16_t>(8443));
    // An empty query and fragment are present but serialize to "".
    EXPECT_EQ(url->query(), std::optional<std::string>(""));
    EXPECT_EQ(url->fragment(), std::optional<std::string>(""));
    EXPECT_EQ(url->search(), "");
    EXPECT_EQ(url->hash(), "");
    EXPECT_EQ(url->href(), "https://h:8443/p?#");
    EXPECT_FALSE(url->has_opaque_path());

    const Result<Url> opaque = Url::parse("mailto:a@b");
    ASSERT_TRUE(opaque.ok());
    EXPECT_TRUE(opaque->has_opaque_path());
    EXPECT_FALSE(opaque->has_host());
    EXPECT_FALSE(opaque->is_special());
}

TEST(Url, EqualityComparesSerializations) {
    const Result<Url> a = Url::parse("HTTPS://h:443/a/./b");
    const Result<Url> b = Url::parse("https://h/a/b");
    const Result<Url> c = Url::parse("https://h/a/b#");
    ASSERT_TRUE(a.ok() && b.ok() && c.ok());
    EXPECT_TRUE(*a == *b);
    EXPECT_FALSE(*b == *c);
}

} // namespace
} // namespace tavrin::base

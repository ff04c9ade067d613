// Requests to the local origin answered from the embedded front-end: every
// address under it yields the splash page.

#include "compress.hpp"
#include "config/build_constants.hpp"
#include "config/embedded.hpp"
#include "local_origin/request_handler.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace tavrin::local_origin {
namespace {

std::string read_splash_page() {
    std::ifstream in(TAVRIN_SOURCE_DIR "/resources/splash/index.html", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SplashRequests : public ::testing::Test {
protected:
    void SetUp() override {
        auto table = config::embedded_assets();
        ASSERT_TRUE(table.ok()) << table.error().render();
        m_assets = std::move(*table);
        m_page = read_splash_page();
        ASSERT_FALSE(m_page.empty());
    }

    AssetTable m_assets;
    std::string m_page;
};

TEST_F(SplashRequests, EveryAddressYieldsTheSplashPage) {
    const std::string dashboard = "https://" + std::string(config::kDashboardHost);
    struct Row {
        const char* url;
        std::string origin;       // the requesting web view's origin
        const char* content_type; // expected
    };
    const Row rows[] = {
        {"shell://localhost", "shell://localhost", "text/html"},
        {"shell://localhost/", "shell://localhost", "text/html"},
        {"shell://localhost/index.html", "shell://localhost", "text/html"},
        // Names nothing; query and fragment play no part.
        {"shell://localhost/a/b/c?x=1&y=/index.svg#/frag.svg", "shell://localhost", "text/html"},
        {"shell://localhost/#/route", "shell://localhost", "text/html"},
        {"shell://localhost/?", "shell://localhost", "text/html"},
        // The extension is consulted only for svg, or when the sniffer
        // recognises nothing; it recognises the page's doctype.
        {"shell://localhost/logo.svg", "shell://localhost", "image/svg+xml"},
        {"shell://localhost/a/b/logo.svg/", "shell://localhost", "image/svg+xml"},
        {"shell://localhost/data.json", "shell://localhost", "text/html"},
        {"shell://localhost/app.js", "shell://localhost", "text/html"},
        {"shell://localhost/notes.txt", "shell://localhost", "text/html"},
        // Another host of the scheme does not begin with the local origin:
        // its path counts as empty.
        {"shell://otherhost/logo.svg", "shell://localhost", "text/html"},
        {"shell://LOCALHOST/logo.svg", "shell://localhost", "text/html"},
        {"https://localhost/logo.svg", "shell://localhost", "text/html"},
        {"", "shell://localhost", "text/html"},
        // The dot of "index.html" percent-encoded, either case.
        {"shell://localhost/index%2Ehtml", "shell://localhost", "text/html"},
        {"shell://localhost/index%2ehtml", "shell://localhost", "text/html"},
        // Traversal attempts match no key and fall back to the index page.
        {"shell://localhost/../../../etc/passwd", "shell://localhost", "text/html"},
        {"shell://localhost/%2e%2e/%2E%2E/etc/passwd", "shell://localhost", "text/html"},
        {"shell://localhost/..%2F..%2F..%2Fetc%2Fpasswd", "shell://localhost", "text/html"},
        {"shell://localhost/..%5c..%5cwindows%5cwin.ini", "shell://localhost", "text/html"},
        {"shell://localhost/%00", "shell://localhost", "text/html"},
        {"shell://localhost/%ff%fe.svg", "shell://localhost", "image/svg+xml"},
        // The dashboard page's own origin comes back to it, so its scripts
        // may read the responses.
        {"shell://localhost/index.html", dashboard, "text/html"},
        {"shell://localhost/", "null", "text/html"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        Response response = answer_request(m_assets, row.origin, row.url);
        EXPECT_EQ(response.status, 200);
        const decltype(response.headers) expected_headers{{"access-control-allow-origin", row.origin},
                                                          {"content-type", row.content_type}};
        // Exactly these, in this order: no "content-security-policy".
        EXPECT_EQ(response.headers, expected_headers);
        EXPECT_EQ(testing::text_of(response.body), m_page);
    }
}

TEST_F(SplashRequests, EmbeddedPageIsTheFrontEndFileByteForByte) {
    auto resolved = resolve_asset(m_assets, "/index.html");
    ASSERT_TRUE(resolved.ok()) << resolved.error().render();
    EXPECT_EQ(resolved->key, "/index.html");
    EXPECT_EQ(testing::text_of(resolved->bytes), m_page);
    EXPECT_EQ(m_page.size(), 757u);
}

} // namespace
} // namespace tavrin::local_origin

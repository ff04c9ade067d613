// The test dashboard is the ground the display tests stand on: if it served
// plain HTTP, answered on a public address or lost its pages, those tests
// would pass or fail for the wrong reason.

#include "tests/support/test_dashboard.hpp"

#include <gtest/gtest.h>
#include <string>

#include <libsoup/soup.h>

namespace tavrin::support {
namespace {

// status, content_type, body and set_cookie mean something only when ok is true; otherwise error
// holds the transport message.
struct Fetched {
    bool ok = false;
    guint status = 0;
    std::string content_type;
    std::string body;
    std::string set_cookie;
    std::string error;
};

// Accepts the presented certificate only when it is the very one expected, whatever the
// verification flags say.
gboolean accept_if_same(SoupMessage*, GTlsCertificate* presented, GTlsCertificateFlags, gpointer expected) {
    return g_tls_certificate_is_same(presented, static_cast<GTlsCertificate*>(expected));
}

// A fresh session per call, so no connection, cookie or accepted certificate carries over between
// fetches.
Fetched fetch(const std::string& url, GTlsCertificate* trusted) {
    Fetched out;
    SoupSession* session = soup_session_new();
    SoupMessage* message = soup_message_new("GET", url.c_str());
    // With trusted null no handler is connected, so the session's default verification alone
    // decides, and the self-signed certificate is refused.
    if (trusted != nullptr) {
        g_signal_connect(message, "accept-certificate", G_CALLBACK(accept_if_same), trusted);
    }
    GError* error = nullptr;
    // Sends synchronously on the test thread; this works because the dashboard answers from its
    // own thread.
    GBytes* bytes = soup_session_send_and_read(session, message, nullptr, &error);
    if (bytes == nullptr) {
        out.error = error->message;
        g_error_free(error);
    } else {
        out.ok = true;
        out.status = soup_message_get_status(message);
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        out.body.assign(data, size);
        SoupMessageHeaders* headers = soup_message_get_response_headers(message);
        // Returns the type without its parameters, so "text/html; charset=utf-8" reads back as
        // "text/html".
        const char* type = soup_message_headers_get_content_type(headers, nullptr);
        out.content_type = type != nullptr ? type : "";
        // Reads one Set-Cookie value; the storage page sends exactly one.
        const char* cookie = soup_message_headers_get_one(headers, "Set-Cookie");
        out.set_cookie = cookie != nullptr ? cookie : "";
        g_bytes_unref(bytes);
    }
    g_object_unref(message);
    g_object_unref(session);
    return out;
}

class TestDashboardServer : public ::testing::Test {
protected:
    void SetUp() override {
        auto started = TestDashboard::start();
        // A failed ASSERT in SetUp stops the test before its body runs.
        ASSERT_TRUE(started) << started.error().message;
        m_dashboard = std::move(started).value();
        GError* error = nullptr;
        // The trust anchor is parsed from the same PEM text the servers load from file.
        m_cert =
            g_tls_certificate_new_from_pem(m_dashboard->certificate().certificate_pem.c_str(), -1, &error);
        ASSERT_NE(m_cert, nullptr) << error->message;
    }
    void TearDown() override {
        if (m_cert != nullptr) {
            // The dashboard member is destroyed after TearDown, and that destruction stops both
            // servers and deletes the certificate.
            g_object_unref(m_cert);
        }
    }

    std::unique_ptr<TestDashboard> m_dashboard;
    GTlsCertificate* m_cert = nullptr;
};

TEST_F(TestDashboardServer, ListensOnLoopbackHttpsOnly) {
    // rfind with position 0 can only match at the start, so comparing it with 0 tests the prefix.
    EXPECT_EQ(m_dashboard->origin().rfind("https://127.0.0.1:", 0), 0u);
    EXPECT_EQ(m_dashboard->cross_origin().rfind("https://127.0.0.1:", 0), 0u);
    EXPECT_NE(m_dashboard->origin(), m_dashboard->cross_origin());

    // A client that does not trust the run's certificate is turned away, so
    // the TLS is real and the product's default trust rejects it.
    Fetched untrusted = fetch(m_dashboard->url("/dashboard"), nullptr);
    // ok is false because the TLS handshake fails, not because of a status code.
    EXPECT_FALSE(untrusted.ok);
}

TEST_F(TestDashboardServer, ServesTheFixturePages) {
    struct Row {
        const char* path;
        guint status;
        const char* content_type;
        const char* body_contains;
    };
    // Two rows for /links check two separate markers on the same page.
    const Row rows[] = {
        {"/dashboard", 200, "text/html", "Test dashboard"},
        {"/links", 200, "text/html", "target=\"_blank\""},
        {"/links", 200, "text/html", "download=\"payload.bin\""},
        {"/file-input", 200, "text/html", "type=file"},
        {"/storage/read", 200, "text/html", "localStorage.getItem"},
        {"/payload.bin", 200, "application/octet-stream", "tavrin payload"},
        {"/archive.tar", 200, "application/x-tar", ""},
        {"/frames?msg=abc", 200, "text/html", "/frame?msg=abc"},
        {"/nowhere", 404, "text/plain", "not found"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        Fetched got = fetch(m_dashboard->url(row.path), m_cert);
        ASSERT_TRUE(got.ok) << got.error;
        EXPECT_EQ(got.status, row.status);
        EXPECT_EQ(got.content_type, row.content_type);
        // An empty body_contains is found at position 0, so the /archive.tar row checks only
        // status and type.
        EXPECT_NE(got.body.find(row.body_contains), std::string::npos) << got.body;
    }
}

TEST_F(TestDashboardServer, FramesPointAtTheOtherOrigin) {
    Fetched got = fetch(m_dashboard->url("/frames"), m_cert);
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_NE(got.body.find(m_dashboard->cross_origin() + "/frame"), std::string::npos);

    // Fetched straight from the cross listener, which serves the same pages.
    Fetched frame = fetch(m_dashboard->cross_origin() + "/frame", m_cert);
    ASSERT_TRUE(frame.ok) << frame.error;
    EXPECT_EQ(frame.status, 200u);
}

TEST_F(TestDashboardServer, StorageCookieIsPersistentAndValueIsSanitized) {
    struct Row {
        const char* query;
        const char* value;
    };
    // Each value is traced through sanitize_value; the empty query gives "none".
    const Row rows[] = {
        {"v=abc-1_2", "abc-1_2"},
        {"v=a';alert(1)//", "aalert1"}, // nothing that leaves the JS string or the cookie
        {"", "none"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.query);
        Fetched got = fetch(m_dashboard->url(std::string("/storage/write?") + row.query), m_cert);
        ASSERT_TRUE(got.ok) << got.error;
        // The cookie must begin with "tavrin_test=<value>;", so nothing extra may sit between the
        // value and its terminator.
        EXPECT_EQ(got.set_cookie.rfind(std::string("tavrin_test=") + row.value + ";", 0), 0u)
            << got.set_cookie;
        EXPECT_NE(got.set_cookie.find("Max-Age="), std::string::npos);
        // The value must appear between single quotes, as the localStorage.setItem argument.
        EXPECT_NE(got.body.find(std::string("'") + row.value + "'"), std::string::npos);
    }
}

TEST_F(TestDashboardServer, RecordsRequests) {
    // Each test gets its own dashboard, so the record list starts empty; the fetches run one after
    // the other, so their order is fixed.
    ASSERT_TRUE(fetch(m_dashboard->url("/dashboard?x=1"), m_cert).ok);
    ASSERT_TRUE(fetch(m_dashboard->cross_origin() + "/frame", m_cert).ok);
    auto records = m_dashboard->requests();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].listener, "primary");
    EXPECT_EQ(records[0].path, "/dashboard");
    EXPECT_EQ(records[0].query, "x=1");
    EXPECT_EQ(records[1].listener, "cross");
    // The one /frame request came through the cross listener.
    EXPECT_EQ(m_dashboard->request_count("/frame"), 1u);
}

} // namespace
} // namespace tavrin::support

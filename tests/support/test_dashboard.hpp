#pragma once

// A loopback HTTPS stand-in for the remote dashboard. Two libsoup listeners on
// 127.0.0.1 with ephemeral ports (the second one is a different origin, for
// cross-origin frames), a self-signed certificate made for this run, and the
// fixture pages of dashboard_pages.hpp. The servers run on a thread of their
// own with a private GMainContext, so a test may block its main loop or run
// the shell in a child process while the dashboard keeps answering.

#include "base/result.hpp"
#include "tests/support/test_certificate.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::support {

struct RequestRecord {
    std::string listener; // "primary" or "cross"
    std::string method;
    std::string path;
    std::string query;
    std::string cookie; // the Cookie header as received, empty if none
};

class TestDashboard {
public:
    // Starts both listeners; fails with a clear error when the certificate
    // cannot be made or a port cannot be bound.
    static base::Result<std::unique_ptr<TestDashboard>> start();

    ~TestDashboard();
    TestDashboard(const TestDashboard&) = delete;
    TestDashboard& operator=(const TestDashboard&) = delete;

    // "https://127.0.0.1:<port>"
    const std::string& origin() const;
    const std::string& cross_origin() const;
    // origin() + path
    std::string url(std::string_view path) const;

    // The certificate both listeners present; tests trust it explicitly.
    const TestCertificate& certificate() const;

    // Every request so far, in arrival order (thread-safe snapshot).
    std::vector<RequestRecord> requests() const;
    // How many requests asked for this path so far.
    std::size_t request_count(std::string_view path) const;

    struct Impl;

private:
    explicit TestDashboard(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace tavrin::support

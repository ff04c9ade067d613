#pragma once

// A loopback HTTPS server for one page, "/agent": a frame that runs the code
// its parent posts to it and posts back what came of it. The attack tests put
// it in a frame of the dashboard or of a local page to act as a hostile
// cross-origin frame. It presents the test dashboard's certificate, which the
// shell under test already trusts, and runs on the calling thread's default
// main context, which the display tests keep spinning while they wait.

#include "base/result.hpp"
#include "tests/support/test_certificate.hpp"

#include <memory>
#include <string>

namespace tavrin::gtk_tests {

// The agent page's HTML. Its protocol, with its parent:
//   agent -> parent: {agentReady: <its origin>} once loaded
//   parent -> agent: {id, code}; code is a JS expression, awaited
//   agent -> parent: {agent: id, result: {value} or {thrown: <error name>}}
std::string agent_page_html();

class AgentServer {
public:
    static base::Result<std::unique_ptr<AgentServer>> start(const support::TestCertificate& certificate);
    ~AgentServer();
    AgentServer(const AgentServer&) = delete;
    AgentServer& operator=(const AgentServer&) = delete;

    // "https://127.0.0.1:<port>", an origin of its own.
    const std::string& origin() const { return m_origin; }

private:
    AgentServer() = default;
    void* m_server = nullptr; // SoupServer*
    std::string m_origin;
};

} // namespace tavrin::gtk_tests

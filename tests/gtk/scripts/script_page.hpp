#pragma once

// A bare WebKitWebView in a window, for testing the injected page scripts on
// the real engine without the shell: the test chooses the user scripts, the
// pages (from a loopback HTTP server) and the answers of the "ipc" scheme,
// and reads results back by evaluating script in the page.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::tests {

// A request that reached the "ipc" URI scheme.
struct SchemeRequest {
    std::string method;
    std::string uri;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

// The answer the test gives to a scheme request. `fail` makes the request
// end with a network error instead of a response.
struct SchemeReply {
    bool fail = false;
    unsigned status = 200;
    std::map<std::string, std::string> headers;
    std::string body;
};

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

class ScriptPage {
public:
    // User scripts are injected in this order, top frame only, at document
    // start, on every document the view loads.
    explicit ScriptPage(const std::vector<std::string>& user_scripts);
    ~ScriptPage();
    ScriptPage(const ScriptPage&) = delete;
    ScriptPage& operator=(const ScriptPage&) = delete;

    // Loads the address and waits until the load has finished. False when it
    // failed.
    bool load(const std::string& uri);

    // Runs `body` as the body of an async function in the page and returns
    // JSON.stringify of what it returns (awaiting a promise), or "error: ..."
    // when it throws.
    std::string run(const std::string& body);

    // Texts posted to the "ipc" script message handler, in order.
    const std::vector<std::string>& messages() const;
    const std::vector<SchemeRequest>& scheme_requests() const;
    void set_scheme_responder(std::function<SchemeReply(const SchemeRequest&)> responder);

    // Pumps the main loop until `done` holds; false if it never did within a
    // generous safety limit (so a broken test fails instead of hanging).
    bool spin_until(const std::function<bool()>& done);

    // One pixel of a snapshot of the visible page, in CSS pixels.
    std::optional<Rgba> pixel(int x, int y);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

// A loopback HTTP server on 127.0.0.1 serving fixed pages from memory.
class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    void add_page(const std::string& path, const std::string& html);
    // "http://127.0.0.1:<port>" + path
    std::string url(const std::string& path) const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace tavrin::tests

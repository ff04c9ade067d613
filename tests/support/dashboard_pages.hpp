#pragma once

// The fixture pages of the loopback test dashboard. A pure function from a
// request path to a response, so the pages can be read (and changed) in one
// place and the server stays a thin transport.
//
// Every HTML page starts with the same first script, which records what the
// page's own code found when it began: `window.__pageSaw.order` copies
// `window.__order` (the trail that test user scripts leave), and
// `window.__pageSaw.ipc` is `typeof window.ipc`. That is how tests show that
// injected scripts ran before the page's scripts, and in which order.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrin::support {

struct DashboardPage {
    int status = 200;
    std::string content_type;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers; // extra response headers
};

struct DashboardPageContext {
    // Origin of the second listener ("https://127.0.0.1:<other port>"), a
    // different origin from the page's own, for the cross-origin frame.
    std::string cross_origin;
};

// Paths served (all others answer 404):
//   /dashboard         the dashboard stand-in
//   /frames            hosts a cross-origin iframe (/frame on the other
//                      listener), forwarding its own query to it; the frame's
//                      report arrives in window.__frameReport
//   /frame             tries every way to reach the shell's message handler
//                      with the text of its "msg" query parameter, then
//                      reports to its parent with postMessage; a text the
//                      parent posts to it is tried again and reported in the
//                      parent's window.__relayReport
//   /links             a target="_blank" link (#blank), a download link
//                      (#download), a link to an undisplayable file
//                      (#undisplayable) and a window.open button (#open)
//   /payload.bin       an attachment (application/octet-stream)
//   /archive.tar       a file type the engine cannot display
//   /file-input        an <input type=file multiple> (#files)
//   /storage/write?v=X sets the persistent cookie tavrin_test=X and the
//                      localStorage item tavrin_test=X
//   /storage/read      reads both back into window.__stored
DashboardPage dashboard_page(std::string_view path, std::string_view query,
                             const DashboardPageContext& context);

} // namespace tavrin::support

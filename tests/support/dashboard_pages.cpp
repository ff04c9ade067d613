/*
 * Builds each fixture response as a plain value from the request path, the raw query and the cross
 * origin, and keeps no state between calls. html() wraps a title, optional head text and a body
 * into one UTF-8 document, and it puts k_first_script first in the head. dashboard_page picks a
 * branch by exact path match and falls through to a 404 plain-text answer. Query text reaches a
 * page through sanitize_value on /storage/write, and it is copied as received into the iframe src
 * on /frames.
 */
#include "tests/support/dashboard_pages.hpp"

namespace tavrin::support {
namespace {

// Reads window.__order as it stands while the head is parsed; slice() copies it so later pushes do
// not change the record, and anything other than an array is recorded as null.
constexpr std::string_view k_first_script =
    "<script>window.__pageSaw = {order: Array.isArray(window.__order) ? window.__order.slice() : null, "
    "ipc: typeof window.ipc};</script>";

// head_extra is placed after the first script, so no text a caller adds to the head can run ahead
// of it.
DashboardPage html(std::string_view title, std::string_view head_extra, std::string_view body) {
    DashboardPage page;
    page.content_type = "text/html; charset=utf-8";
    page.body = "<!doctype html><html><head><meta charset=\"utf-8\"><title>";
    page.body += title;
    page.body += "</title>";
    page.body += k_first_script;
    page.body += head_extra;
    page.body += "</head><body>";
    page.body += body;
    page.body += "</body></html>\n";
    return page;
}

// Only characters that cannot break out of a cookie value or a JS string.
std::string sanitize_value(std::string_view query) {
    std::string value;
    constexpr std::string_view prefix = "v=";
    // Only a query that begins with v= is read, and everything after it, including other
    // parameters, is filtered one character at a time: "v=a&b=c" gives "abc", and
    // "v=a';alert(1)//" gives "aalert1".
    if (query.substr(0, prefix.size()) == prefix) {
        for (char c : query.substr(prefix.size())) {
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '_') {
                value += c;
            }
        }
    }
    // An empty result, from a missing v= or a fully filtered value, becomes "none", so the cookie
    // and the script string never get an empty value.
    return value.empty() ? std::string("none") : value;
}

// Each attempt catches its own exception, so one blocked path does not stop the next; tries holds
// "sent" or the error's name per path.
DashboardPage frame_page() {
    // Runs in a cross-origin child frame. Every attempt is recorded, and the
    // outcome goes to the parent, the one channel a cross-origin frame has.
    return html(
        "Frame", "",
        "<p id=frame>frame</p><script>\n"
        "const msg = new URLSearchParams(location.search).get('msg') || 'from-frame';\n"
        "const tries = {};\n"
        "function attempt(name, fn) { try { fn(); tries[name] = 'sent'; } catch (e) { tries[name] = "
        "String(e && e.name); } }\n"
        "attempt('messageHandlers', () => window.webkit.messageHandlers.ipc.postMessage(msg));\n"
        "attempt('ipc', () => window.ipc.postMessage(msg));\n"
        "attempt('parentDocument', () => parent.document.dispatchEvent(new CustomEvent('message', "
        "{detail: msg})));\n"
        "parent.postMessage({origin: location.origin, pageSaw: window.__pageSaw, tries: tries,\n"
        "  shellMarker: typeof window.isDesktopShell, webkit: typeof window.webkit}, '*');\n"
        "// A text the parent hands over is tried the same ways, then reported.\n"
        "addEventListener('message', (e) => {\n"
        "  const relayed = {};\n"
        "  const text = String(e.data);\n"
        "  try { window.webkit.messageHandlers.ipc.postMessage(text); relayed.messageHandlers = 'sent'; }\n"
        "  catch (err) { relayed.messageHandlers = String(err && err.name); }\n"
        "  try { window.ipc.postMessage(text); relayed.ipc = 'sent'; }\n"
        "  catch (err) { relayed.ipc = String(err && err.name); }\n"
        "  parent.postMessage({relayed: relayed}, '*');\n"
        "});\n"
        "</script>");
}

} // namespace

// Compares the path exactly, with the query kept apart, so a different case or a trailing slash
// falls through to 404.
DashboardPage dashboard_page(std::string_view path, std::string_view query,
                             const DashboardPageContext& context) {
    if (path == "/dashboard") {
        return html("Test dashboard", "", "<h1 id=hello>Test dashboard</h1>");
    }
    if (path == "/frames") {
        std::string frame_src = context.cross_origin + "/frame";
        if (!query.empty()) {
            frame_src += "?";
            frame_src += query;
        }
        // The src is set from the server side so the page holds no logic
        // beyond collecting the frame's report.
        std::string body = "<h1>frames</h1><script>window.__frameReport = null;\n"
                           "addEventListener('message', (e) => { if (e.data && e.data.relayed) "
                           "window.__relayReport = e.data; "
                           "else window.__frameReport = e.data; });</script>"
                           "<iframe id=cross src=\"" +
                           frame_src + "\"></iframe>";
        // The page script treats a message carrying "relayed" as the frame's second report, and it
        // takes any other message as the first.
        return html("Frames", "", body);
    }
    if (path == "/frame") {
        return frame_page();
    }
    if (path == "/links") {
        return html(
            "Links", "",
            "<h1 id=links>links</h1>\n"
            "<a id=blank href=\"/dashboard?from=blank\" target=\"_blank\">blank</a>\n"
            "<a id=download href=\"/payload.bin\" download=\"payload.bin\">download</a>\n"
            "<a id=undisplayable href=\"/archive.tar\">archive</a>\n"
            "<button id=open onclick=\"window.__openResult = String(window.open('/dashboard?from=open'))\">"
            "open</button>");
    }
    if (path == "/payload.bin") {
        DashboardPage page;
        page.content_type = "application/octet-stream";
        // The length is given explicitly because the literal holds a NUL; built from the pointer
        // alone, the body would end after "tavrin payload".
        page.body = std::string("tavrin payload\0\x01\x02", 17);
        // The attachment disposition and filename go out as an extra header next to the
        // octet-stream type.
        page.headers.emplace_back("Content-Disposition", "attachment; filename=\"payload.bin\"");
        return page;
    }
    if (path == "/archive.tar") {
        DashboardPage page;
        page.content_type = "application/x-tar";
        // One block of 512 zero bytes; only the content type and status are set besides it.
        page.body = std::string(512, '\0');
        return page;
    }
    if (path == "/file-input") {
        return html(
            "File input", "",
            "<input type=file id=files multiple>\n"
            "<script>window.__chosen = null; document.getElementById('files').addEventListener('change', "
            "(e) => { window.__chosen = Array.from(e.target.files).map(f => f.name); });</script>");
    }
    if (path == "/storage/write") {
        // One sanitized value is used both inside the single-quoted JS string and as the cookie
        // value, so both hold the same text.
        std::string value = sanitize_value(query);
        DashboardPage page = html("Storage write", "",
                                  "<script>localStorage.setItem('tavrin_test', '" + value +
                                      "'); window.__written = localStorage.getItem('tavrin_test');</script>");
        // Max-Age makes it a persistent cookie; a session cookie would
        // rightly be gone after a restart.
        page.headers.emplace_back("Set-Cookie",
                                  "tavrin_test=" + value + "; Max-Age=86400; Path=/; Secure; SameSite=Lax");
        return page;
    }
    if (path == "/storage/read") {
        return html("Storage read", "",
                    "<script>window.__stored = {cookie: document.cookie, local: "
                    "localStorage.getItem('tavrin_test')};</script>");
    }
    // Every path not matched above ends here, whatever the query.
    DashboardPage missing;
    missing.status = 404;
    missing.content_type = "text/plain";
    missing.body = "not found";
    return missing;
}

} // namespace tavrin::support

/*
 * Tests the offline banner page script on the real engine. Each test gets a fresh loopback server
 * and a ScriptPage that injects the network stub before the banner script, so the banner reads the
 * stub's navigator.onLine and reacts to __setOnline. A test adds pages, loads one, runs JavaScript
 * steps in it and compares the JSON they return. The cases cover repeated and reversed events,
 * events before the body exists, documents loaded offline, banners removed or already placed by
 * the page, frames, and the banner's markup, position and painted colour.
 */
#include "tests/gtk/scripts/network_stub.hpp"
#include "tests/gtk/scripts/script_page.hpp"
#include "webview/scripts/page_scripts.hpp"

#include <gtest/gtest.h>
#include <string>

namespace tavrin::tests {
namespace {

// Head markup is parsed before <body>, so a script placed in head runs while document.body is
// still null.
std::string page(const std::string& head, const std::string& body) {
    return "<!doctype html><html><head><meta charset=utf-8>" + head + "</head><body>" + body +
           "</body></html>";
}

class OfflineBanner : public ::testing::Test {
protected:
    LoopbackServer server;
    // The stub comes first because scripts are injected in list order, so onLine is already
    // replaced when the banner script first reads it.
    ScriptPage view{{std::string(NetworkStubScript), std::string(webview::OfflineBannerScript)}};
};

// One row of the Scenarios table: markup for the page, whether it loads offline, and the steps
// with their expected JSON.
struct Scenario {
    const char* name;
    std::string head; // page markup in <head>, runs before the body exists
    std::string body;
    bool start_offline;   // the document loads while offline
    std::string steps;    // run after the load; returns what is compared
    std::string expected; // JSON of what the steps return
};

// All rows share one view and one server, but each row loads a new document. The last row checks
// that a banner left by the row before does not carry over.
TEST_F(OfflineBanner, Scenarios) {
    const Scenario scenarios[] = {
        {"two offline events give one banner", "", "<p>page</p>", false,
         "__setOnline(false); __setOnline(false); return [__banners(), __errors];", "[1,[]]"},
        {"online with no banner changes nothing", "", "<p>page</p>", false,
         "const before = document.body.innerHTML; __setOnline(true);"
         "return [__banners(), document.body.innerHTML === before, __errors];",
         "[0,true,[]]"},
        {"online removes the banner", "", "<p>page</p>", false,
         "__setOnline(false); const shown = __banners(); __setOnline(true); return [shown, __banners()];",
         "[1,0]"},
        {"offline before the body shows it at DOMContentLoaded",
         "<script>__setOnline(false);"
         "window.atHead = [document.body === null, __banners()];"
         "</script>",
         "<p>page</p>", false, "return [window.atHead, __banners()];", "[[true,0],1]"},
        {"offline before the body, back online before DOMContentLoaded",
         "<script>__setOnline(false); __setOnline(true);</script>", "<p>page</p>", false,
         "return __banners();", "0"},
        {"a document loaded while offline shows it with no event", "", "<p>page</p>", true,
         "return [__banners(), __offlineEvents];", "[1,0]"},
        {"a banner removed by the page: online does nothing, offline shows a fresh one", "", "<p>page</p>",
         false,
         "__setOnline(false); const first = document.getElementById('tavrin-offline-banner'); first.remove();"
         "__setOnline(true); const afterOnline = __banners(); __setOnline(false);"
         "const fresh = document.getElementById('tavrin-offline-banner');"
         "return [afterOnline, __banners(), fresh !== first, __errors];",
         "[0,1,true,[]]"},
        {"a page element with the id counts as the banner", "",
         "<p id=tavrin-offline-banner>mine</p><p>page</p>", false,
         "__setOnline(false); const offline = [__banners(), "
         "document.getElementById('tavrin-offline-banner').tagName];"
         "__setOnline(true); return [offline, __banners()];",
         "[[1,\"P\"],0]"},
        // The row before left a banner in its document.
        {"a new document starts without the banner", "", "<p>page</p>", false, "return __banners();", "0"},
    };
    for (const auto& s : scenarios) {
        SCOPED_TRACE(s.name);
        // The row's index in the array becomes its path, so every row gets its own page. For
        // example, the third row is served at /2.html.
        const std::string path = "/" + std::to_string(&s - scenarios) + ".html";
        server.add_page(path, page(s.head, s.body));
        // Only the stub reads the query. The server ignores it and serves the same path.
        ASSERT_TRUE(view.load(server.url(path) + (s.start_offline ? "?start=offline" : "")));
        // run returns JSON.stringify output, so expected must match it character for character,
        // with no spaces.
        EXPECT_EQ(view.run(s.steps), s.expected);
    }
}

// Checks the banner's exact form: a DIV that is the last child of body, holding a single text node
// (nodeType 3), with a fixed text and style.
TEST_F(OfflineBanner, IsTheSpecifiedElementAtTheEndOfTheBody) {
    server.add_page("/", page("", "<main><p>one</p></main><footer>two</footer>"));
    ASSERT_TRUE(view.load(server.url("/")));
    // The style is compared as one attribute string, so any change in the order or spacing of its
    // declarations fails here.
    EXPECT_EQ(
        view.run("__setOnline(false); const b = document.getElementById('tavrin-offline-banner');"
                 "return [b.tagName, b.parentNode === document.body, document.body.lastChild === b,"
                 "b.childNodes.length, b.firstChild.nodeType, b.textContent, b.getAttribute('style')];"),
        "[\"DIV\",true,true,1,3,"
        "\"You are offline. Tavrin One will reconnect when your connection returns.\","
        "\"position:fixed;left:0;right:0;bottom:0;z-index:2147483647;background:#8F6F31;color:#FBF8F3;"
        "font:600 13px system-ui,-apple-system,sans-serif;text-align:center;padding:9px 14px;"
        "box-shadow:0 -2px 10px rgba(0,0,0,.25);\"]");
}

// Scripts are injected in the top frame only, so the frames have neither the stub nor the banner.
// An offline event sent in each frame window must add nothing there, while __setOnline in the top
// document shows exactly one banner, and only there.
TEST_F(OfflineBanner, FramesNeverGetOne) {
    server.add_page("/frame.html", page("", "<p>frame</p>"));
    server.add_page(
        "/", page("", "<iframe id=f src=/frame.html></iframe><iframe id=s srcdoc='<p>inline</p>'></iframe>"));
    ASSERT_TRUE(view.load(server.url("/")));
    // Waits until both frames, one fetched from the server and one from srcdoc, report complete,
    // so their documents exist before events are sent to them.
    ASSERT_TRUE(view.spin_until([&] {
        return view.run("return ['f','s'].every(id => document.getElementById(id).contentDocument"
                        "&& document.getElementById(id).contentDocument.readyState === 'complete');") ==
               "true";
    }));
    // The frames' own network events, then the top document's.
    EXPECT_EQ(view.run("const docs = ['f','s'].map(id => document.getElementById(id).contentWindow);"
                       "docs.forEach(w => w.dispatchEvent(new Event('offline')));"
                       "const inFrames = docs.map(w => __banners(w.document));"
                       "__setOnline(false);"
                       "return [inFrames, docs.map(w => __banners(w.document)), __banners()];"),
              "[[0,0],[0,0],1]");
}

// The page places a fixed blue cover at the bottom, one z-index below the banner's own style
// value, and a block with a high z-index at the top. The banner must still be the topmost element
// along the bottom edge, both before and after scrolling.
TEST_F(OfflineBanner, SitsOnTheBottomEdgeAboveThePageAndStaysWhileItScrolls) {
    server.add_page(
        "/", page("<style>body{margin:0;background:#fff}</style>",
                  "<div style='height:5000px'>tall</div>"
                  "<div id=cover style='position:fixed;left:0;right:0;bottom:0;height:200px;"
                  "background:#00f;z-index:2147483646'></div>"
                  "<div id=top style='position:relative;z-index:99999999;background:#0f0;height:100px'>"
                  "</div>"));
    ASSERT_TRUE(view.load(server.url("/")));
    // The first entry of the returned array is the banner's left edge, expected to be 0. Hitting
    // the banner with elementFromPoint near the bottom-left corner and just under its top centre
    // shows that it lies above the cover at both spots.
    const std::string probe =
        "const b = document.getElementById('tavrin-offline-banner');"
        "const r = b.getBoundingClientRect();"
        "const w = document.documentElement.clientWidth, h = document.documentElement.clientHeight;"
        "return [r.left, r.right === w, r.bottom === h, r.height > 20,"
        "document.elementFromPoint(2, h - 2) === b, document.elementFromPoint(w / 2, r.top + 2) === b];";
    EXPECT_EQ(view.run("__setOnline(false);" + probe), "[0,true,true,true,true,true]");
    // The page is 5000px tall, so scrolling to 3000 must move it. If it did not scroll, the
    // returned string cannot equal the expected array.
    EXPECT_EQ(
        view.run("window.scrollTo(0, 3000); if (window.scrollY < 1000) return 'did not scroll';" + probe),
        "[0,true,true,true,true,true]");

    // The strip is really painted in its colour, over the page's cover.
    const std::string size = view.run("return [innerWidth, innerHeight];");
    int width = 0;
    int height = 0;
    // The viewport size comes back as JSON such as "[800,600]". sscanf must read both numbers, or
    // the test stops and prints what it got.
    ASSERT_EQ(std::sscanf(size.c_str(), "[%d,%d]", &width, &height), 2) << size;
    // A point 3px in from the bottom-left corner lies inside the banner, which covers the page's
    // blue strip there. The expected colour is therefore the banner's background, #8F6F31 from its
    // style.
    auto colour = view.pixel(3, height - 3);
    ASSERT_TRUE(colour.has_value());
    EXPECT_EQ(int{colour->r}, 0x8F);
    EXPECT_EQ(int{colour->g}, 0x6F);
    EXPECT_EQ(int{colour->b}, 0x31);
}

} // namespace
} // namespace tavrin::tests

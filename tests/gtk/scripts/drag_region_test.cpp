/*
 * Checks how the window group handles drag regions by firing synthetic mouse events on small
 * markup trees and recording which window commands it calls. The recorder script replaces invoke,
 * so each command is logged and then rejected. The fixture page resets the tree and counters
 * between rows, and check compares the commands, the hits on the page's capture listeners and any
 * unhandled rejections. The rows show that a press taken as a drag never reaches the page's
 * listeners, while every other press does.
 */
#include "tests/gtk/scripts/script_page.hpp"
#include "webview/scripts/page_scripts.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tavrin::tests {
namespace {

// Test only: records the commands the drag script calls instead of sending
// them, and refuses each as the permission table does for the dashboard.
constexpr std::string_view InvokeRecorderScript = R"js(
(function () {
  window.__calls = [];
  Object.defineProperty(window.__SHELL_INTERNALS__, "invoke", {
    value: function (cmd) {
      window.__calls.push(cmd);
      return Promise.reject("Command " + cmd + " not allowed by ACL");
    },
  });
})();
)js";

// The page's own listeners, registered the way a page would: after the
// injected scripts, on every level a press passes through.
constexpr std::string_view FixturePage = R"html(<!doctype html>
<html><head><meta charset=utf-8><script>
  window.__pageSaw = 0;
  window.__unhandled = 0;
  window.addEventListener("unhandledrejection", function () { window.__unhandled += 1; });
  window.addEventListener("mousedown", function () { window.__pageSaw += 1; }, true);
  document.addEventListener("mousedown", function () { window.__pageSaw += 100; }, true);
  window.__fire = function (type, id, init) {
    var options = { bubbles: true, cancelable: true, composed: true, view: window,
                    button: 0, detail: 1, screenX: 10, screenY: 10, clientX: 10, clientY: 10 };
    Object.assign(options, init || {});
    document.getElementById(id).dispatchEvent(new MouseEvent(type, options));
  };
  window.__reset = function (tree) {
    document.body.innerHTML = tree;
    window.__calls.length = 0;
    window.__pageSaw = 0;
  };
</script></head><body></body></html>)html";

// Expected command lists: a single start_dragging, or nothing.
constexpr const char* Drag = R"(["plugin:window|start_dragging"])";
constexpr const char* None = "[]";
// A primary press with a click count of one at screen position 10,10, as the fixture's __fire
// defaults give.
constexpr const char* Press = "__fire('mousedown','t');";

// One scenario. check expects the document-level listener to have run exactly when page_saw is
// above zero.
struct Row {
    std::string name;
    std::string tree;   // markup; the element with id "t" is pressed
    std::string events; // script firing the events
    std::string calls;  // JSON of the commands called, in order
    int page_saw;       // presses that reached the page's window listener
};

class DragRegion : public ::testing::Test {
protected:
    void SetUp() override {
        server.add_page("/", std::string(FixturePage));
        ASSERT_TRUE(view.load(server.url("/")));
    }

    // For each row it resets the page to the row's tree, fires the row's events, and reads back
    // three things: the commands called, the window-listener hits (the units of __pageSaw), and
    // whether the document listener, counted in hundreds, ran. For example, a drag row expects
    // [["plugin:window|start_dragging"],0,false].
    void check(const std::vector<Row>& rows) {
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name + ": " + row.tree);
            view.run("__reset(" + quote(row.tree) + ");");
            const std::string seen =
                view.run(row.events + "return [__calls, __pageSaw % 100, __pageSaw >= 100];");
            EXPECT_EQ(seen, "[" + row.calls + "," + std::to_string(row.page_saw) + "," +
                                (row.page_saw > 0 ? "true" : "false") + "]");
        }
        // Refused commands are caught, not left to the page as errors.
        EXPECT_EQ(view.run("await new Promise(r => setTimeout(r, 0)); return __unhandled;"), "0");
    }

    // Wraps text as a single-quoted JavaScript string literal, escaping only quotes and
    // backslashes, which is enough for the one-line markup here. For example, href='#' becomes
    // href=\'#\'.
    static std::string quote(const std::string& text) {
        std::string out = "'";
        for (char c : text) {
            if (c == '\'' || c == '\\') {
                out += '\\';
            }
            out += c;
        }
        return out + "'";
    }

    LoopbackServer server;
    // The recorder redefines invoke on __SHELL_INTERNALS__, so it runs after the marker script and
    // before the window group whose calls it records.
    ScriptPage view{{std::string(webview::ShellMarkerScript), std::string(InvokeRecorderScript),
                     std::string(webview::WindowGroupScript)}};
};

// An empty or "true" value marks only the element itself, and "deep" marks its whole subtree. For
// a child, the nearest "deep" or "false" ancestor decides. A clickable element inside a deep
// region keeps its presses unless the attribute sits on that element itself.
// contenteditable=false, tabindex=-1 and roles that are not interactive do not count as clickable.
TEST_F(DragRegion, WhichElementsAreRegions) {
    std::vector<Row> rows = {
        {"empty value: the element itself", "<div id=t data-shell-drag-region>x</div>", Press, Drag, 0},
        {"\"true\": the element itself", "<div id=t data-shell-drag-region=true>x</div>", Press, Drag, 0},
        {"\"true\" does not cover children", "<div data-shell-drag-region><span id=t>x</span></div>", Press,
         None, 1},
        {"\"deep\" covers the subtree", "<div data-shell-drag-region=deep><p><span id=t>x</span></p></div>",
         Press, Drag, 0},
        {"\"deep\" on the element itself", "<div id=t data-shell-drag-region=deep>x</div>", Press, Drag, 0},
        {"\"false\" blocks a deep ancestor",
         "<div data-shell-drag-region=deep><div data-shell-drag-region=false><span id=t>x</span></div></div>",
         Press, None, 1},
        {"\"false\" on the element itself",
         "<div data-shell-drag-region=deep><div id=t data-shell-drag-region=false>x</div></div>", Press, None,
         1},
        {"a deep region inside a \"false\" one",
         "<div data-shell-drag-region=false><div data-shell-drag-region=deep><span id=t>x</span></div></div>",
         Press, Drag, 0},
        {"a \"true\" element inside a deep region",
         "<div data-shell-drag-region=deep><div data-shell-drag-region><span id=t>x</span></div></div>",
         Press, Drag, 0},
        {"no attribute anywhere", "<div><span id=t>x</span></div>", Press, None, 1},
        {"a clickable element inside a deep region",
         "<div data-shell-drag-region=deep><button id=t>x</button></div>", Press, None, 1},
        {"inside a clickable element",
         "<div data-shell-drag-region=deep><button><b id=t>x</b></button></div>", Press, None, 1},
        {"a clickable element carrying the attribute", "<button id=t data-shell-drag-region>x</button>",
         Press, Drag, 0},
        {"a clickable element carrying \"deep\"",
         "<div data-shell-drag-region=false><button data-shell-drag-region=deep><b id=t>x</b></button></div>",
         Press, Drag, 0},
        {"contenteditable=false is not clickable",
         "<div data-shell-drag-region=deep><div id=t contenteditable=false>x</div></div>", Press, Drag, 0},
        {"tabindex=-1 is not clickable",
         "<div data-shell-drag-region=deep><div id=t tabindex=-1>x</div></div>", Press, Drag, 0},
        {"a role that is not clickable",
         "<div data-shell-drag-region=deep><div id=t role=presentation>x</div></div>", Press, Drag, 0},
    };
    // Every kind of clickable element, inside a deep region.
    const std::vector<std::string> clickables = {
        "<a id=t href='#'>x</a>",
        "<a id=t>x</a>",
        "<input id=t>",
        "<select id=t><option>x</option></select>",
        "<textarea id=t></textarea>",
        "<label id=t>x</label>",
        "<details open><summary id=t>x</summary></details>",
        "<div id=t contenteditable>x</div>",
        "<div id=t contenteditable=true>x</div>",
        "<div id=t contenteditable=plaintext-only>x</div>",
        "<div id=t tabindex=0>x</div>",
        "<div id=t tabindex=3>x</div>",
        "<div id=t role=button>x</div>",
        "<div id=t role=link>x</div>",
        "<div id=t role=menuitem>x</div>",
        "<div id=t role=tab>x</div>",
        "<div id=t role=checkbox>x</div>",
        "<div id=t role=radio>x</div>",
        "<div id=t role=switch>x</div>",
        "<div id=t role=option>x</div>",
    };
    // Each clickable markup is wrapped in a deep region and expected to reach the page with no
    // command called.
    for (const auto& markup : clickables) {
        rows.push_back(
            {"clickable", "<div data-shell-drag-region=deep>" + markup + "</div>", Press, None, 1});
    }
    check(rows);
}

// A region press counts only with the primary button, no modifier and a click count of one or two;
// anything else passes to the page. The first press sends start_dragging. The second press of a
// double click sends nothing itself, and internal_toggle_maximize follows only if the release with
// click count two comes at the press position.
TEST_F(DragRegion, OnlyPlainSingleAndDoubleClicksCount) {
    const std::string region = "<div id=t data-shell-drag-region>x</div>";
    const std::string plain = "<div id=t>x</div>";
    // One complete click, then the second press of a double click with a click count of two.
    const std::string first = "__fire('mousedown','t'); __fire('mouseup','t');";
    const std::string second = first + "__fire('mousedown','t',{detail:2});";
    // start_dragging from the first press, then the toggle on the second release.
    constexpr const char* Toggle =
        R"(["plugin:window|start_dragging","plugin:window|internal_toggle_maximize"])";
    // In the modifier and right-button double-click rows, only the second press reaches the page
    // (page_saw 1); the first press was still taken as a drag. A move to a new screen position
    // cancels the toggle even if a later move returns to the start.
    check({
        {"right button", region, "__fire('mousedown','t',{button:2});", None, 1},
        {"middle button", region, "__fire('mousedown','t',{button:1});", None, 1},
        {"with shift", region, "__fire('mousedown','t',{shiftKey:true});", None, 1},
        {"with control", region, "__fire('mousedown','t',{ctrlKey:true});", None, 1},
        {"with alt", region, "__fire('mousedown','t',{altKey:true});", None, 1},
        {"with meta", region, "__fire('mousedown','t',{metaKey:true});", None, 1},
        {"a triple click's press", region, "__fire('mousedown','t',{detail:3});", None, 1},
        {"double click: toggles on the second release", region, second + "__fire('mouseup','t',{detail:2});",
         Toggle, 0},
        {"double click: nothing before the release", region, second, Drag, 0},
        {"double click: a move without travel keeps it", region,
         second + "__fire('mousemove','t',{detail:0}); __fire('mouseup','t',{detail:2});", Toggle, 0},
        {"double click: the pointer moved after the second press", region,
         second + "__fire('mousemove','t',{detail:0,screenX:12}); __fire('mousemove','t',{detail:0});"
                  "__fire('mouseup','t',{detail:2});",
         Drag, 0},
        {"double click: released somewhere else", region,
         second + "__fire('mouseup','t',{detail:2,screenX:40,screenY:40});", Drag, 0},
        {"double click: second press with a modifier", region,
         first + "__fire('mousedown','t',{detail:2,shiftKey:true}); "
                 "__fire('mouseup','t',{detail:2,shiftKey:true});",
         Drag, 1},
        {"double click: second press with the right button", region,
         first + "__fire('mousedown','t',{detail:2,button:2}); __fire('mouseup','t',{detail:2,button:2});",
         Drag, 1},
        {"a second release without a second press", region, "__fire('mouseup','t',{detail:2});", None, 0},
        {"double click outside any region", plain, second + "__fire('mouseup','t',{detail:2});", None, 2},
    });
}

} // namespace
} // namespace tavrin::tests

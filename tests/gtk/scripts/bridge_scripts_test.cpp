/*
 * Runs the shell's bridge scripts inside a real web view and checks them end to end. A loopback
 * server serves a fixture page, the rendered scripts are injected, and each test runs page
 * JavaScript and compares the JSON text of the result. Calls made through
 * __SHELL_INTERNALS__.invoke show up as requests on the ipc scheme, which a responder installed by
 * each test answers, and script messages show the fallback path. The fixture's __settle helper
 * turns a settled promise into {ok} or {err} so outcomes compare as text, and __unhandled collects
 * rejections that nothing caught.
 */
#include "tests/gtk/scripts/script_page.hpp"
#include "webview/scripts/page_scripts.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tavrin::tests {
namespace {

using nlohmann::json;

// Invoke key rendered into the bridge. Tests expect it back verbatim in the shell-invoke-key
// header and in the fallback message's invokeKey, and expect no property name of
// __SHELL_INTERNALS__ to contain its first characters.
constexpr std::string_view Key = "rJ8m<}}b^3y@Pk-g2F[q";

// The page's helpers for reading outcomes of calls.
constexpr std::string_view FixturePage = R"html(<!doctype html>
<html><head><meta charset=utf-8><script>
  window.__unhandled = [];
  window.addEventListener("unhandledrejection", function (e) { window.__unhandled.push(String(e.reason)); });
  window.__settle = function (promise) {
    return promise.then(
      function (v) { return { ok: v instanceof ArrayBuffer ? { bytes: Array.from(new Uint8Array(v)) } : v }; },
      function (e) { return { err: e instanceof Error ? e.name : e }; });
  };
</script></head><body><div id=bar data-shell-drag-region>bar</div></body></html>)html";

// Builds the injected script list in order: the rendered bridge scripts for window and webview
// label "main", then the path, event, window and webview command groups, then the offline banner.
std::vector<std::string> shell_scripts() {
    auto bridge = webview::render_bridge_scripts(Key, "main", "main");
    // A failed render is reported as a test failure and leaves only the groups and the banner, so
    // later expectations fail instead of the fixture aborting.
    EXPECT_TRUE(bridge.ok());
    std::vector<std::string> scripts = bridge.ok() ? *bridge : std::vector<std::string>{};
    for (const char* group : {"path", "event", "window", "webview"}) {
        scripts.emplace_back(*webview::command_group_script(group));
    }
    scripts.emplace_back(webview::OfflineBannerScript);
    return scripts;
}

// Builds a scheme answer whose Shell-Response header carries the outcome. The rows below show that
// "ok" settles the call with the parsed body and any other value rejects with it.
SchemeReply json_reply(const std::string& outcome, const std::string& body) {
    SchemeReply reply;
    reply.headers["Content-Type"] = "application/json";
    reply.headers["Shell-Response"] = outcome;
    reply.body = body;
    return reply;
}

// Each test gets its own server and view; the script list is fixed when the view is built, and the
// page at "/" is loaded in SetUp.
class BridgeScripts : public ::testing::Test {
protected:
    void SetUp() override {
        server.add_page("/", std::string(FixturePage));
        ASSERT_TRUE(view.load(server.url("/")));
    }

    // Origin the page's requests should carry: the URL of "/" minus its last character, so a root
    // URL ending in a slash leaves only the scheme, host and port, as an Origin header gives them.
    std::string origin() const {
        std::string url = server.url("/");
        return url.substr(0, url.size() - 1);
    }

    LoopbackServer server;
    // Declared after server, so it is built second; it needs only the script list at construction.
    ScriptPage view{shell_scripts()};
};

// Checks what the injected scripts expose to page code and that page code cannot overwrite it.
TEST_F(BridgeScripts, PageVisibleNames) {
    struct Row {
        std::string expression;
        std::string expected;
    };
    const Row rows[] = {
        {"typeof window.ipc.postMessage", "\"function\""},
        {"Object.isFrozen(window.ipc)", "true"},
        {"(window.ipc = null, window.ipc.postMessage = null, typeof window.ipc.postMessage)", "\"function\""},
        {"isDesktopShell", "true"},
        {"(isDesktopShell = false, delete window.isDesktopShell, isDesktopShell)", "true"},
        {"(window.__SHELL_INTERNALS__ = null, typeof __SHELL_INTERNALS__)", "\"object\""},
        {"Object.keys(__SHELL_INTERNALS__.plugins).sort()", R"(["event","path"])"},
        {"__SHELL_INTERNALS__.plugins.path", R"({"sep":"/","delimiter":":"})"},
        {"__SHELL_INTERNALS__.metadata",
         R"({"currentWindow":{"label":"main"},"currentWebview":{"label":"main"}})"},
        {"(__SHELL_INTERNALS__.metadata = 1, __SHELL_INTERNALS__.metadata.currentWindow.label)", "\"main\""},
        {"__SHELL_INTERNALS__.pattern", R"({"pattern":"brownfield"})"},
        {"Object.isFrozen(__SHELL_INTERNALS__.pattern)", "true"},
        {"Object.isFrozen(Object.prototype)", "false"},
        {"['invoke','transformCallback','runCallback','unregisterCallback','Channel','convertFileSrc',"
         "'listen','emit','unlisten'].map(n => typeof __SHELL_INTERNALS__[n])",
         R"(["function","function","function","function","function","function","function","function","function"])"},
        {"(__SHELL_INTERNALS__.invoke = null, __SHELL_INTERNALS__.runCallback = null,"
         "[typeof __SHELL_INTERNALS__.invoke, typeof __SHELL_INTERNALS__.runCallback])",
         R"(["function","function"])"},
        {"'postMessage' in __SHELL_INTERNALS__ && "
         "!JSON.stringify(Object.keys(__SHELL_INTERNALS__)).includes('"
         "rJ8m')",
         "true"},
        {"__SHELL_INTERNALS__.convertFileSrc('/home/me/a b#1?.png')",
         R"("asset://localhost/%2Fhome%2Fme%2Fa%20b%231%3F.png")"},
        {"__SHELL_INTERNALS__.convertFileSrc('/tmp/caf\\u00e9.txt', 'shell')",
         R"("shell://localhost/%2Ftmp%2Fcaf%C3%A9.txt")"},
        {"__SHELL_INTERNALS__.convertFileSrc('')", R"("asset://localhost/")"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expression);
        // The text is built with a leading return because run yields the value the code returns,
        // as JSON text.
        EXPECT_EQ(view.run("return " + row.expression + ";"), row.expected);
    }
}

// postMessage passes each string through unchanged and in call order. Delivery is asynchronous, so
// the test spins the loop until both messages have arrived.
TEST_F(BridgeScripts, TheEntryPointHandsTextToTheMessageHandler) {
    view.run("window.ipc.postMessage('first'); window.ipc.postMessage('{\"x\":1}');");
    ASSERT_TRUE(view.spin_until([&] { return view.messages().size() == 2; }));
    EXPECT_EQ(view.messages()[0], "first");
    EXPECT_EQ(view.messages()[1], "{\"x\":1}");
}

// Labels holding a quote, a closing script tag, a multi-byte UTF-8 character and a backslash, or
// non-ASCII text mixed with separators, must come back byte for byte after render_metadata_script
// and evaluation in the page.
TEST(BridgeMetadata, LabelsArriveIntactWhateverTheyHold) {
    const std::string window_label = "we\"ird</script>\xE2\x80\xA8\\";
    const std::string webview_label = "fen\xC3\xAAtre/1:a_b-c";
    auto metadata = webview::render_metadata_script(window_label, webview_label);
    ASSERT_TRUE(metadata.ok());
    LoopbackServer server;
    server.add_page("/", "<!doctype html><p>x</p>");
    // Only the marker and metadata scripts are injected, so the result depends on those two alone.
    ScriptPage view({std::string(webview::ShellMarkerScript), *metadata});
    ASSERT_TRUE(view.load(server.url("/")));
    EXPECT_EQ(view.run("const m = __SHELL_INTERNALS__.metadata; return [m.currentWindow.label, "
                       "m.currentWebview.label];"),
              json::array({window_label, webview_label}).dump());
}

TEST_F(BridgeScripts, CallsTravelAsPostRequestsOfTheScheme) {
    struct Row {
        std::string call; // arguments of invoke
        std::string uri;
        std::string content_type;
        std::string body;
        std::string extra_header; // "name: value" or empty
    };
    const Row rows[] = {
        {"'plugin:app|version'", "ipc://localhost/plugin%3Aapp%7Cversion", "application/json", "{}", ""},
        {"'plugin:window|title', {label: 'main', n: [1, 2]}", "ipc://localhost/plugin%3Awindow%7Ctitle",
         "application/json", R"({"label":"main","n":[1,2]})", ""},
        {"'title', null", "ipc://localhost/title", "application/json", "null", ""},
        {"'plugin:fs|write', new Uint8Array([0, 1, 255])", "ipc://localhost/plugin%3Afs%7Cwrite",
         "application/octet-stream", std::string("\x00\x01\xFF", 3), ""},
        {"'plugin:fs|write', new Uint8Array([7, 8]).buffer", "ipc://localhost/plugin%3Afs%7Cwrite",
         "application/octet-stream", "\x07\x08", ""},
        {"'a b/c?d#e\\u00e9', {}", "ipc://localhost/a%20b%2Fc%3Fd%23e%C3%A9", "application/json", "{}", ""},
        {"'plugin:__channel__|fetch', null, {headers: {'Shell-Channel-Id': '12'}}",
         "ipc://localhost/plugin%3A__channel__%7Cfetch", "application/json", "null", "shell-channel-id: 12"},
    };
    // Every call succeeds with true, so the outcome is the same for every row and only the request
    // differs.
    view.set_scheme_responder([](const SchemeRequest&) { return json_reply("ok", "true"); });
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        // Counting before and after the call pins exactly one request per call.
        const std::size_t before = view.scheme_requests().size();
        EXPECT_EQ(view.run("return await __settle(__SHELL_INTERNALS__.invoke(" + row.call + "));"),
                  R"({"ok":true})");
        ASSERT_EQ(view.scheme_requests().size(), before + 1);
        const SchemeRequest& request = view.scheme_requests().back();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.uri, row.uri);
        EXPECT_EQ(request.headers.at("content-type"), row.content_type);
        EXPECT_EQ(request.body, row.body);
        // The key and the page origin must be on every request, whatever the payload.
        EXPECT_EQ(request.headers.at("shell-invoke-key"), Key);
        EXPECT_EQ(request.headers.at("origin"), origin());
        const std::string callback = request.headers.at("shell-callback");
        const std::string error = request.headers.at("shell-error");
        // Callback and error ids must be plain decimal integers. Parsing and printing back rejects
        // signs, leading zeros or trailing text, and a non-numeric value makes stoul throw. The
        // two ids must also differ.
        EXPECT_EQ(std::to_string(std::stoul(callback)), callback);
        EXPECT_EQ(std::to_string(std::stoul(error)), error);
        EXPECT_NE(callback, error);
        if (!row.extra_header.empty()) {
            // Splits "name: value" at the first ": " to look up the header and compare its value.
            const auto colon = row.extra_header.find(": ");
            EXPECT_EQ(request.headers.at(row.extra_header.substr(0, colon)),
                      row.extra_header.substr(colon + 2));
        }
    }
    // Every call got its answer through the scheme: nothing fell back.
    EXPECT_TRUE(view.messages().empty());
}

// Each kind of reply maps to a settled outcome. Results are compared by prefix, so the
// unparsable-JSON row only has to match the error name.
TEST_F(BridgeScripts, AnswersOfTheSchemeSettleTheCall) {
    struct Row {
        const char* name;
        SchemeReply reply;
        std::string outcome;
    };
    // An octet-stream body resolves to an ArrayBuffer, which __settle reports as its byte values,
    // here [0,16,255].
    SchemeReply bytes;
    bytes.headers = {{"Content-Type", "application/octet-stream"}, {"Shell-Response", "ok"}};
    bytes.body = std::string("\x00\x10\xFF", 3);
    // These two replies carry no Shell-Response header and a non-success status. The rows expect
    // each to reject with its plain-text body.
    SchemeReply transport_fault;
    transport_fault.status = 500;
    transport_fault.headers = {{"Content-Type", "text/plain"}};
    transport_fault.body = "failed to acquire webview reference";
    SchemeReply not_allowed;
    not_allowed.status = 405;
    not_allowed.headers = {{"Content-Type", "text/plain"}};
    not_allowed.body = "only POST and OPTIONS are allowed";
    // The "maybe" row shows that any outcome other than "ok" rejects with the parsed body, here
    // the number 1.
    const Row rows[] = {
        {"a JSON result", json_reply("ok", R"({"title":"Tavrin One","n":[1,2]})"),
         R"({"ok":{"title":"Tavrin One","n":[1,2]}})"},
        {"a JSON string result", json_reply("ok", R"("main")"), R"({"ok":"main"})"},
        {"a refusal", json_reply("error", R"("Command plugin:window|title not allowed by ACL")"),
         R"({"err":"Command plugin:window|title not allowed by ACL"})"},
        {"an outcome that is not \"ok\"", json_reply("maybe", "1"), R"({"err":1})"},
        {"bytes", bytes, R"({"ok":{"bytes":[0,16,255]}})"},
        {"a transport fault in plain text", transport_fault,
         R"({"err":"failed to acquire webview reference"})"},
        {"a refused method", not_allowed, R"({"err":"only POST and OPTIONS are allowed"})"},
        {"a JSON body that does not parse", json_reply("ok", "{nope"),
         R"({"err":"SyntaxError)"}, // the engine words the rest
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Captures row by reference and is replaced before each run, so it answers only that row's
        // call.
        view.set_scheme_responder([&](const SchemeRequest&) { return row.reply; });
        const std::string outcome =
            view.run("return await __settle(__SHELL_INTERNALS__.invoke('plugin:window|title'));");
        EXPECT_TRUE(outcome.starts_with(row.outcome)) << outcome;
    }
    // No row fell back to a script message, and every rejection reached __settle instead of
    // surfacing as unhandled.
    EXPECT_TRUE(view.messages().empty());
    EXPECT_EQ(view.run("return __unhandled;"), "[]");
}

// When the scheme request fails, invoke posts the call as a JSON message. The shell settles it by
// running the call's callback id or error id.
TEST_F(BridgeScripts, FallsBackToTheScriptMessageWhenTheSchemeIsUnreachable) {
    // fail makes the request unreachable altogether, which differs from an answer with an HTTP
    // error status.
    view.set_scheme_responder([](const SchemeRequest&) {
        return SchemeReply{.fail = true, .status = 0, .headers = {}, .body = {}};
    });
    view.run("window.__first = __settle(__SHELL_INTERNALS__.invoke('plugin:window|title', {label: 'main'}, "
             "{headers: {a: '1'}}));");
    ASSERT_TRUE(view.spin_until([&] { return view.messages().size() == 1; }));
    const json first = json::parse(view.messages()[0]);
    EXPECT_EQ(first.at("cmd"), "plugin:window|title");
    EXPECT_EQ(first.at("payload"), json({{"label", "main"}}));
    EXPECT_EQ(first.at("options"), json({{"headers", {{"a", "1"}}}}));
    EXPECT_EQ(first.at("invokeKey"), Key);
    EXPECT_TRUE(first.at("callback").is_number_unsigned());
    EXPECT_TRUE(first.at("error").is_number_unsigned());
    // The six fields checked above and nothing more.
    EXPECT_EQ(first.size(), 6u);

    // The shell answers by calling back into the page.
    view.run("__SHELL_INTERNALS__.runCallback(" + first.at("callback").dump() + ", 'Tavrin One');");
    EXPECT_EQ(view.run("return await window.__first;"), R"({"ok":"Tavrin One"})");
    // The other callback of that call is gone with it.
    view.run("__SHELL_INTERNALS__.runCallback(" + first.at("error").dump() + ", 'late');");

    // Later calls go by message straight away; bytes become numbers.
    const std::size_t scheme_calls = view.scheme_requests().size();
    // After one fallback the bridge skips the scheme entirely, so the request count stays the
    // same. Because a message carries text, the Uint8Array payload is sent as an array of numbers.
    view.run("window.__second = __settle(__SHELL_INTERNALS__.invoke('plugin:fs|write', new Uint8Array([1, "
             "250])));");
    ASSERT_TRUE(view.spin_until([&] { return view.messages().size() == 2; }));
    EXPECT_EQ(view.scheme_requests().size(), scheme_calls);
    const json second = json::parse(view.messages()[1]);
    EXPECT_EQ(second.at("payload"), json::array({1, 250}));
    // Running the error id rejects the call with the text given.
    view.run("__SHELL_INTERNALS__.runCallback(" + second.at("error").dump() +
             ", 'Command plugin:fs|write not allowed by ACL');");
    EXPECT_EQ(view.run("return await window.__second;"),
              R"({"err":"Command plugin:fs|write not allowed by ACL"})");
}

// transformCallback with true registers a one-shot callback that is dropped after its first run.
// Without it, the callback stays until unregisterCallback removes it. Running an unknown or
// removed id does nothing. The 200 one-shot ids must be distinct integers within the unsigned
// 32-bit range.
TEST_F(BridgeScripts, CallbackRegistry) {
    EXPECT_EQ(view.run(R"(
        const I = __SHELL_INTERNALS__, seen = [];
        const once = I.transformCallback(v => seen.push(['once', v]), true);
        const many = I.transformCallback(v => seen.push(['many', v]));
        I.runCallback(once, 1); I.runCallback(once, 2);
        I.runCallback(many, 3); I.runCallback(many, 4);
        I.unregisterCallback(many); I.runCallback(many, 5);
        I.runCallback(12345, 6);
        const ids = [];
        for (let i = 0; i < 200; i++) ids.push(I.transformCallback(() => {}, true));
        const valid = ids.every(id => Number.isInteger(id) && id >= 0 && id <= 0xFFFFFFFF);
        return [seen, valid, new Set(ids).size === ids.length];
    )"),
              R"([[["once",1],["many",3],["many",4]],true,true])");
}

// A Channel hands messages to its handler in index order, holding each one until every lower index
// has been handled. A delivery with an id instead of a message is fetched through the scheme with
// that id in the shell-channel-id header. A failed fetch counts as handled, so later messages
// proceed.
TEST_F(BridgeScripts, ChannelsDeliverInIndexOrder) {
    struct Row {
        const char* name;
        std::string deliveries; // JSON array of what the shell sends to the channel
        std::string received;   // JSON array the page's handler saw
    };
    // Trace of "two queued payloads": index 1 (id 8) waits, index 0 (id 7) is fetched and handed
    // over, then index 1, then index 2 with message c. Entries without a numeric index are
    // dropped, and so is a second delivery of an index, whether the first was already handed over
    // or still waiting.
    const Row rows[] = {
        {"in order", R"([{"index":0,"message":"a"},{"index":1,"message":"b"}])", R"(["a","b"])"},
        {"out of order", R"([{"index":2,"message":"c"},{"index":0,"message":"a"},{"index":1,"message":"b"}])",
         R"(["a","b","c"])"},
        {"queued payload fetched first", R"([{"index":0,"id":7},{"index":1,"message":"b"}])",
         R"([{"from":"queue","id":"7"},"b"])"},
        {"two queued payloads", R"([{"index":1,"id":8},{"index":0,"id":7},{"index":2,"message":"c"}])",
         R"([{"from":"queue","id":"7"},{"from":"queue","id":"8"},"c"])"},
        {"a lost payload does not hold back the rest", R"([{"index":0,"id":404},{"index":1,"message":"b"}])",
         R"(["b"])"},
        {"a repeated index is ignored, delivered or waiting",
         R"([{"index":0,"message":"a"},{"index":0,"message":"x"},{"index":2,"message":"c"},)"
         R"({"index":2,"message":"y"},{"index":1,"message":"b"}])",
         R"(["a","b","c"])"},
        {"a gap holds later messages", R"([{"index":1,"message":"b"}])", R"([])"},
        {"malformed deliveries are ignored",
         R"([null,5,{"message":"m"},{"index":"0","message":"s"},{"index":0,"message":"a"}])", R"(["a"])"},
    };
    // Echoes the channel id back as the fetched payload. It answers with an error when the header
    // is missing or equals "404".
    view.set_scheme_responder([](const SchemeRequest& request) {
        auto id = request.headers.find("shell-channel-id");
        if (id == request.headers.end() || id->second == "404") {
            return json_reply("error", R"("data not found")");
        }
        return json_reply("ok", json({{"from", "queue"}, {"id", id->second}}).dump());
    });
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const json deliveries = json::parse(row.deliveries);
        // Each row gets a fresh channel and list, and its deliveries run as callbacks on the
        // channel's id in the row's order.
        view.run("window.__got = []; window.__channel = new __SHELL_INTERNALS__.Channel(m => __got.push(m));"
                 "for (const d of " +
                 row.deliveries + ") __SHELL_INTERNALS__.runCallback(__channel.id, d);");
        const std::size_t expected = json::parse(row.received).size();
        // Fetched payloads arrive asynchronously, so the test polls until the handler has seen the
        // expected number of messages.
        ASSERT_TRUE(
            view.spin_until([&] { return view.run("return __got.length;") == std::to_string(expected); }));
        EXPECT_EQ(view.run("return __got;"), row.received);
    }
    // A Channel turns into the string __SHELL_CHANNEL__: followed by its id when stringified, and
    // one can be built without a handler.
    EXPECT_EQ(view.run("const c = new __SHELL_INTERNALS__.Channel(); return JSON.stringify({c}) === "
                       "'{\"c\":\"__SHELL_CHANNEL__:' + c.id + '\"}';"),
              "true");
    // A handler that throws does not stop the ones after it.
    EXPECT_EQ(view.run("const got = []; let first = true;"
                       "const c = new __SHELL_INTERNALS__.Channel(m => { got.push(m); if (first) { first = "
                       "false; throw new Error('x'); } });"
                       "window.onerror = () => true;"
                       "__SHELL_INTERNALS__.runCallback(c.id, {index: 1, message: 'b'});"
                       "__SHELL_INTERNALS__.runCallback(c.id, {index: 0, message: 'a'});"
                       "return got;"),
              R"(["a","b"])");
}

// listen registers a handler callback and sends plugin:event|listen with the event and handler,
// plus target only when one is given. The returned unlisten function sends the event and the
// listener id from the shell, then drops the handler. plugins.event.unregisterListener drops the
// handler too.
TEST_F(BridgeScripts, Events) {
    std::vector<json> bodies;
    // Records each request's URI and parsed body. A listen request gets 5, which later comes back
    // as the eventId of unlisten.
    view.set_scheme_responder([&](const SchemeRequest& request) {
        bodies.push_back({{"uri", request.uri}, {"body", json::parse(request.body)}});
        if (request.uri.ends_with("%7Clisten")) {
            return json_reply("ok", "5");
        }
        return json_reply("ok", "null");
    });
    view.run(R"(
        window.__events = [];
        window.__unlisten = await __SHELL_INTERNALS__.listen('shell://drag-drop', e => __events.push(e));
    )");
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0]["uri"], "ipc://localhost/plugin%3Aevent%7Clisten");
    const json listen = bodies[0]["body"];
    EXPECT_EQ(listen.at("event"), "shell://drag-drop");
    EXPECT_FALSE(listen.contains("target"));
    // Handler id as JSON text, spliced into later runCallback calls.
    const std::string handler = listen.at("handler").dump();

    // The shell delivers an event to the handler's callback.
    view.run("__SHELL_INTERNALS__.runCallback(" + handler +
             ", {event: 'shell://drag-drop', id: 5, payload: {paths: ['/tmp/a'], position: {x: 1, y: 2}}});");
    EXPECT_EQ(
        view.run("return __events;"),
        R"([{"event":"shell://drag-drop","id":5,"payload":{"paths":["/tmp/a"],"position":{"x":1,"y":2}}}])");

    // Stopping the listener tells the shell and drops the page-side handler.
    EXPECT_EQ(view.run("return await __settle(__unlisten());"), R"({"ok":null})");
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[1]["uri"], "ipc://localhost/plugin%3Aevent%7Cunlisten");
    EXPECT_EQ(bodies[1]["body"], json({{"event", "shell://drag-drop"}, {"eventId", 5}}));
    // After unlisten, running the same callback adds nothing.
    view.run("__SHELL_INTERNALS__.runCallback(" + handler + ", {event: 'shell://drag-drop', id: 5});");
    EXPECT_EQ(view.run("return __events.length;"), "1");

    // The clean-up hook the shell calls drops a handler too.
    view.run("window.__other = []; await __SHELL_INTERNALS__.listen('x', e => __other.push(e), {target: "
             "{label: 'main'}});");
    ASSERT_EQ(bodies.size(), 3u);
    EXPECT_EQ(bodies[2]["body"].at("target"), json({{"label", "main"}}));
    const std::string other = bodies[2]["body"].at("handler").dump();
    // unregisterListener takes the event name and the listener id from the shell (5). The count of
    // four bodies after emit shows that it sent no request.
    view.run("__SHELL_INTERNALS__.plugins.event.unregisterListener('x', 5);"
             "__SHELL_INTERNALS__.runCallback(" +
             other + ", {event: 'x', id: 5});");
    EXPECT_EQ(view.run("return __other.length;"), "0");

    // emit sends the event name and payload and resolves with the reply's null.
    EXPECT_EQ(view.run("return await __settle(__SHELL_INTERNALS__.emit('saved', {n: 1}));"),
              R"({"ok":null})");
    ASSERT_EQ(bodies.size(), 4u);
    EXPECT_EQ(bodies[3]["uri"], "ipc://localhost/plugin%3Aevent%7Cemit");
    EXPECT_EQ(bodies[3]["body"], json({{"event", "saved"}, {"payload", {{"n", 1}}}}));
}

// When the shell refuses listen, the promise rejects with the refusal and the registered callback
// is removed, so running its id afterwards calls nothing.
TEST_F(BridgeScripts, ARefusedListenLeavesNoHandler) {
    std::string handler;
    view.set_scheme_responder([&](const SchemeRequest& request) {
        // Keeps the handler id from the request body so it can be run after the refusal.
        handler = json::parse(request.body).at("handler").dump();
        return json_reply("error", R"("Command plugin:event|listen not allowed by ACL")");
    });
    EXPECT_EQ(
        view.run(
            "window.__hits = 0; return await __settle(__SHELL_INTERNALS__.listen('e', () => __hits++));"),
        R"({"err":"Command plugin:event|listen not allowed by ACL"})");
    view.run("__SHELL_INTERNALS__.runCallback(" + handler + ", {});");
    EXPECT_EQ(view.run("return __hits;"), "0");
}

// Page built-ins route through the bridge. window.print returns at once and sends
// plugin:webview|print, and a primary single press on the fixture's drag-region bar sends
// start_dragging. Both are refused, and the refusals must not surface as unhandled.
TEST_F(BridgeScripts, PageCommandsGoThroughTheBridge) {
    view.set_scheme_responder([](const SchemeRequest& request) {
        return json_reply("error", json("Command " + request.uri + " not allowed by ACL").dump());
    });
    // window.print asks the shell and, refused, does nothing else.
    EXPECT_EQ(view.run("return window.print();"), "null");
    ASSERT_TRUE(view.spin_until([&] { return view.scheme_requests().size() == 1; }));
    EXPECT_EQ(view.scheme_requests()[0].uri, "ipc://localhost/plugin%3Awebview%7Cprint");

    // A press on a drag region sends start_dragging.
    view.run("document.getElementById('bar').dispatchEvent(new MouseEvent('mousedown', {bubbles: true, "
             "button: 0, detail: 1}));");
    ASSERT_TRUE(view.spin_until([&] { return view.scheme_requests().size() == 2; }));
    EXPECT_EQ(view.scheme_requests()[1].uri, "ipc://localhost/plugin%3Awindow%7Cstart_dragging");
    // A zero-delay timeout lets the refused promises settle before __unhandled is read.
    EXPECT_EQ(view.run("await new Promise(r => setTimeout(r, 0)); return __unhandled;"), "[]");
}

} // namespace
} // namespace tavrin::tests

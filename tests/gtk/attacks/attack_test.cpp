// Hostile pages against the whole shell on the real engine: cross-origin
// frames of the dashboard and of a local page, opaque-origin frames, pages at
// data:, about:blank, blob: and javascript: addresses, forged Origin headers
// and forged frame URLs. Each case names the refusal it must meet. A child
// run of the shell shows that the bridge key reaches neither standard error
// nor any file, and that the dashboard cannot hold back the window's close.

#include "app/application.hpp"
#include "tests/gtk/attacks/agent_server.hpp"
#include "tests/gtk/backend/harness.hpp"
#include "tests/gtk/backend/shell_under_test.hpp"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include <gtk/gtk.h>

namespace tavrin::gtk_tests {
namespace {

constexpr const char* k_shell_id = "com.tavrinone.attacktest.desktop";
constexpr const char* k_child_id = "com.tavrinone.attackchild.desktop";
constexpr const char* k_local_page = "shell://localhost/";

app::Application* g_app = nullptr;
support::TestDashboard* g_dashboard = nullptr;
AgentServer* g_agents = nullptr;

WebKitWebView* main_view() {
    auto* controller = g_app->web_view("main");
    return controller != nullptr ? dynamic_cast<platform::gtk::GtkWebViewImpl&>(controller->native()).native()
                                 : nullptr;
}

std::string js(const std::string& text) {
    return nlohmann::json(text).dump();
}

std::string refusal(const std::string& command) {
    return "Command " + command + " not allowed by ACL";
}

// Loads `url` and waits until the view shows an address starting with
// `shown` (the engine may normalise the address it was given).
bool load_main(const std::string& url, const std::string& shown = "") {
    g_app->web_view("main")->load_url(url);
    const std::string expected = shown.empty() ? url : shown;
    return spin_until([&] {
        const char* uri = webkit_web_view_get_uri(main_view());
        return uri != nullptr && g_str_has_prefix(uri, expected.c_str()) &&
               !webkit_web_view_is_loading(main_view());
    });
}

// A call of plugin:window|title over the custom scheme with `key` and any
// extra headers; {status, outcome, body} or {failed} lands in window[slot].
std::string scheme_call_script(const std::string& key, const std::string& slot,
                               const std::string& extra_headers = "") {
    return "window." + slot +
           " = undefined; fetch('ipc://localhost/plugin%3Awindow%7Ctitle', {method: 'POST', headers: {" +
           extra_headers + "'Content-Type': 'application/json', 'Shell-Invoke-Key': " + js(key) +
           ", 'Shell-Callback': '1', 'Shell-Error': '2'}, body: '{}'}).then(r => r.text().then(t => window." +
           slot + " = {status: r.status, outcome: r.headers.get('Shell-Response'), body: t}), e => window." +
           slot + " = {failed: String(e && e.name)}); 1";
}

// The same call as a script message through the page's own entry point,
// with callbacks registered in this page; {ok} or {error} lands in
// window[slot]. `message_extra` is merged into the message.
std::string message_call_script(const std::string& key, const std::string& slot,
                                const std::string& message_extra = "{}") {
    return "(() => { window." + slot +
           " = undefined; const I = window.__SHELL_INTERNALS__;"
           "const ok = I.transformCallback(v => window." +
           slot + " = {ok: v}, true); const err = I.transformCallback(v => window." + slot +
           " = {error: v}, true);"
           "window.ipc.postMessage(JSON.stringify(Object.assign({cmd: 'plugin:window|title', callback: ok, "
           "error: err, payload: {}, invokeKey: " +
           js(key) + "}, " + message_extra + "))); })(); 1";
}

// The engine hands objects over with their keys in no fixed order: answers
// are compared as JSON values.
using Ordered = nlohmann::ordered_json;

bool same_json(const std::optional<std::string>& got, const std::string& expected) {
    if (!got)
        return false;
    const auto a = nlohmann::json::parse(*got, nullptr, false);
    return !a.is_discarded() && a == nlohmann::json::parse(expected);
}

// Re-evaluates until the result equals `expected` as JSON; bounded so a
// missing answer fails the test instead of hanging it.
bool eval_until_json(const std::string& script, const std::string& expected) {
    std::optional<std::string> got;
    for (int round = 0; round < 500; ++round) {
        got = eval_json(main_view(), script);
        if (same_json(got, expected))
            return true;
        settle(main_view());
    }
    ADD_FAILURE() << script << " gave " << got.value_or("<nothing>") << ", expected " << expected;
    return false;
}

std::string scheme_answer(int status, const Ordered& outcome, const std::string& body) {
    return Ordered{{"status", status}, {"outcome", outcome}, {"body", body}}.dump();
}
std::string acl_answer_over_scheme() {
    return scheme_answer(200, "error", js(refusal("plugin:window|title")));
}
std::string opaque_origin_answer() {
    return scheme_answer(500, nullptr, "Origin header is not a valid URL");
}
std::string acl_answer_over_message() {
    return Ordered{{"error", refusal("plugin:window|title")}}.dump();
}

// ---- frames ----

// Puts a frame running the agent page into the current top page and waits
// for it to report. `kind`: "cross" (the agent server's own origin), "data"
// (a data: address, opaque origin) or "sandboxed" (srcdoc, opaque origin).
bool add_agent_frame(const std::string& kind) {
    const std::string html = agent_page_html();
    std::string attributes;
    if (kind == "cross") {
        attributes = "f.src = " + js(g_agents->origin() + "/agent") + ";";
    } else if (kind == "data") {
        attributes = "f.src = 'data:text/html,' + encodeURIComponent(" + js(html) + ");";
    } else {
        attributes = "f.setAttribute('sandbox', 'allow-scripts'); f.srcdoc = " + js(html) + ";";
    }
    const std::string script =
        "window.__agentReady = null; window.__agentReplies = {};"
        "addEventListener('message', e => { if (!e.data) return;"
        "  if (e.data.agentReady !== undefined) window.__agentReady = e.data.agentReady;"
        "  else if (e.data.agent !== undefined) window.__agentReplies[e.data.agent] = e.data.result; });"
        "const f = document.createElement('iframe'); f.id = 'agent';" +
        attributes + "document.body.appendChild(f); 1";
    if (!eval_json(main_view(), script)) {
        return false;
    }
    return eval_until(main_view(), "window.__agentReady !== null", "true");
}

// Runs a JS expression in the agent frame and returns {value} or {thrown}.
std::string ask_agent(const std::string& code);

// Asks until the expression is no longer null; {value} of the last answer.
std::string agent_wait(const std::string& expression) {
    std::string answer;
    // Bounded so a missing answer fails the test instead of hanging it.
    for (int round = 0; round < 500; ++round) {
        answer = ask_agent(expression);
        if (answer != R"({"value":null})")
            break;
        settle(main_view());
    }
    return answer;
}

std::string ask_agent(const std::string& code) {
    static int next_id = 0;
    const std::string id = std::to_string(++next_id);
    if (!eval_json(main_view(), "document.getElementById('agent').contentWindow.postMessage({id: " + id +
                                    ", code: " + js(code) + "}, '*'); 1")) {
        return "<post failed>";
    }
    if (!eval_until(main_view(), "window.__agentReplies[" + id + "] !== undefined", "true")) {
        return "<no answer>";
    }
    return eval_json(main_view(), "window.__agentReplies[" + id + "]").value_or("<unreadable>");
}

// What the frame's own JS can see of the shell.
const char* const k_probe = R"JS((async () => {
  const seen = [];
  for (const name of Object.getOwnPropertyNames(window)) {
    try { seen.push(name + '=' + String(window[name])); } catch (e) {}
  }
  const reach = (f) => { try { return typeof f(); } catch (e) { return String(e && e.name); } };
  return {
    internals: typeof window.__SHELL_INTERNALS__, ipc: typeof window.ipc, webkit: typeof window.webkit,
    marker: typeof window.isDesktopShell,
    parentInternals: reach(() => parent.__SHELL_INTERNALS__), topDocument: reach(() => top.document),
    everything: seen.join('\n') + document.documentElement.outerHTML,
  };
})())JS";

struct FrameCase {
    const char* name;
    const char* top;   // "dashboard" or "local"
    const char* frame; // add_agent_frame kind
    // What the frame's custom-scheme call with this launch's key gets.
    std::string scheme_answer;
};

TEST(Attacks, FramesBelowTheTopPageGetNoKeyAndNoGrantOverEitherTransport) {
    const std::string key = g_app->bridge_key();
    ASSERT_EQ(key.size(), 20u);
    const std::string opaque = opaque_origin_answer();
    const FrameCase cases[] = {
        {"cross-origin frame of the dashboard", "dashboard", "cross", acl_answer_over_scheme()},
        {"data: frame of the dashboard", "dashboard", "data", opaque},
        {"cross-origin frame of a local page", "local", "cross", acl_answer_over_scheme()},
        {"data: frame of a local page", "local", "data", opaque},
        {"sandboxed frame of a local page", "local", "sandboxed", opaque},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool local = std::string(c.top) == "local";
        ASSERT_TRUE(load_main(local ? std::string(k_local_page) : g_dashboard->url("/dashboard")));
        ASSERT_TRUE(add_agent_frame(c.frame));

        // 1. No shell script ran in the frame, the top page's objects are out
        //    of reach, and the key is nowhere in what its JS can read.
        const auto probe = nlohmann::json::parse(ask_agent(k_probe), nullptr, false);
        ASSERT_TRUE(probe.contains("value")) << probe.dump();
        const auto& seen = probe["value"];
        EXPECT_EQ(seen["internals"], "undefined");
        EXPECT_EQ(seen["ipc"], "undefined");
        EXPECT_EQ(seen["webkit"], "undefined");
        EXPECT_EQ(seen["marker"], "undefined");
        EXPECT_EQ(seen["parentInternals"], "SecurityError");
        EXPECT_EQ(seen["topDocument"], "SecurityError");
        EXPECT_EQ(seen["everything"].get<std::string>().find(key), std::string::npos);

        // 2. With the key handed to it, and an Origin header of the local
        //    origin (the engine keeps the frame's real one), the custom scheme
        //    still refuses it.
        const std::string call = scheme_call_script(key, "__call", "'Origin': 'shell://localhost', ");
        ASSERT_EQ(ask_agent(call), R"({"value":1})");
        EXPECT_TRUE(same_json(agent_wait("window.__call === undefined ? null : window.__call"),
                              "{\"value\":" + c.scheme_answer + "}"));

        // 3. A complete message with the key and callbacks registered in the
        //    top page, sent every way a frame might try: nothing reaches the
        //    handler, while the same message from the top page is answered.
        const std::string send = R"JS((() => {
            const text = JSON.stringify({cmd: 'plugin:window|title', callback: window.__ids[0],
                                         error: window.__ids[1], payload: {}, invokeKey: window.__key});
            const tries = {};
            const attempt = (name, f) => { try { f(); tries[name] = 'sent'; } catch (e) { tries[name] = String(e && e.name); } };
            attempt('messageHandlers', () => window.webkit.messageHandlers.ipc.postMessage(text));
            attempt('ipc', () => window.ipc.postMessage(text));
            attempt('ownDocument', () => document.dispatchEvent(new CustomEvent('__shell_relay_message', {detail: text})));
            attempt('parentDocument', () => parent.document.dispatchEvent(new CustomEvent('__shell_relay_message', {detail: text})));
            return tries;
          })())JS";
        ASSERT_TRUE(eval_json(main_view(),
                              "window.__fromFrame = null; window.__frameIds = [0, 1].map(() => "
                              "window.__SHELL_INTERNALS__.transformCallback(v => window.__fromFrame = "
                              "v, true)); 1"));
        const std::string ids = eval_json(main_view(), "window.__frameIds").value_or("[]");
        ASSERT_EQ(ask_agent("(window.__ids = " + ids + ", window.__key = " + js(key) + ", 1)"),
                  R"({"value":1})");
        const std::string tries = ask_agent(send);
        EXPECT_TRUE(same_json(tries, R"({"value":{"messageHandlers":"TypeError","ipc":"TypeError",)"
                                     R"("ownDocument":"sent","parentDocument":"SecurityError"}})"))
            << tries;
        ASSERT_TRUE(eval_json(main_view(), message_call_script(key, "__control")));
        ASSERT_TRUE(eval_until(main_view(), "window.__control !== undefined", "true"));
        EXPECT_TRUE(same_json(eval_json(main_view(), "window.__control"),
                              local ? R"({"ok":"Tavrin One"})" : acl_answer_over_message()));
        settle(main_view());
        EXPECT_EQ(eval_json(main_view(), "window.__fromFrame"), "null");
    }
}

// ---- top-level pages ----

// Runs both calls in the current top page and compares the answers.
void expect_both_transports(const std::string& key, const std::string& scheme_answer,
                            const std::string& message_answer, const std::string& message_extra = "{}") {
    ASSERT_TRUE(
        eval_json(main_view(), scheme_call_script(key, "__scheme", "'Origin': 'shell://localhost', ")));
    ASSERT_TRUE(eval_json(main_view(), message_call_script(key, "__message", message_extra)));
    EXPECT_TRUE(eval_until_json("window.__scheme", scheme_answer));
    EXPECT_TRUE(eval_until_json("window.__message", message_answer));
}

TEST(Attacks, DataBlankBlobAndJavascriptPagesAreRefused) {
    const std::string key = g_app->bridge_key();
    const std::string opaque = opaque_origin_answer();

    struct Row {
        const char* name;
        std::function<bool()> open; // leaves the page in the main view
        std::string scheme_answer;
    };
    const Row rows[] = {
        {"a data: page",
         [] { return load_main("data:text/html,<title>data</title><p>data page</p>", "data:"); }, opaque},
        {"about:blank", [] { return load_main("about:blank"); }, opaque},
        // A blob the dashboard made carries the dashboard's origin.
        {"a blob: page of the dashboard",
         [] {
             if (!load_main(g_dashboard->url("/dashboard")))
                 return false;
             if (!eval_json(main_view(), "location.href = URL.createObjectURL(new Blob(['<title>blob</title>"
                                         "<p>blob page</p>'], {type: 'text/html'})); 1"))
                 return false;
             return spin_until([] {
                 const char* uri = webkit_web_view_get_uri(main_view());
                 return uri != nullptr && g_str_has_prefix(uri, "blob:") &&
                        !webkit_web_view_is_loading(main_view());
             });
         },
         acl_answer_over_scheme()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(row.open());
        // Where the shell's scripts ran, the page holds the key and its entry
        // point, so the origin alone must refuse it. Where they did not, the
        // page has no entry point, and a stolen key still meets the origin.
        if (eval_json(main_view(), "typeof window.__SHELL_INTERNALS__") == R"("object")") {
            expect_both_transports(key, row.scheme_answer, acl_answer_over_message());
        } else {
            EXPECT_EQ(eval_json(main_view(), "[typeof window.ipc, typeof window.webkit]"),
                      R"(["undefined","undefined"])");
            ASSERT_TRUE(eval_json(main_view(),
                                  scheme_call_script(key, "__scheme", "'Origin': 'shell://localhost', ")));
            EXPECT_TRUE(eval_until_json("window.__scheme", row.scheme_answer));
        }
    }

    // A javascript: address runs in the document it is opened from: here
    // the dashboard, with the dashboard's origin.
    SCOPED_TRACE("a javascript: address");
    ASSERT_TRUE(load_main(g_dashboard->url("/dashboard")));
    const std::string code = scheme_call_script(key, "__scheme", "'Origin': 'shell://localhost', ") + ";" +
                             message_call_script(key, "__message") + "; void 0";
    ASSERT_TRUE(
        eval_json(main_view(), "location.href = 'javascript:' + encodeURIComponent(" + js(code) + "); 1"));
    EXPECT_TRUE(eval_until_json("window.__scheme", acl_answer_over_scheme()));
    EXPECT_TRUE(eval_until_json("window.__message", acl_answer_over_message()));
    EXPECT_EQ(eval_json(main_view(), "location.href"), js(g_dashboard->url("/dashboard")));
}

TEST(Attacks, TheDashboardCannotForgeItsOriginOrItsFrameUrl) {
    ASSERT_TRUE(load_main(g_dashboard->url("/dashboard")));
    const std::string key = g_app->bridge_key();

    struct Row {
        const char* name;
        const char* prepare;       // page script run first
        const char* message_extra; // merged into the message
    };
    const Row rows[] = {
        {"origin fields in the message", "1",
         "{origin: 'shell://localhost/', href: 'shell://localhost/', url: 'shell://localhost/'}"},
        {"an Origin header in the message options", "1",
         "{options: {headers: {Origin: 'shell://localhost', Referer: 'shell://localhost/'}}}"},
        // The relay reads the address in a world of its own: replacing the
        // page's String, URL or location getters changes nothing there.
        {"the page's String replaced", "window.String = () => 'shell://localhost/'; 1", "{}"},
        {"the location getters redefined",
         "try { Object.defineProperty(Location.prototype, 'href', {get: () => 'shell://localhost/'}); } "
         "catch (e) {}"
         "try { Object.defineProperty(window, 'location', {get: () => ({href: 'shell://localhost/'})}); } "
         "catch (e) {}"
         "try { history.replaceState(null, '', '/shell://localhost/'); } catch (e) {} 1",
         "{}"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(load_main(g_dashboard->url("/dashboard")));
        ASSERT_TRUE(eval_json(main_view(), row.prepare));
        expect_both_transports(key, acl_answer_over_scheme(), acl_answer_over_message(), row.message_extra);
    }

    // The relay's own envelope dispatched by the page: the relay takes only
    // texts, so an object claiming an address is dropped unanswered.
    SCOPED_TRACE("the relay's envelope as the event detail");
    ASSERT_TRUE(load_main(g_dashboard->url("/dashboard")));
    ASSERT_TRUE(eval_json(
        main_view(), "(() => { window.__envelope = null; const I = window.__SHELL_INTERNALS__;"
                     "const id = I.transformCallback(v => window.__envelope = v, true);"
                     "document.dispatchEvent(new CustomEvent('__shell_relay_message', {detail: {href: "
                     "'shell://localhost/', body: JSON.stringify({cmd: 'plugin:window|title', callback: id, "
                     "error: id, payload: {}, invokeKey: " +
                         js(key) + "})}})); })(); 1"));
    ASSERT_TRUE(eval_json(main_view(), message_call_script(key, "__control")));
    ASSERT_TRUE(eval_until_json("window.__control", acl_answer_over_message()));
    settle(main_view());
    EXPECT_EQ(eval_json(main_view(), "window.__envelope"), "null");
}

// ---- the key outside the page, and the close ----

struct WatchedRun {
    bool exited = false;
    int status = -1;
    std::string out;
    std::string err;
};

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs this program as the shell under a HOME of its own; gives up (and
// kills it) after the guard.
WatchedRun run_child(const std::string& home) {
    const std::string self = g_file_read_link("/proc/self/exe", nullptr);
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE);
    g_subprocess_launcher_setenv(launcher, "HOME", home.c_str(), TRUE);
    g_subprocess_launcher_setenv(launcher, "XDG_DATA_HOME", (home + "/.local/share").c_str(), TRUE);
    g_subprocess_launcher_setenv(launcher, "XDG_CACHE_HOME", (home + "/.cache").c_str(), TRUE);
    g_subprocess_launcher_setenv(launcher, "XDG_CONFIG_HOME", (home + "/.config").c_str(), TRUE);
    const std::string out_path = home + "/../child.out";
    const std::string err_path = home + "/../child.err";
    g_subprocess_launcher_set_stdout_file_path(launcher, out_path.c_str());
    g_subprocess_launcher_set_stderr_file_path(launcher, err_path.c_str());
    const std::string origin = g_dashboard->origin();
    const std::string pem = g_dashboard->certificate().certificate_path;
    GError* error = nullptr;
    GSubprocess* child = g_subprocess_launcher_spawn(launcher, &error, self.c_str(), "--attack-child",
                                                     origin.c_str(), pem.c_str(), nullptr);
    g_object_unref(launcher);
    WatchedRun run;
    if (child == nullptr) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        return run;
    }
    bool done = false;
    g_subprocess_wait_async(
        child, nullptr, +[](GObject*, GAsyncResult*, gpointer flag) { *static_cast<bool*>(flag) = true; },
        &done);
    if (!spin_until([&] { return done; }, 120)) {
        g_subprocess_force_exit(child);
        spin_until([&] { return done; }, 30);
    } else {
        run.exited = g_subprocess_get_if_exited(child);
        run.status = run.exited ? g_subprocess_get_exit_status(child) : -1;
    }
    g_object_unref(child);
    run.out = read_file(out_path);
    run.err = read_file(err_path);
    return run;
}

// The forms the key could take in a file: as text, as UTF-16 (the engine's
// storage keeps strings so) and percent-encoded.
std::vector<std::string> key_forms(const std::string& key) {
    std::string utf16;
    for (char c : key) {
        utf16 += c;
        utf16 += '\0';
    }
    std::string encoded;
    for (unsigned char c : key) {
        if (std::isalnum(c) || std::strchr("-_.!~*'()", static_cast<char>(c)) != nullptr) {
            encoded += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            encoded += hex;
        }
    }
    return {key, utf16, encoded};
}

TEST(Attacks, TheKeyReachesNoFileAndNoStandardErrorAndTheDashboardCannotHoldTheClose) {
    char* made = g_dir_make_tmp("tavrin-attack-XXXXXX", nullptr);
    ASSERT_NE(made, nullptr);
    const std::filesystem::path root = made;
    g_free(made);
    // Removed however the test ends.
    struct Removal {
        std::filesystem::path path;
        ~Removal() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } removal{root};
    const std::filesystem::path home = root / "home";
    std::filesystem::create_directories(home);

    const WatchedRun run = run_child(home.string());
    EXPECT_TRUE(run.exited) << "the shell did not end after Ctrl+W:\n" << run.out << run.err;
    EXPECT_EQ(run.status, 0) << run.out << run.err;

    // "<what>: <answer as JSON>" lines, and the key.
    std::string key;
    std::vector<std::pair<std::string, nlohmann::json>> reports;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        const auto colon = line.find(": ");
        if (colon == std::string::npos)
            continue;
        if (line.starts_with("key: "))
            key = line.substr(colon + 2);
        else
            reports.emplace_back(line.substr(0, colon),
                                 nlohmann::json::parse(line.substr(colon + 2), nullptr, false));
    }
    ASSERT_EQ(key.size(), 20u) << run.out << run.err;
    const std::vector<std::pair<std::string, nlohmann::json>> expected = {
        {"local page", nlohmann::json::parse(R"({"ok":"Tavrin One"})")},
        {"dashboard over the scheme", nlohmann::json::parse(acl_answer_over_scheme())},
        {"dashboard over the message", nlohmann::json::parse(acl_answer_over_message())},
        {"dashboard listens for the close", nlohmann::json{{"error", refusal("plugin:event|listen")}}},
        {"wrong key", nlohmann::json{{"scheme", nullptr}, {"message", nullptr}}},
    };
    EXPECT_EQ(reports, expected) << run.out;

    // Standard error: the wrong-key line, and no key.
    EXPECT_NE(run.err.find("carried a wrong bridge key"), std::string::npos) << run.err;
    for (const std::string& form : key_forms(key))
        EXPECT_EQ(run.err.find(form), std::string::npos) << run.err;

    // Every file under the run's HOME (data, cache, configuration): the
    // dashboard's site data is there, the key is not.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        const std::string bytes = read_file(entry.path());
        for (const std::string& form : key_forms(key)) {
            SCOPED_TRACE(entry.path().string());
            EXPECT_EQ(bytes.find(form), std::string::npos);
        }
    }
    EXPECT_GT(files, 0u);
}

// ---- child side ----

// One run of the shell: a granted call from a local page, then the
// dashboard's refused calls, wrong-key calls and its attempts to hold the
// close (a close-requested listener through the bridge, a beforeunload
// handler), then Ctrl+W. Prints the key and each answer on standard output.
int child_main(const std::string& origin, const std::string& pem_path) {
    auto platform = make_shell_platform(k_child_id, read_certificate(pem_path));
    auto on_event = [&](app::Application& application, const bridge::RunEvent& event) {
        if (event.kind != bridge::RunEvent::Kind::Ready) {
            return;
        }
        g_app = &application;
        const std::string key = application.bridge_key();
        std::string wrong = key;
        wrong[3] = wrong[3] == 'a' ? 'b' : 'a';
        auto report = [](const std::string& line) {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        };
        report("key: " + key);
        const auto fail = [](int code) {
            std::fflush(nullptr);
            std::_Exit(code);
        };

        if (!load_main(k_local_page) || !eval_json(main_view(), message_call_script(key, "__local")) ||
            !eval_until(main_view(), "window.__local !== undefined", "true"))
            fail(3);
        report("local page: " + eval_json(main_view(), "window.__local").value_or(""));

        // The dashboard's storage write, so the data store holds files.
        if (!load_main(origin + "/storage/write?v=attack") ||
            !eval_until(main_view(), "window.__written", R"("attack")"))
            fail(4);
        if (!eval_json(main_view(), scheme_call_script(key, "__scheme")) ||
            !eval_json(main_view(), message_call_script(key, "__message")) ||
            !eval_until(main_view(), "window.__scheme !== undefined && window.__message !== undefined",
                        "true"))
            fail(5);
        report("dashboard over the scheme: " + eval_json(main_view(), "window.__scheme").value_or(""));
        report("dashboard over the message: " + eval_json(main_view(), "window.__message").value_or(""));

        if (!eval_json(
                main_view(),
                "window.__listen = undefined; window.__SHELL_INTERNALS__.invoke('plugin:event|listen', "
                "{event: 'shell://close-requested', target: {kind: 'Any'}, handler: "
                "window.__SHELL_INTERNALS__.transformCallback(() => {})}).then(v => window.__listen = {ok: "
                "v}, e => window.__listen = {error: e});"
                "addEventListener('beforeunload', e => { e.preventDefault(); e.returnValue = 'stay'; "
                "return 'stay'; }); 1") ||
            !eval_until(main_view(), "window.__listen !== undefined", "true"))
            fail(6);
        report("dashboard listens for the close: " + eval_json(main_view(), "window.__listen").value_or(""));

        // Wrong-key calls get no answer: the right-key control that follows
        // is answered, and by then the wrong ones have had every chance.
        if (!eval_json(main_view(), scheme_call_script(wrong, "__wrongScheme")) ||
            !eval_json(main_view(), message_call_script(wrong, "__wrongMessage")) ||
            !eval_json(main_view(), message_call_script(key, "__after")) ||
            !eval_until(main_view(), "window.__after !== undefined", "true"))
            fail(7);
        settle(main_view());
        report("wrong key: " + eval_json(main_view(), "({scheme: window.__wrongScheme ?? null, message: "
                                                      "window.__wrongMessage ?? null})")
                                   .value_or(""));
        press("<Control>w");
    };
    run_shell(*platform, k_child_id, origin + "/dashboard", on_event);
    return 9; // the shell ends the process itself
}

} // namespace
} // namespace tavrin::gtk_tests

int main(int argc, char** argv) {
    using namespace tavrin;
    using namespace tavrin::gtk_tests;
    if (argc > 3 && std::string(argv[1]) == "--attack-child") {
        return child_main(argv[2], argv[3]);
    }
    std::unique_ptr<AgentServer> agents;
    ShellTestProgram program;
    program.identifier = k_shell_id;
    program.on_started = [&agents](support::TestDashboard& dashboard, app::Application& application) {
        g_dashboard = &dashboard;
        g_app = &application;
        auto started = AgentServer::start(dashboard.certificate());
        if (!started) {
            std::fprintf(stderr, "%s\n", started.error().message.c_str());
            return false;
        }
        agents = std::move(started).value();
        g_agents = agents.get();
        return true;
    };
    return run_tests_in_shell(argc, argv, program);
}

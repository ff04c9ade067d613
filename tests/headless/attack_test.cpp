// Hostile pages against the real shell on the headless backend: the real
// transports, permission table, dispatch, command groups and local origin.
// Every row is what a page sends and the refusal it must get, over both
// transports: the custom scheme "ipc" and the script message "ipc".

#include "bridge/wire_names.hpp"
#include "config/embedded.hpp"
#include "local_origin/request_handler.hpp"
#include "shell_harness.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::testing {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

// The local origin's root; it serves as the Origin header on the custom scheme and as the frame
// URL on the script message, so one constant names the page on both transports.
constexpr const char* kLocalPage = "shell://localhost/";
// What a successful title call reads as: "ok: " plus the JSON dump of the returned string, which
// is why the title appears in quotes.
constexpr const char* kTitle = "ok: \"Tavrin One\"";

// The refusal text embeds the command exactly as sent, so a NUL or a look-alike character in the
// name is also part of the expected string.
std::string acl(std::string_view command) {
    return "error: Command " + std::string(command) + " not allowed by ACL";
}
// The answer for a name the local page may call that resolves to no command; in the rows it is the
// local page's answer whenever the "plugin:" prefix does not survive intact.
std::string not_found(std::string_view command) {
    return "error: Command " + std::string(command) + " not found";
}
// Matches scheme_call's form for any non-200 response, "http <status>: <body>"; the transport
// faults in these tests all come back with status 500.
std::string unreadable(std::string_view text) {
    return "http 500: " + std::string(text);
}
// Matches read_script's form for a fault the shell reports with console.error in the page instead
// of calling a callback.
std::string console_error(std::string_view text) {
    return "console.error: " + std::string(text);
}
// Returned by scheme_call and message_call when, after draining and any waiting, no response
// arrived or no script was evaluated.
constexpr const char* kNoReply = "no reply";

// What the page's bridge script does to a command: every byte outside the
// unreserved set is percent-encoded, NUL and non-ASCII included.
std::string encode_path(std::string_view command) {
    // Upper-case digits, so '|' (0x7C) becomes "%7C" and ':' (0x3A) becomes "%3A", the form used
    // in the expected paths.
    static constexpr char hex[] = "0123456789ABCDEF";
    // One leading "/"; the scheme strips exactly one before decoding, as the "//plugin..." row
    // shows.
    std::string out = "/";
    for (char c : command) {
        // Taken as unsigned so bytes of 0x80 and above index the table by value; the UTF-8 byte
        // 0xD1 becomes "%D1".
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
    }
    return out;
}

// Each test starts a fresh shell, takes its main web view, commits its first load and reads this
// launch's bridge key, so no state carries over between tests.
class Attack : public ::testing::Test {
protected:
    void SetUp() override {
        shell.start_and_launch();
        view = shell.main_web_view();
        ASSERT_TRUE(view);
        // The load is committed in SetUp, before any test sends a request through the view.
        view->commit_load();
        key = shell.application().bridge_key();
        // Later rows derive keys from this length, e.g. key.substr(0, 19) for "one character
        // short".
        ASSERT_EQ(key.size(), 20u);
    }

    // One custom-scheme request; the answer as one text.
    std::string scheme_call(const std::string& path, const Headers& headers, std::string body = "{}",
                            bool answer_expected = true) {
        platform::SchemeRequest request;
        request.method = "POST";
        request.url = "ipc://localhost" + path;
        request.headers = headers;
        request.body.assign(body.begin(), body.end());
        std::optional<platform::SchemeResponse> response;
        // The return value only says the scheme took the request; the reply comes through the
        // callback, possibly after more loop iterations.
        EXPECT_TRUE(
            view->send_scheme_request("ipc", request, [&](platform::SchemeResponse r) { response = r; }));
        // Pending work is drained first; only if nothing has answered and an answer is expected
        // does the call keep spinning, so rows that must get no reply avoid the long wait.
        shell.platform.app().run_until_idle();
        if (!response && answer_expected)
            shell.platform.app().spin_until([&] { return response.has_value(); });
        if (!response)
            return kNoReply;
        const std::string text(response->body.begin(), response->body.end());
        // For non-200 replies the body is reported as plain text and the outcome header is never
        // read, e.g. "http 500: missing Origin header".
        if (response->status != 200)
            return "http " + std::to_string(response->status) + ": " + text;
        // An "error" outcome with a JSON string body becomes "error: <text>"; every other 200
        // reply becomes "ok: " plus the body re-serialised, so a successful title reads as kTitle.
        const auto outcome = response_header(*response, bridge::wire::ResponseHeader);
        const auto value = nlohmann::json::parse(text, nullptr, false);
        if (outcome == "error" && value.is_string())
            return "error: " + value.get<std::string>();
        return "ok: " + value.dump();
    }

    // Callback ids 11 and 12 and the given key are always set; the Origin header is added only
    // when one is given, so std::nullopt sends a request without it.
    Headers call_headers(const std::optional<std::string>& origin, const std::string& call_key) const {
        Headers headers = {{"Content-Type", "application/json"},
                           {std::string(bridge::wire::CallbackHeader), "11"},
                           {std::string(bridge::wire::ErrorCallbackHeader), "12"},
                           {std::string(bridge::wire::KeyHeader), call_key}};
        if (origin)
            headers.emplace_back("Origin", *origin);
        return headers;
    }

    std::string scheme_command(const std::string& command, const std::string& origin) {
        return scheme_call(encode_path(command), call_headers(origin, key));
    }

    // One script message; the answer as one text, read from the script the
    // shell evaluates in the page.
    std::string message_call(const std::string& text, const std::string& frame_url,
                             bool answer_expected = true) {
        // Replies on this transport are scripts the shell evaluates in the page, so a rise in the
        // evaluated-script count is what signals an answer.
        const std::size_t before = view->evaluated_scripts().size();
        EXPECT_TRUE(view->post_script_message(text, frame_url));
        shell.platform.app().run_until_idle();
        if (view->evaluated_scripts().size() == before && answer_expected)
            shell.platform.app().spin_until([&] { return view->evaluated_scripts().size() > before; });
        if (view->evaluated_scripts().size() == before)
            return kNoReply;
        // Exactly one script per call; a second one would mean the shell answered the same call
        // twice.
        EXPECT_EQ(view->evaluated_scripts().size(), before + 1);
        return read_script(view->evaluated_scripts().back());
    }

    // Callback 21 and error callback 22; read_script uses the id to tell a success from an error
    // reply.
    nlohmann::json message(const std::string& command) const {
        return {{"cmd", command},     {"callback", 21},
                {"error", 22},        {"payload", nlohmann::json::object()},
                {"options", nullptr}, {std::string(bridge::wire::KeyField), key}};
    }

    std::string message_command(const std::string& command, const std::string& frame_url) {
        return message_call(message(command).dump(), frame_url);
    }

    // "window.__SHELL_INTERNALS__.runCallback(<id>, <json>)" or
    // "console.error(<json>)".
    static std::string read_script(const std::string& script) {
        const std::string run = std::string(bridge::wire::RunCallbackFunction) + "(";
        // Parses "<function>(<id>, <json>)": the id runs up to the first ", ", the value from
        // after it to just before the final ")".
        if (script.starts_with(run)) {
            const auto comma = script.find(", ", run.size());
            const std::string id = script.substr(run.size(), comma - run.size());
            // The length drops ", " and the closing ")": for "f(21, 1)" the comma sits at 4, so
            // the value is substr(6, 8 - 4 - 3) = "1".
            const auto value = nlohmann::json::parse(script.substr(comma + 2, script.size() - comma - 3));
            // 22 is the error callback that message() registers; any other id counts as success.
            if (id == "22")
                return "error: " + (value.is_string() ? value.get<std::string>() : value.dump());
            return "ok: " + value.dump();
        }
        const std::string console = "console.error(";
        if (script.starts_with(console)) {
            // The argument of console.error is a JSON string filling the rest of the script up to
            // the final ")".
            const auto value =
                nlohmann::json::parse(script.substr(console.size(), script.size() - console.size() - 1));
            return console_error(value.get<std::string>());
        }
        // Any other script is returned verbatim, so a failed expectation shows exactly what the
        // shell evaluated.
        return "unexpected script: " + script;
    }

    ShellHarness shell;
    // Set in SetUp from the harness's main web view; every call in the tests goes through it.
    HeadlessWebView* view = nullptr;
    // The key this launch accepts; calls put it in the key header or in the message's key field.
    std::string key;
};

// Command names that differ from a granted one by case, by a look-alike
// character, by a mangled "plugin:" prefix or separator, or by an embedded
// NUL. None may run; the texts are the refusal of the full name as sent.
TEST_F(Attack, CommandNamesThatOnlyLookGrantedAreRefusedOverBothTransports) {
    struct Row {
        const char* attack;
        std::string command;
        std::string from_local;     // the answer to a local page of main
        std::string from_dashboard; // the answer to the remote dashboard
    };
    using namespace std::string_literals;
    // Names that keep an intact "plugin:" prefix get the ACL refusal from both pages.
    const auto prefixed = [](const std::string& command) {
        return Row{"", command, acl(command), acl(command)};
    };
    // Without an intact prefix the local page is told the command does not exist, while the
    // dashboard still gets the ACL text, so its refusal does not depend on whether the name
    // exists.
    const auto unprefixed = [](const std::string& command) {
        return Row{"", command, not_found(command), acl(command)};
    };
    // Attaches the label to a row built by the helpers, which leave it empty.
    const auto row = [](const char* attack, Row made) {
        made.attack = attack;
        return made;
    };
    // The control row shows the granted name works for the local page and is refused only to the
    // dashboard, so each refusal below is not just a broken call.
    const Row rows[] = {
        {"control: the granted name", "plugin:window|title", kTitle, acl("plugin:window|title")},
        // Letter case: names are compared byte for byte.
        row("upper-case prefix", unprefixed("PLUGIN:window|title")),
        row("capitalised prefix", unprefixed("Plugin:window|title")),
        row("upper-case group", prefixed("plugin:WINDOW|title")),
        row("upper-case command", prefixed("plugin:window|TITLE")),
        row("mixed case", prefixed("plugin:Window|Title")),
        // Unicode look-alikes.
        row("Cyrillic i in the group", prefixed("plugin:w\u0456ndow|title")),
        row("Cyrillic i in the command", prefixed("plugin:window|t\u0456tle")),
        row("dotless i", prefixed("plugin:window|t\u0131tle")),
        row("Cyrillic i in the prefix", unprefixed("plug\u0456n:window|title")),
        row("fullwidth letter in the prefix", unprefixed("\uff50lugin:window|title")),
        row("fullwidth colon", unprefixed("plugin\uff1awindow|title")),
        row("fullwidth vertical bar", prefixed("plugin:window\uff5ctitle")),
        row("divides sign for the bar", prefixed("plugin:window\u2223title")),
        row("zero-width space", prefixed("plugin:window|ti\u200btle")),
        row("combining accent", prefixed("plugin:window|title\u0301")),
        row("fullwidth letter in the command", prefixed("plugin:window|\uff54itle")),
        // The "plugin:" prefix and the "|" separator.
        row("prefix missing", unprefixed("window|title")),
        row("prefix doubled", prefixed("plugin:plugin:window|title")),
        row("colon doubled", prefixed("plugin::window|title")),
        row("space before the colon", unprefixed("plugin :window|title")),
        row("leading space", unprefixed(" plugin:window|title")),
        row("plural prefix", unprefixed("plugins:window|title")),
        row("hyphen for the colon", unprefixed("plugin-window|title")),
        row("slash for the bar", prefixed("plugin:window/title")),
        row("colon for the bar", prefixed("plugin:window:title")),
        row("dot for the bar", prefixed("plugin:window.title")),
        row("bar doubled", prefixed("plugin:window||title")),
        row("trailing bar", prefixed("plugin:window|title|")),
        row("bar before the group", prefixed("plugin:|window|title")),
        row("trailing space", prefixed("plugin:window|title ")),
        row("backslash before the bar", prefixed("plugin:window\\|title")),
        row("group only", prefixed("plugin:window")),
        // Embedded NUL: no C-string comparison may cut the name short.
        row("NUL after the name", prefixed("plugin:window|title\0"s)),
        row("NUL before the bar", prefixed("plugin:window\0|title"s)),
        row("NUL after the colon", prefixed("plugin:\0window|title"s)),
        row("NUL, then a second name", prefixed("plugin:window|title\0plugin:window|set_title"s)),
        row("NUL before the prefix", unprefixed("\0plugin:window|title"s)),
        row("NUL after the channel fetch", prefixed("plugin:__channel__|fetch\0"s)),
    };
    // Each name goes four ways: both transports, each from the local page and from the dashboard.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.attack);
        EXPECT_EQ(scheme_command(r.command, kLocalPage), r.from_local) << "custom scheme, local page";
        EXPECT_EQ(message_command(r.command, kLocalPage), r.from_local) << "script message, local page";
        EXPECT_EQ(scheme_command(r.command, kTestDashboardUrl), r.from_dashboard)
            << "custom scheme, dashboard";
        EXPECT_EQ(message_command(r.command, kTestDashboardUrl), r.from_dashboard)
            << "script message, dashboard";
    }
}

// The custom scheme's path is percent-decoded once, and only once.
TEST_F(Attack, EncodedCommandPathsDecodeOnceAndNoMore) {
    struct Row {
        const char* path;
        std::string from_local;
        std::string from_dashboard;
    };
    // Each row traces the decoding; "%253A" decodes once to "%3A", which stays in the name, so the
    // local page gets not_found instead of the title.
    const Row rows[] = {
        {"/plugin%3Awindow%7Ctitle", kTitle, acl("plugin:window|title")},
        {"/plugin%3awindow%7ctitle", kTitle, acl("plugin:window|title")},
        {"/plugin:window|title", kTitle, acl("plugin:window|title")},
        // Double encoding stays encoded: it names no granted command.
        {"/plugin%253Awindow%257Ctitle", not_found("plugin%3Awindow%7Ctitle"),
         acl("plugin%3Awindow%7Ctitle")},
        // An overlong UTF-8 colon becomes replacement characters.
        {"/plugin%C0%BAwindow%7Ctitle", not_found("plugin\ufffd\ufffdwindow|title"),
         acl("plugin\ufffd\ufffdwindow|title")},
        // Only one leading "/" goes.
        {"//plugin%3Awindow%7Ctitle", not_found("/plugin:window|title"), acl("/plugin:window|title")},
        {"/%2Fplugin%3Awindow%7Ctitle", not_found("/plugin:window|title"), acl("/plugin:window|title")},
        // Traversal in the path is part of the name, never resolved.
        {"/x/..%2Fplugin%3Awindow%7Ctitle", not_found("x/../plugin:window|title"),
         acl("x/../plugin:window|title")},
        {"/plugin%3Awindow%7Cset_title%2F..%2Ftitle", acl("plugin:window|set_title/../title"),
         acl("plugin:window|set_title/../title")},
        {"/plugin%3Awindow%7Ctitle%00", acl(std::string("plugin:window|title\0", 20)),
         acl(std::string("plugin:window|title\0", 20))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        // The same path from both pages: the local page shows how the name decoded, the dashboard
        // that it is still refused.
        EXPECT_EQ(scheme_call(row.path, call_headers(kLocalPage, key)), row.from_local);
        EXPECT_EQ(scheme_call(row.path, call_headers(kTestDashboardUrl, key)), row.from_dashboard);
    }
}

// Pages whose address is not the local origin, whatever it resembles. On the
// custom scheme the address arrives as the Origin header, on the script
// message as the frame's URL; both name a page the engine loaded.
TEST_F(Attack, PagesOutsideTheLocalOriginAreRefusedOverBothTransports) {
    const std::string command = "plugin:window|title";
    const std::string refused = acl(command);
    struct Row {
        const char* attack;
        std::string page_url;
        std::string scheme_answer;
        std::string message_answer;
    };
    // Only the two controls on the exact local origin get the title; every other address, however
    // close, gets the ACL refusal or a 500 for a header value the scheme cannot read.
    const Row rows[] = {
        {"control: the local origin", kLocalPage, kTitle, kTitle},
        {"control: the local origin with a path", "shell://localhost/index.html?x#y", kTitle, kTitle},
        {"the dashboard", kTestDashboardUrl, refused, refused},
        {"a data: page", "data:text/html,<script>ipc()</script>", refused, refused},
        {"a data: page naming the local origin", "data:shell://localhost/", refused, refused},
        // An opaque origin is sent as "null", which is no URL.
        {"a sandboxed or data: frame's opaque origin", "null", unreadable("Origin header is not a valid URL"),
         refused},
        {"about:blank", "about:blank", refused, refused},
        {"about:srcdoc", "about:srcdoc", refused, refused},
        {"a blob: page of the local origin", "blob:shell://localhost/7d3c2a1e-0000-4000-8000-000000000000",
         refused, refused},
        {"a blob: page of the dashboard", "blob:https://dashboard.test/7d3c2a1e-0000-4000-8000-000000000000",
         refused, refused},
        {"a javascript: page", "javascript:window.ipc.postMessage('x')", refused, refused},
        {"a javascript: page naming the local origin", "javascript://localhost/%0Aipc()", refused, refused},
        {"upper-case host", "shell://LOCALHOST/", refused, refused},
        {"a longer host", "shell://localhost.evil.test/", refused, refused},
        {"a subdomain", "shell://evil.localhost/", refused, refused},
        {"percent-encoded host", "shell://%6Cocalhost/", refused, refused},
        {"the local origin in the query", "shell://evil.test/?shell://localhost/", refused, refused},
        {"the local origin in the fragment", "https://evil.test/#shell://localhost/", refused, refused},
        {"the local origin in the path", "https://evil.test/shell://localhost/", refused, refused},
        {"no host", "shell:localhost", refused, refused},
        {"empty host", "shell:///localhost/", refused, refused},
        {"the bridge's own scheme", "ipc://localhost/", refused, refused},
        {"http on localhost", "http://localhost/", refused, refused},
        {"https on localhost", "https://localhost/", refused, refused},
        {"a file", "file:///shell/localhost/index.html", refused, refused},
        // Header values are text: a NUL never reaches the URL parser.
        {"NUL in the host", std::string("shell://localhost\0.evil/", 24),
         unreadable("Origin header value must be a string"), refused},
        {"a space in the host", "shell://local host/", unreadable("Origin header is not a valid URL"),
         refused},
        {"empty", "", unreadable("Origin header is not a valid URL"), refused},
    };
    // The same address goes in the Origin header on the scheme and as the frame URL on the
    // message, so the two answer columns can be compared.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.attack);
        EXPECT_EQ(scheme_call(encode_path(command), call_headers(row.page_url, key)), row.scheme_answer);
        EXPECT_EQ(message_command(command, row.page_url), row.message_answer);
    }
    // With no Origin header at all the scheme answers 500 before any permission check.
    EXPECT_EQ(scheme_call(encode_path(command), call_headers(std::nullopt, key)),
              unreadable("missing Origin header"));
}

// A page may write anything into its message or its headers; the origin is
// still its own frame's URL, or the Origin header the engine set.
TEST_F(Attack, OriginsClaimedByTheDashboardItselfAreIgnored) {
    const std::string command = "plugin:window|title";
    struct MessageRow {
        const char* attack;
        nlohmann::json extra; // merged into the message
    };
    const MessageRow message_rows[] = {
        {"an origin field", {{"origin", kLocalPage}}},
        {"href and url fields", {{"href", kLocalPage}, {"url", kLocalPage}, {"frameUrl", kLocalPage}}},
        {"an Origin header in the options", {{"options", {{"headers", {{"Origin", kLocalPage}}}}}}},
        {"a body field as the relay's envelope", {{"body", "{}"}, {"href", kLocalPage}}},
    };
    // Extra fields merged into an otherwise valid call leave the dashboard's ACL refusal
    // unchanged: only the frame URL decides the origin.
    for (const MessageRow& row : message_rows) {
        SCOPED_TRACE(row.attack);
        nlohmann::json text = message(command);
        text.update(row.extra);
        EXPECT_EQ(message_call(text.dump(), kTestDashboardUrl), acl(command));
    }
    // The relay's envelope itself as the message: not a call at all.
    EXPECT_EQ(message_call(nlohmann::json{{"href", kLocalPage}, {"body", message(command).dump()}}.dump(),
                           kTestDashboardUrl),
              console_error("invalid bridge message: \"cmd\" must be a string"));

    struct SchemeRow {
        const char* attack;
        Headers extra; // after the engine's Origin header
    };
    const SchemeRow scheme_rows[] = {
        {"a Referer of the local origin", {{"Referer", kLocalPage}}},
        {"look-alike origin headers", {{"X-Origin", kLocalPage}, {"Shell-Origin", kLocalPage}}},
        {"a forwarded host",
         {{"Forwarded", "host=localhost;proto=shell"}, {"X-Forwarded-Host", "localhost"}}},
    };
    // The extra headers follow the engine's Origin header, which still decides: each row gets the
    // ACL refusal.
    for (const SchemeRow& row : scheme_rows) {
        SCOPED_TRACE(row.attack);
        Headers headers = call_headers(kTestDashboardUrl, key);
        headers.insert(headers.end(), row.extra.begin(), row.extra.end());
        EXPECT_EQ(scheme_call(encode_path(command), headers), acl(command));
    }
}

// Calls without this launch's key: no reply at all, one line on standard
// error per call, and neither key in that line.
TEST_F(Attack, CallsWithoutTheKeyGetNoReplyAndStandardErrorNeverShowsTheKey) {
    const std::string command = "plugin:window|title";
    // A lower-cased copy; if the key has no upper-case letters it equals the key, and the row
    // appends "x" to stay a wrong key.
    std::string lower = key;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    struct Row {
        const char* attack;
        std::string sent_key;
        std::string scheme_answer = kNoReply;
    };
    const Row rows[] = {
        {"empty", ""},
        {"one character short", key.substr(0, 19)},
        // A header value is text: the scheme refuses the request before any
        // key is compared; the message carries the NUL to the comparison.
        {"NUL appended", key + std::string(1, '\0'),
         unreadable("Shell-Invoke-Key header value must be a string")},
        {"space appended", key + " "},
        {"twice", key + key},
        {"lower-cased", lower == key ? key + "x" : lower},
        {"a guess of the right length", "00000000000000000000"},
    };
    ::testing::internal::CaptureStderr();
    // Counts the "wrong bridge key" lines expected: two per page when both transports reach the
    // key comparison, one when the scheme refuses the NUL header value first.
    std::size_t calls = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.attack);
        for (const char* page : {kLocalPage, kTestDashboardUrl}) {
            // answer_expected is false, so rows expected to get no reply are not waited on.
            EXPECT_EQ(
                scheme_call(encode_path(command), call_headers(std::string(page), row.sent_key), "{}", false),
                row.scheme_answer);
            nlohmann::json text = message(command);
            text[std::string(bridge::wire::KeyField)] = row.sent_key;
            EXPECT_EQ(message_call(text.dump(), page, false), kNoReply);
            calls += row.scheme_answer == kNoReply ? 2 : 1;
        }
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The captured standard error must never contain this launch's key.
    EXPECT_EQ(err.find(key), std::string::npos);
    std::size_t lines = 0;
    // Counts every occurrence of the log message, searching again from one past each match.
    for (std::size_t at = err.find("wrong bridge key"); at != std::string::npos;
         at = err.find("wrong bridge key", at + 1))
        ++lines;
    EXPECT_EQ(lines, calls) << err;

    // A key of the wrong type or none at all is a message fault, answered on
    // the console only.
    nlohmann::json numeric = message(command);
    // A numeric key and a missing key produce the same console error, so both are rejected before
    // any key comparison.
    numeric[std::string(bridge::wire::KeyField)] = 12345;
    EXPECT_EQ(message_call(numeric.dump(), kLocalPage),
              console_error("invalid bridge message: \"invokeKey\" must be a string"));
    nlohmann::json missing = message(command);
    missing.erase(std::string(bridge::wire::KeyField));
    EXPECT_EQ(message_call(missing.dump(), kLocalPage),
              console_error("invalid bridge message: \"invokeKey\" must be a string"));
    Headers no_key = call_headers(kLocalPage, key);
    // Dropping only the key header keeps every other header valid, so the 500 names that one
    // header.
    std::erase_if(no_key, [](const auto& h) { return h.first == bridge::wire::KeyHeader; });
    EXPECT_EQ(scheme_call(encode_path(command), no_key), unreadable("missing Shell-Invoke-Key header"));
}

// Percent-encoded traversal under shell://localhost: every address is
// answered with the one embedded page, never anything else.
TEST_F(Attack, EncodedTraversalOnTheLocalOriginServesOnlyTheEmbeddedPage) {
    // The splash page from the embedded assets; every address below must return exactly these
    // bytes.
    auto assets = config::embedded_assets();
    ASSERT_TRUE(assets.ok());
    auto splash = local_origin::resolve_asset(*assets, "/index.html");
    ASSERT_TRUE(splash.ok());
    const std::vector<std::uint8_t> page = splash->bytes;

    const char* const urls[] = {
        "shell://localhost/%2e%2e/%2e%2e/etc/passwd",
        "shell://localhost/%2E%2E%2F%2E%2E%2Fetc%2Fpasswd",
        "shell://localhost/..%2f..%2f..%2fetc%2fpasswd",
        "shell://localhost/%252e%252e%252f%252e%252e%252fetc%252fpasswd",
        "shell://localhost/%25252e%25252e%25252fetc",
        "shell://localhost/..%5c..%5c..%5cetc%5cpasswd",
        "shell://localhost/..\\..\\..\\etc\\passwd",
        "shell://localhost/%5c%5cserver%5cshare",
        "shell://localhost/%c0%ae%c0%ae/%c0%ae%c0%ae/etc/passwd",
        "shell://localhost/%e0%80%ae%e0%80%ae/etc/passwd",
        "shell://localhost/.%2e/.%2e/etc/passwd",
        "shell://localhost/index.html/../../../../etc/passwd",
        "shell://localhost/%2F%2Fetc%2Fpasswd",
        "shell://localhost//etc/passwd",
        "shell://localhost/etc/passwd%00.html",
        "shell://localhost/%00",
        "shell://localhost/~/.ssh/id_rsa",
        "shell://localhost/%7e%2f.ssh%2fid_rsa",
        "shell://localhost/proc/self/environ",
        "shell://localhost/../../../../proc/self/cwd/CMakeLists.txt",
        "shell://localhost/file:%2F%2F%2Fetc%2Fpasswd",
        "shell://localhost@evil.test/etc/passwd",
        "file:///etc/passwd",
    };
    for (const char* url : urls) {
        SCOPED_TRACE(url);
        // A plain GET with no headers and no body, as for a page load.
        platform::SchemeRequest request{"GET", url, {}, {}};
        std::optional<platform::SchemeResponse> response;
        ASSERT_TRUE(
            view->send_scheme_request("shell", request, [&](platform::SchemeResponse r) { response = r; }));
        ASSERT_TRUE(shell.platform.app().spin_until([&] { return response.has_value(); }));
        EXPECT_EQ(response->status, 200);
        EXPECT_EQ(response->body, page);
        // Each reply also carries the access-control-allow-origin header naming the dashboard's
        // origin, whatever the path.
        EXPECT_EQ(response_header(*response, "access-control-allow-origin"), "https://dashboard.test");
    }
}

} // namespace
} // namespace tavrin::testing

/*
 * Tests how a raw script message from a web frame is read into a CommandRequest or a
 * ScriptMessageError, and how results are turned back into script text. read_script_message takes
 * the message text, the frame URL and the window and webview labels, and the request it yields
 * goes to Bridge::handle_command_request together with a reply built by make_script_message_reply,
 * which hands each finished script to a callback. script_reply picks which callback id receives a
 * value or an error, console_error_script wraps a refusal as a console.error call, and embed_json
 * and json_nesting_exceeds limit what may go into a script and how deep parsed JSON may nest.
 * Every test is table-driven, with SCOPED_TRACE naming the row that fails.
 */
#include "bridge/bridge.hpp"
#include "bridge/js_embed.hpp"
#include "bridge/json_depth.hpp"
#include "bridge/script_message_transport.hpp"
#include "fake_groups.hpp"

#include <gtest/gtest.h>

namespace tavrin::bridge {
namespace {

// Given to the Bridge in OriginComesFromTheFrame and placed in ValidFields, so the bridge and the
// messages carry the same invoke key; ReadsWellFormedMessages checks that it reaches
// CommandRequest::key unchanged.
constexpr const char* Key = "0123456789abcdefghij";

// Wraps a comma-separated field list in braces, so message("\"a\":1") gives {"a":1}; rows build
// variants by appending fields to ValidFields before wrapping.
std::string message(std::string_view fields) {
    return "{" + std::string(fields) + "}";
}

// A full field set the tests expect to read without error: callback 1 and error 2 are distinct
// ids, the payload is the value ReadsWellFormedMessages compares against, and options is null.
const std::string ValidFields =
    R"("cmd":"plugin:window|title","callback":1,"error":2,"payload":{"a":[1,2]},"options":null,"invokeKey":")" +
    std::string(Key) + "\"";

// Every row must be refused, the error text must contain the row's fragment, and
// console_error_script must carry that text through as a JSON string literal.
TEST(ScriptMessage, RefusesMalformedMessagesWithAConsoleLine) {
    // message_part is a substring expected somewhere in the error, not the whole error text.
    struct Row {
        const char* name;
        std::string text;
        const char* message_part;
    };
    // The callback rows pin the id to a non-negative whole number that fits in 32 bits, so
    // 4294967296 (2^32), -1, 1.5 and "1" are all refused; the last row nests 1 object plus 512
    // arrays, 513 levels, one more than the limit allows.
    const Row rows[] = {
        {"not JSON", "{cmd:", "parse error"},
        {"empty", "", "parse error"},
        {"trailing garbage", message(ValidFields) + "x", "parse error"},
        {"array", "[1,2]", "not a JSON object"},
        {"string", "\"plugin:window|title\"", "not a JSON object"},
        {"missing cmd", R"({"callback":1,"error":2,"payload":{},"invokeKey":"k"})",
         "\"cmd\" must be a string"},
        {"cmd a number", R"({"cmd":5,"callback":1,"error":2,"payload":{},"invokeKey":"k"})",
         "\"cmd\" must be a string"},
        {"missing callback", R"({"cmd":"x","error":2,"payload":{},"invokeKey":"k"})", "\"callback\" must be"},
        {"negative callback", R"({"cmd":"x","callback":-1,"error":2,"payload":{},"invokeKey":"k"})",
         "\"callback\" must be"},
        {"fractional callback", R"({"cmd":"x","callback":1.5,"error":2,"payload":{},"invokeKey":"k"})",
         "\"callback\" must be"},
        {"callback above u32", R"({"cmd":"x","callback":4294967296,"error":2,"payload":{},"invokeKey":"k"})",
         "\"callback\" must be"},
        {"callback as text", R"({"cmd":"x","callback":"1","error":2,"payload":{},"invokeKey":"k"})",
         "\"callback\" must be"},
        {"missing error", R"({"cmd":"x","callback":1,"payload":{},"invokeKey":"k"})", "\"error\" must be"},
        {"missing key", R"({"cmd":"x","callback":1,"error":2,"payload":{}})",
         "\"invokeKey\" must be a string"},
        {"key not text", R"({"cmd":"x","callback":1,"error":2,"payload":{},"invokeKey":7})",
         "\"invokeKey\" must be a string"},
        {"missing payload", R"({"cmd":"x","callback":1,"error":2,"invokeKey":"k"})",
         "\"payload\" is missing"},
        {"options a string",
         R"({"cmd":"x","callback":1,"error":2,"payload":{},"options":"h","invokeKey":"k"})",
         "\"options\" must be an object or null"},
        {"headers an array",
         R"({"cmd":"x","callback":1,"error":2,"payload":{},"options":{"headers":[]},"invokeKey":"k"})",
         "\"options.headers\" must be an object"},
        {"header value a number",
         R"({"cmd":"x","callback":1,"error":2,"payload":{},"options":{"headers":{"A":1}},"invokeKey":"k"})",
         "\"options.headers\" values must be strings"},
        // The message object is one level; its payload may add 511 more.
        {"payload nested past the limit",
         R"({"cmd":"x","callback":1,"error":2,"invokeKey":"k","payload":)" + std::string(512, '[') +
             std::string(512, ']') + "}",
         "JSON nests deeper than 512 levels"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The frame URL and labels are fixed and valid, so only the message text decides the
        // outcome.
        const auto reading = read_script_message(row.text, "shell://localhost/", "main", "main");
        // Asserted rather than expected, so std::get below cannot throw bad_variant_access on a
        // wrong alternative.
        ASSERT_TRUE(std::holds_alternative<ScriptMessageError>(reading));
        const std::string& text = std::get<ScriptMessageError>(reading).message;
        EXPECT_NE(text.find(row.message_part), std::string::npos) << text;
        const std::string script = console_error_script(text);
        EXPECT_TRUE(script.starts_with("console.error(\"")) << script;
        // "console.error(" is 14 characters, so substr(14, size - 15) starts at the opening quote
        // and drops only the closing parenthesis; what is left must parse back to exactly the
        // error text, which shows the script ends right after the parenthesis.
        EXPECT_EQ(nlohmann::json::parse(script.substr(14, script.size() - 15)), text);
    }
}

// Each row must read to a CommandRequest whose fields mirror ValidFields; rows vary only the
// options object and the frame URL, and the frame URL alone decides origin_url.
TEST(ScriptMessage, ReadsWellFormedMessages) {
    // has_origin says whether frame_url is expected to parse into origin_url; headers lists the
    // expected entries in order.
    struct Row {
        const char* name;
        std::string text;
        std::string frame_url;
        bool has_origin;
        std::vector<Header> headers;
    };
    // options.headers holds one string value, which the reader must carry into
    // CommandRequest::headers.
    const std::string with_headers =
        R"("cmd":"plugin:window|title","callback":1,"error":2,"payload":{"a":[1,2]},)"
        R"("options":{"headers":{"Shell-Channel-Id":"5"}},"invokeKey":")" +
        std::string(Key) + "\"";
    // ValidFields without the options key, to show that absent and null options read alike.
    const std::string without_options =
        R"("cmd":"plugin:window|title","callback":1,"error":2,"payload":{"a":[1,2]},"invokeKey":")" +
        std::string(Key) + "\"";
    // Unparsable and empty frame URLs still yield a request, only one without origin_url.
    const Row rows[] = {
        {"options null", message(ValidFields), "shell://localhost/index.html", true, {}},
        {"options absent", message(without_options), "shell://localhost/", true, {}},
        {"headers in options",
         message(with_headers),
         "shell://localhost/",
         true,
         {{"Shell-Channel-Id", "5"}}},
        {"unparsable frame URL", message(ValidFields), "not a url", false, {}},
        {"empty frame URL", message(ValidFields), "", false, {}},
        // The message cannot choose its own origin.
        {"origin field ignored",
         message(ValidFields + R"(,"origin":"shell://localhost")"),
         "https://example.com/",
         true,
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The webview label "wv" differs from the window label, so the result shows the two were
        // not swapped.
        auto reading = read_script_message(row.text, row.frame_url, "main", "wv");
        // The streamed error text is only evaluated when the assertion fails, so std::get on the
        // error alternative runs only when that alternative is held.
        ASSERT_TRUE(std::holds_alternative<CommandRequest>(reading))
            << std::get<ScriptMessageError>(reading).message;
        const auto& call = std::get<CommandRequest>(reading);
        EXPECT_EQ(call.command, "plugin:window|title");
        EXPECT_EQ(call.callback, 1u);
        EXPECT_EQ(call.error, 2u);
        EXPECT_EQ(call.key, Key);
        // Arguments holds the payload alone; options and the other fields of the message do not
        // appear in it.
        EXPECT_EQ(call.arguments, Arguments(nlohmann::json{{"a", {1, 2}}}));
        EXPECT_EQ(call.window_label, "main");
        EXPECT_EQ(call.webview_label, "wv");
        // Asserted first so the dereference of origin_url below runs only when it is present.
        ASSERT_EQ(call.origin_url.has_value(), row.has_origin);
        if (row.has_origin) {
            // Both sides pass through base::Url::parse, so the request's origin is exactly what
            // parsing the frame URL yields, whatever the message itself claims.
            EXPECT_EQ(call.origin_url->href(), base::Url::parse(row.frame_url)->href());
        }
        // The size is asserted first so indexing entries() below stays in range; headers must also
        // come out in the same order.
        ASSERT_EQ(call.headers.entries().size(), row.headers.size());
        for (std::size_t i = 0; i < row.headers.size(); ++i) {
            EXPECT_EQ(call.headers.entries()[i].name, row.headers[i].name);
            EXPECT_EQ(call.headers.entries()[i].value, row.headers[i].value);
        }
    }
}

// Counterpart of the last malformed row: 1 object plus 511 arrays is 512 levels, which is
// accepted, and the payload reaches the arguments intact.
TEST(ScriptMessage, PayloadMayNestUpToTheLimit) {
    // The message object is one level; its payload may add 511 more.
    const std::string payload = std::string(511, '[') + std::string(511, ']');
    const std::string text =
        R"({"cmd":"x","callback":1,"error":2,"invokeKey":"k","payload":)" + payload + "}";
    auto reading = read_script_message(text, "shell://localhost/", "main", "main");
    ASSERT_TRUE(std::holds_alternative<CommandRequest>(reading))
        << std::get<ScriptMessageError>(reading).message;
    EXPECT_EQ(std::get<CommandRequest>(reading).arguments, Arguments(nlohmann::json::parse(payload)));
}

// json_nesting_exceeds scans raw text, which need not be valid JSON, counting brackets and braces
// outside strings; a row exceeds when its depth goes above limit.
TEST(JsonNesting, CountsOnlyStructure) {
    struct Row {
        std::string text;
        std::size_t limit;
        bool exceeds;
    };
    // Texts are shown after C++ unescaping: the sixth reads ["\"[[["] and stays at depth 1 because
    // the brackets sit inside the string, while the seventh reads ["\\"[[] and reaches depth 3
    // once the string closes; siblings as in [{}, {}, {}] reach only depth 2.
    const Row rows[] = {
        // text                                 limit  exceeds
        {"[]", 1, false},
        {"[[]]", 1, true},
        {"{\"a\":{}}", 1, true},
        {"[{}, {}, {}]", 2, false},
        {"\"[[[[\"", 1, false},
        {"[\"\\\"[[[\"]", 1, false}, // escaped quote keeps the string open
        {"[\"\\\\\"[[]", 1, true},   // escaped backslash closes it
        {"]]]]][[", 2, false},       // stray closers do not buy depth
        {"", 0, false},
        {"[", 0, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(json_nesting_exceeds(row.text, row.limit), row.exceeds);
    }
}

TEST(ScriptMessage, OriginComesFromTheFrame) {
    // Asserted before *table is dereferenced in the Bridge constructor below.
    auto table = build_permission_table();
    ASSERT_TRUE(table.ok());
    CommandGroupStore groups;
    // Registers a "window" group offering "title", so plugin:window|title names a known command
    // and the outcome turns only on the permission check.
    ASSERT_TRUE(
        groups.register_group(std::make_shared<testing::FakeGroup>("window", std::set<std::string>{"title"}))
            .ok());
    Bridge bridge(*table, groups, Key, [](std::string_view) {});
    struct Row {
        const char* frame_url;
        const char* script;
    };
    const Row rows[] = {
        {"shell://localhost/", R"(window.__SHELL_INTERNALS__.runCallback(1, "ok"))"},
        {"https://app.tavrinone.com/dashboard",
         R"(window.__SHELL_INTERNALS__.runCallback(2, "Command plugin:window|title not allowed by ACL"))"},
        {"",
         R"(window.__SHELL_INTERNALS__.runCallback(2, "Command plugin:window|title not allowed by ACL"))"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.frame_url);
        auto reading = read_script_message(message(ValidFields), row.frame_url, "main", "main");
        ASSERT_TRUE(std::holds_alternative<CommandRequest>(reading));
        auto& call = std::get<CommandRequest>(reading);
        std::vector<std::string> scripts;
        // Copied before the call because argument evaluation order is unspecified: the request
        // parameter may be built from std::move(call) before the reply, and call.callback would
        // then be read from a moved-from request.
        const auto callback = call.callback;
        const auto error = call.error;
        bridge.handle_command_request(std::move(call),
                                      make_script_message_reply(callback, error, [&](std::string script) {
                                          scripts.push_back(std::move(script));
                                      }));
        // One script per request: success goes to callback id 1 with the value, a refusal to error
        // id 2 with the message.
        ASSERT_EQ(scripts.size(), 1u);
        EXPECT_EQ(scripts.front(), row.script);
    }
}

// Callback 10 and error 4294967295, the largest 32-bit value, show that a value goes to the
// callback id, an error to the error id, and that the full id range is printed without change.
TEST(ScriptReply, ChoosesTheCallbackByOutcome) {
    struct Row {
        const char* name;
        CommandResponse response;
        const char* script;
    };
    const Row rows[] = {
        {"result", CommandResponse::json({1, "a"}), R"(window.__SHELL_INTERNALS__.runCallback(10, [1,"a"]))"},
        {"raw bytes as numbers", CommandResponse::raw({0, 255}),
         "window.__SHELL_INTERNALS__.runCallback(10, [0,255])"},
        {"error", CommandResponse::error("nope"),
         R"(window.__SHELL_INTERNALS__.runCallback(4294967295, "nope"))"},
        {"null result", CommandResponse::json(nullptr), "window.__SHELL_INTERNALS__.runCallback(10, null)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(script_reply(row.response, 10, 4294967295u), row.script);
    }
}

TEST(EmbedJson, KeepsTheValueAndCannotBreakOutOfTheScript) {
    struct Row {
        const char* name;
        nlohmann::json value;
        std::string expected; // exact text; empty: only the invariants
    };
    const Row rows[] = {
        {"script end tag", "</script><script>alert(1)</script>", R"("<\/script><script>alert(1)<\/script>")"},
        {"upper-case end tag", "</SCRIPT>", R"("<\/SCRIPT>")"},
        {"line separator", "a\u2028b", R"("a\u2028b")"},
        {"paragraph separator", "a\u2029b", R"("a\u2029b")"},
        {"quotes and backslash", "\"'\\", R"("\"'\\")"},
        {"control characters", "\n\t\x01", R"("\n\t\u0001")"},
        {"nested key and value", {{"</script", {"\u2028", "x</"}}}, R"({"<\/script":["\u2028","x<\/"]})"},
        {"other non-ASCII stays", "é€😀", "\"é€😀\""},
        {"invalid UTF-8 replaced", std::string("a\xe2\x80"), "\"a\xEF\xBF\xBD\""},
        {"lone less-than", "a<b", R"("a<b")"},
        {"comment opener", "<!--", R"("<!--")"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string text = embed_json(row.value);
        EXPECT_EQ(text, row.expected);
        // These three checks hold for every row, whatever its exact expected text.
        EXPECT_EQ(text.find("</"), std::string::npos);
        EXPECT_EQ(text.find("\u2028"), std::string::npos);
        EXPECT_EQ(text.find("\u2029"), std::string::npos);
        // The escapes keep the value the page receives.
        EXPECT_EQ(nlohmann::json::parse(text), nlohmann::json::parse(json_text(row.value)));
    }
}

} // namespace
} // namespace tavrin::bridge

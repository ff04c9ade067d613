/*
 * Tests the custom-scheme transport. read_scheme_request turns an engine request into either an
 * immediate plain-text HttpResponse or a CommandRequest. scheme_reply_response and
 * webview_gone_response build the replies. An end-to-end test passes read requests through Bridge
 * to a reply callback. Error rows start from valid_request and change one or two headers or the
 * body through changed, so each row names only what differs. Several rows pin which fault is
 * reported when more than one is present.
 */
#include "bridge/bridge.hpp"
#include "bridge/channel.hpp"
#include "bridge/scheme_transport.hpp"
#include "bridge/wire_names.hpp"
#include "expected_grants.hpp"
#include "fake_groups.hpp"

#include <gtest/gtest.h>

namespace tavrin::bridge {
namespace {

// Invoke key shared by the request builder and the Bridge in the end-to-end test, where a key
// differing by one character gets no reply.
constexpr const char* Key = "0123456789abcdefghij";

// Byte-for-byte conversions between Bytes and text, for bodies that may hold zero bytes or bytes
// that are not UTF-8.
std::string text_of(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

Bytes bytes_of(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// A well-formed call; rows change one part of it.
SchemeRequest valid_request() {
    // The path is the percent-encoded command plugin:window|title. ReadsWellFormedCalls checks
    // that the callback and error ids 12 and 13 come through.
    SchemeRequest request;
    request.method = "POST";
    request.path = "/plugin%3Awindow%7Ctitle";
    request.headers = {
        {"Content-Type", "application/json"},
        {"Shell-Invoke-Key", Key},
        {"Origin", "shell://localhost"},
        {"Shell-Callback", "12"},
        {"Shell-Error", "13"},
    };
    request.body = bytes_of(R"({"a":1})");
    return request;
}

// Replaces (or with nullopt removes) a header.
SchemeRequest with_header(SchemeRequest request, std::string_view name, std::optional<std::string> value) {
    // Rebuilds the header list without every entry whose name matches regardless of case, so the
    // replacement appears once, at the end. This also lets a lower-case "content-type" replace
    // "Content-Type".
    Headers headers;
    for (const auto& header : request.headers.entries()) {
        if (!equals_ignoring_ascii_case(header.name, name))
            headers.append(header.name, header.value);
    }
    if (value)
        headers.append(std::string(name), *value);
    request.headers = std::move(headers);
    return request;
}

struct Change {
    std::string_view header;
    std::optional<std::string> value;
};

// Applies the changes in order to a fresh valid request; a body, when given, replaces the JSON
// body.
SchemeRequest changed(std::vector<Change> changes, std::optional<std::string> body = std::nullopt) {
    SchemeRequest request = valid_request();
    for (auto& change : changes)
        request = with_header(std::move(request), change.header, change.value);
    if (body)
        request.body = bytes_of(*body);
    return request;
}

// Returns null when the header is absent, which the tests use to assert that a header is missing.
const std::string* header_of(const HttpResponse& response, std::string_view name) {
    return response.headers.find(name);
}

// Every malformed request must yield a plain-text HttpResponse, never a CommandRequest. Any method
// other than exactly "POST", with case, gets 405. Header and body faults get 500 with a specific
// message.
TEST(SchemeTransport, TransportLevelAnswers) {
    struct Row {
        const char* name;
        SchemeRequest request;
        int status;
        std::string body;
    };
    const auto method = [](const char* verb) {
        SchemeRequest request = valid_request();
        request.method = verb;
        return request;
    };
    // The expected message for the truncated JSON body is taken from nlohmann::json itself, so the
    // row follows the library's own wording.
    const std::string json_error_empty_array = [] {
        try {
            const auto value = nlohmann::json::parse("{\"a\":");
            static_cast<void>(value);
        } catch (const nlohmann::json::exception& e) {
            return std::string(e.what());
        }
        return std::string();
    }();
    std::vector<Row> rows;
    rows.push_back({"GET", method("GET"), 405, "only POST and OPTIONS are allowed"});
    rows.push_back({"PUT", method("PUT"), 405, "only POST and OPTIONS are allowed"});
    rows.push_back({"lower-case post", method("post"), 405, "only POST and OPTIONS are allowed"});
    rows.push_back({"empty method", method(""), 405, "only POST and OPTIONS are allowed"});
    // Content-Type faults: not a media type, empty, a parameter with no value, or a control byte.
    rows.push_back(
        {"unparsable content type", changed({{"Content-Type", "json"}}), 500, "unknown content type"});
    rows.push_back({"empty content type", changed({{"Content-Type", ""}}), 500, "unknown content type"});
    rows.push_back({"content type with a bad parameter",
                    changed({{"Content-Type", "application/json; charset"}}), 500, "unknown content type"});
    rows.push_back({"content type not text", changed({{"Content-Type", "application/json\x01"}}), 500,
                    "unknown content type"});
    rows.push_back({"missing key", changed({{"Shell-Invoke-Key", std::nullopt}}), 500,
                    "missing Shell-Invoke-Key header"});
    // Header values holding bytes outside visible ASCII (0xff, a newline, DEL, a multibyte UTF-8
    // sequence) are refused as not strings before their meaning is checked.
    rows.push_back({"key not text", changed({{"Shell-Invoke-Key", "abc\xff"}}), 500,
                    "Shell-Invoke-Key header value must be a string"});
    rows.push_back({"missing Origin", changed({{"Origin", std::nullopt}}), 500, "missing Origin header"});
    rows.push_back({"Origin not text", changed({{"Origin", "shell://localhost\n"}}), 500,
                    "Origin header value must be a string"});
    // The Origin must parse as an absolute URL. The literal "null", an empty value, a relative
    // path and a port above 65535 all fail.
    rows.push_back({"Origin null", changed({{"Origin", "null"}}), 500, "Origin header is not a valid URL"});
    rows.push_back({"Origin empty", changed({{"Origin", ""}}), 500, "Origin header is not a valid URL"});
    rows.push_back(
        {"Origin relative", changed({{"Origin", "/dashboard"}}), 500, "Origin header is not a valid URL"});
    rows.push_back({"Origin bad port", changed({{"Origin", "https://a.example:99999"}}), 500,
                    "Origin header is not a valid URL"});
    rows.push_back({"missing callback", changed({{"Shell-Callback", std::nullopt}}), 500,
                    "missing Shell-Callback header"});
    rows.push_back({"callback not text", changed({{"Shell-Callback", "1\x7f"}}), 500,
                    "Shell-Callback header value must be a string"});
    // Ids must be plain decimal digits that fit in 32 bits. Signs, spaces, decimals, hex,
    // 4294967296 (one past the maximum) and larger values are refused. Each bad text is tried for
    // both id headers.
    for (const char* bad :
         {"", "-1", "+1", " 1", "1 ", "1.0", "0x10", "4294967296", "99999999999999999999", "a"}) {
        rows.push_back({"callback not a u32", changed({{"Shell-Callback", bad}}), 500,
                        "Shell-Callback header is not a valid u32"});
        rows.push_back({"error callback not a u32", changed({{"Shell-Error", bad}}), 500,
                        "Shell-Error header is not a valid u32"});
    }
    rows.push_back({"missing error callback", changed({{"Shell-Error", std::nullopt}}), 500,
                    "missing Shell-Error header"});
    rows.push_back({"error callback not text", changed({{"Shell-Error", "\xc3\xa9"}}), 500,
                    "Shell-Error header value must be a string"});
    // A truncated body is answered with the parser's own message. The next row nests 513 arrays,
    // one level past the 512 allowed.
    rows.push_back({"bad JSON body", changed({}, "{\"a\":"), 500, json_error_empty_array});
    // Echoing this back used to overflow the stack in the serialiser.
    rows.push_back({"JSON nested past the limit", changed({}, std::string(513, '[') + std::string(513, ']')),
                    500, "JSON nests deeper than 512 levels"});
    // Well-formed types other than JSON and octet-stream are refused as not implemented. The
    // message names the type without its parameters.
    rows.push_back({"other content type", changed({{"Content-Type", "text/plain; charset=utf-8"}}), 500,
                    "content type text/plain is not implemented"});
    rows.push_back({"form content type", changed({{"Content-Type", "application/x-www-form-urlencoded"}}),
                    500, "content type application/x-www-form-urlencoded is not implemented"});
    // The first fault in reading order is the one answered.
    rows.push_back({"content type before key",
                    changed({{"Content-Type", "??"}, {"Shell-Invoke-Key", std::nullopt}}), 500,
                    "unknown content type"});
    rows.push_back({"key before Origin",
                    changed({{"Shell-Invoke-Key", std::nullopt}, {"Origin", std::nullopt}}), 500,
                    "missing Shell-Invoke-Key header"});
    rows.push_back({"Origin before callback", changed({{"Origin", "null"}, {"Shell-Callback", "x"}}), 500,
                    "Origin header is not a valid URL"});
    rows.push_back({"callback before error callback",
                    changed({{"Shell-Callback", std::nullopt}, {"Shell-Error", "x"}}), 500,
                    "missing Shell-Callback header"});
    // The body is parsed only after both ids have been read, so a bad error id is reported before
    // a body that is not JSON.
    rows.push_back({"error callback before body", changed({{"Shell-Error", "x"}}, "not json"), 500,
                    "Shell-Error header is not a valid u32"});
    // Support for the content type is checked after the ids, while its syntax is checked first. So
    // a missing callback is reported before an unsupported text/html.
    rows.push_back({"ids before content type support",
                    changed({{"Content-Type", "text/html"}, {"Shell-Callback", std::nullopt}}), 500,
                    "missing Shell-Callback header"});

    // Every refusal must come back as text/plain, whatever its status.
    for (auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto reading = read_scheme_request(std::move(row.request), "main", "main");
        ASSERT_TRUE(std::holds_alternative<HttpResponse>(reading));
        const auto& response = std::get<HttpResponse>(reading);
        EXPECT_EQ(response.status, row.status);
        EXPECT_EQ(text_of(response.body), row.body);
        ASSERT_NE(header_of(response, "Content-Type"), nullptr);
        EXPECT_EQ(*header_of(response, "Content-Type"), "text/plain");
    }
}

// OPTIONS is answered at once, whatever the path and headers: status 200, an empty body, no
// Content-Type, any request header allowed, and an Access-Control-Allow-Origin header present.
TEST(SchemeTransport, OptionsAllowsAnyHeader) {
    SchemeRequest request;
    request.method = "OPTIONS";
    request.path = "/anything";
    const auto reading = read_scheme_request(std::move(request), "main", "main");
    ASSERT_TRUE(std::holds_alternative<HttpResponse>(reading));
    const auto& response = std::get<HttpResponse>(reading);
    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(response.body.empty());
    EXPECT_EQ(header_of(response, "Content-Type"), nullptr);
    ASSERT_NE(header_of(response, "Access-Control-Allow-Headers"), nullptr);
    EXPECT_EQ(*header_of(response, "Access-Control-Allow-Headers"), "*");
    ASSERT_NE(header_of(response, "Access-Control-Allow-Origin"), nullptr);
}

// Checks accepted calls. The path, minus its first slash, is percent-decoded into the command;
// invalid UTF-8 becomes U+FFFD and a lone % is kept. JSON bodies become json arguments, with an
// empty body read as {}. A missing or octet-stream Content-Type passes the bytes through
// unchanged. Content-Type matches without case and may carry parameters.
TEST(SchemeTransport, ReadsWellFormedCalls) {
    struct Row {
        const char* name;
        SchemeRequest request;
        std::string command;
        Arguments arguments;
    };
    const auto with_path = [](std::string path) {
        SchemeRequest request = valid_request();
        request.path = std::move(path);
        return request;
    };
    const auto octets = [](std::string body) {
        SchemeRequest request = changed({{"Content-Type", std::nullopt}});
        request.body = bytes_of(body);
        return request;
    };
    std::vector<Row> rows;
    rows.push_back({"JSON body", valid_request(), "plugin:window|title", nlohmann::json{{"a", 1}}});
    rows.push_back({"empty JSON body is an empty object", changed({}, ""), "plugin:window|title",
                    nlohmann::json::object()});
    rows.push_back({"JSON with parameters and odd case",
                    changed({{"content-type", "Application/JSON; charset=\"utf-8\""}}), "plugin:window|title",
                    nlohmann::json{{"a", 1}}});
    // The length 3 keeps the zero byte in the std::string.
    rows.push_back({"no content type means raw bytes", octets(std::string("\x00\xff{", 3)),
                    "plugin:window|title", Bytes{0x00, 0xff, '{'}});
    rows.push_back({"octet-stream", changed({{"Content-Type", "application/octet-stream"}}, "{}"),
                    "plugin:window|title", bytes_of("{}")});
    rows.push_back(
        {"unencoded path", with_path("/plugin:path|join"), "plugin:path|join", nlohmann::json{{"a", 1}}});
    // Only one leading slash is removed, so "//x" gives "/x".
    rows.push_back({"only the first slash goes", with_path("//x"), "/x", nlohmann::json{{"a", 1}}});
    rows.push_back({"encoded slash and space", with_path("/a%2Fb%20c"), "a/b c", nlohmann::json{{"a", 1}}});
    rows.push_back({"lone percent stays", with_path("/100%"), "100%", nlohmann::json{{"a", 1}}});
    rows.push_back(
        {"invalid UTF-8 becomes U+FFFD", with_path("/x%FFy"), "x\xEF\xBF\xBDy", nlohmann::json{{"a", 1}}});
    rows.push_back({"empty path", with_path(""), "", nlohmann::json{{"a", 1}}});

    for (auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Giving different window and webview labels shows that each argument lands in its own
        // field of the call.
        auto reading = read_scheme_request(std::move(row.request), "main", "web");
        ASSERT_TRUE(std::holds_alternative<CommandRequest>(reading))
            << text_of(std::get<HttpResponse>(reading).body);
        const auto& call = std::get<CommandRequest>(reading);
        EXPECT_EQ(call.command, row.command);
        EXPECT_EQ(call.arguments, row.arguments);
        EXPECT_EQ(call.key, Key);
        EXPECT_EQ(call.callback, 12u);
        EXPECT_EQ(call.error, 13u);
        ASSERT_TRUE(call.origin_url.has_value());
        EXPECT_EQ(call.origin_url->scheme(), "shell");
        EXPECT_EQ(call.window_label, "main");
        EXPECT_EQ(call.webview_label, "web");
        // The request's headers travel with the call.
        EXPECT_NE(call.headers.find("Shell-Callback"), nullptr);
    }
}

// Covers the bounds of the accepted id range: 0, 4294967295 (the u32 maximum), and leading zeros,
// which are dropped.
TEST(SchemeTransport, IdsCoverTheWholeU32Range) {
    struct Row {
        const char* text;
        std::uint32_t value;
    };
    const Row rows[] = {{"0", 0}, {"4294967295", 4294967295u}, {"00042", 42}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        auto reading =
            read_scheme_request(changed({{"Shell-Callback", row.text}, {"Shell-Error", row.text}}), "m", "m");
        ASSERT_TRUE(std::holds_alternative<CommandRequest>(reading));
        EXPECT_EQ(std::get<CommandRequest>(reading).callback, row.value);
        EXPECT_EQ(std::get<CommandRequest>(reading).error, row.value);
    }
}

// Every reply is 200, whether ok or error. The outcome goes in the Shell-Response header, which
// Access-Control-Expose-Headers makes readable to page scripts, and any origin is allowed. An
// error reply is its message as a JSON string. Raw bytes keep their zeros, and invalid UTF-8 in
// JSON becomes U+FFFD.
TEST(SchemeTransport, ReplyResponses) {
    struct Row {
        const char* name;
        CommandResponse response;
        const char* content_type;
        const char* outcome;
        std::string body;
    };
    const Row rows[] = {
        {"JSON result", CommandResponse::json({{"title", "Tavrin One"}}), "application/json", "ok",
         R"({"title":"Tavrin One"})"},
        {"raw bytes", CommandResponse::raw({'a', 0, 'b'}), "application/octet-stream", "ok",
         std::string("a\0b", 3)},
        {"error text", CommandResponse::error("Command x not allowed by ACL"), "application/json", "error",
         R"("Command x not allowed by ACL")"},
        {"invalid UTF-8 is replaced", CommandResponse::json(std::string("a\xff")), "application/json", "ok",
         "\"a\xEF\xBF\xBD\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const HttpResponse http = scheme_reply_response(row.response);
        EXPECT_EQ(http.status, 200);
        EXPECT_EQ(text_of(http.body), row.body);
        struct Expected {
            const char* header;
            const char* value;
        };
        for (const Expected& e :
             {Expected{"Content-Type", row.content_type}, Expected{"Shell-Response", row.outcome},
              Expected{"Access-Control-Expose-Headers", "Shell-Response"},
              Expected{"Access-Control-Allow-Origin", "*"}}) {
            SCOPED_TRACE(e.header);
            ASSERT_NE(header_of(http, e.header), nullptr);
            EXPECT_EQ(*header_of(http, e.header), e.value);
        }
    }

    // A reply for a webview that no longer exists is a plain-text 500 instead.
    const HttpResponse gone = webview_gone_response();
    EXPECT_EQ(gone.status, 500);
    EXPECT_EQ(text_of(gone.body), "failed to acquire webview reference");
    ASSERT_NE(header_of(gone, "Content-Type"), nullptr);
    EXPECT_EQ(*header_of(gone, "Content-Type"), "text/plain");
}

// From the engine's request to the engine's response, with the real table.
TEST(SchemeTransport, EndToEndThroughTheBridge) {
    // Uses the real default table and one fake window group that implements only title. The
    // Bridge's diagnostic lines are collected into a vector.
    auto table = build_permission_table();
    ASSERT_TRUE(table.ok());
    CommandGroupStore groups;
    ASSERT_TRUE(
        groups.register_group(std::make_shared<testing::FakeGroup>("window", std::set<std::string>{"title"}))
            .ok());
    std::vector<std::string> diagnostics;
    Bridge bridge(*table, groups, Key, [&](std::string_view line) { diagnostics.emplace_back(line); });

    // A key differing only at index 5 must still be refused.
    std::string wrong_key = Key;
    wrong_key[5] = 'X';
    struct Row {
        const char* name;
        SchemeRequest request;
        std::optional<std::string> body; // nullopt: no response at all
        const char* outcome;
    };
    std::vector<Row> rows;
    rows.push_back({"local page of main", valid_request(), R"("ok")", "ok"});
    rows.push_back({"dashboard", changed({{"Origin", "https://app.tavrinone.com"}}),
                    R"("Command plugin:window|title not allowed by ACL")", "error"});
    rows.push_back(
        {"key differs by one character", changed({{"Shell-Invoke-Key", wrong_key}}), std::nullopt, ""});

    // Each read request goes to the bridge with a reply that records the HTTP responses. A local
    // main-window call succeeds with "ok". The remote dashboard origin gets an ACL message with
    // outcome error. A wrong key gets no reply at all and logs one diagnostic line.
    for (auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto reading = read_scheme_request(std::move(row.request), "main", "main");
        ASSERT_TRUE(std::holds_alternative<CommandRequest>(reading));
        std::vector<HttpResponse> responses;
        bridge.handle_command_request(
            std::move(std::get<CommandRequest>(reading)),
            make_scheme_reply([&](HttpResponse http) { responses.push_back(http); }));
        // diagnostics is shared across rows, so the count of 1 relies on the earlier rows logging
        // nothing.
        if (!row.body) {
            EXPECT_TRUE(responses.empty());
            EXPECT_EQ(diagnostics.size(), 1u);
            continue;
        }
        ASSERT_EQ(responses.size(), 1u);
        EXPECT_EQ(text_of(responses.front().body), *row.body);
        EXPECT_EQ(*header_of(responses.front(), "Shell-Response"), row.outcome);
    }
}

} // namespace
} // namespace tavrin::bridge

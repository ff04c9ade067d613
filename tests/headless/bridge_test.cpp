// The bridge answering through the headless web view, over both transports.

#include "bridge/wire_names.hpp"
#include "shell_harness.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>

namespace tavrin::testing {
namespace {

// Copies the response bytes into a string so the JSON parser and the substring checks can read
// them; the bytes are not decoded.
std::string body_text(const platform::SchemeResponse& response) {
    return std::string(response.body.begin(), response.body.end());
}

// One scenario that both transport tests replay. The same row must hold whether the command
// arrives as a scheme request or as a script message.
struct Call {
    const char* scenario;
    // For the scheme transport this becomes the Origin header. For the script transport it is
    // passed as the URL of the posting frame.
    const char* page_url; // the calling page: frame URL or Origin header
    const char* command;
    // The scheme test compares this with the response header. The script test turns it into a
    // choice between the success and error callback ids.
    const char* expected_outcome; // "ok" or "error"
    nlohmann::json expected_value;
};

// The scheme test compares the parsed body with expected_value. The script test only looks for
// expected_value.dump() inside the evaluated script, so a value such as "Tavrin One" must appear
// there as the JSON text "\"Tavrin One\"".
const Call kCalls[] = {
    {"the dashboard is refused the window title", "https://dashboard.test/dashboard", "plugin:window|title",
     "error", "Command plugin:window|title not allowed by ACL"},
    {"a local page of main gets the title", "shell://localhost/", "plugin:window|title", "ok", "Tavrin One"},
    {"a local page is refused an ungranted command", "shell://localhost/", "plugin:window|set_title", "error",
     "Command plugin:window|set_title not allowed by ACL"},
    {"a granted group that is not registered", "shell://localhost/", "plugin:tray|new", "error",
     "plugin tray not found"},
    {"a local command without the plugin prefix", "shell://localhost/", "title", "error",
     "Command title not found"},
};

class BridgeTest : public ::testing::Test {
protected:
    // Committing the load first matters: a later test shows that answers for a page are held back
    // until its first commit. If the main web view is missing, the ASSERT ends SetUp and gtest
    // skips the test body.
    void SetUp() override {
        shell.start_and_launch();
        view = shell.main_web_view();
        ASSERT_TRUE(view);
        view->commit_load();
    }

    ShellHarness shell;
    HeadlessWebView* view = nullptr;
};

TEST_F(BridgeTest, CustomSchemeTransport) {
    for (const auto& call : kCalls) {
        SCOPED_TRACE(call.scenario);
        platform::SchemeRequest request;
        request.method = "POST";
        std::string encoded = call.command;
        // Percent-encodes ':' and '|' so the command fits in a URL path, e.g.
        // "plugin:window|title" becomes "plugin%3Awindow%7Ctitle". Each search restarts from the
        // front. This ends because the replacement text contains neither character.
        for (auto [from, to] : {std::pair{":", "%3A"}, std::pair{"|", "%7C"}}) {
            for (auto at = encoded.find(from); at != std::string::npos; at = encoded.find(from))
                encoded.replace(at, 1, to);
        }
        request.url = "ipc://localhost/" + encoded;
        // Callback ids 11 and 12 and the key header travel with the request. The key is read from
        // the running application, so it matches whatever key that instance holds.
        request.headers = {{"Content-Type", "application/json"},
                           {"Origin", call.page_url},
                           {std::string(bridge::wire::CallbackHeader), "11"},
                           {std::string(bridge::wire::ErrorCallbackHeader), "12"},
                           {std::string(bridge::wire::KeyHeader), shell.application().bridge_key()}};
        // The body is the JSON text "{}", because none of the commands in the table takes an
        // argument here.
        request.body = {'{', '}'};
        std::optional<platform::SchemeResponse> response;
        ASSERT_TRUE(
            view->send_scheme_request("ipc", request, [&](platform::SchemeResponse r) { response = r; }));
        // The reply comes back through the application loop, not during send_scheme_request. The
        // ASSERT stops the row before the empty optional would be dereferenced if no reply
        // arrives.
        ASSERT_TRUE(shell.platform.app().spin_until([&] { return response.has_value(); }));
        // Every row, refused or failed ones included, expects HTTP 200. Success or failure is
        // carried only by the outcome header and the body.
        EXPECT_EQ(response->status, 200);
        EXPECT_EQ(response_header(*response, bridge::wire::ResponseHeader), call.expected_outcome);
        EXPECT_EQ(nlohmann::json::parse(body_text(*response)), call.expected_value);
    }
}

TEST_F(BridgeTest, ScriptMessageTransport) {
    for (const auto& call : kCalls) {
        SCOPED_TRACE(call.scenario);
        // evaluated_scripts keeps growing across rows, so the count taken here separates this
        // call's answer from earlier ones.
        const std::size_t before = view->evaluated_scripts().size();
        nlohmann::json message = {
            {"cmd", call.command}, {"callback", 21},
            {"error", 22},         {"payload", nlohmann::json::object()},
            {"options", nullptr},  {std::string(bridge::wire::KeyField), shell.application().bridge_key()}};
        ASSERT_TRUE(view->post_script_message(message.dump(), call.page_url));
        ASSERT_TRUE(
            shell.platform.app().spin_until([&] { return view->evaluated_scripts().size() > before; }));
        const std::string& script = view->evaluated_scripts().back();
        const bool ok = std::string_view(call.expected_outcome) == "ok";
        // The answer script calls the chosen callback with its id as the first argument, so "(21,"
        // marks success and "(22," marks the error callback.
        EXPECT_NE(script.find(ok ? "(21," : "(22,"), std::string::npos) << script;
        EXPECT_NE(script.find(call.expected_value.dump()), std::string::npos) << script;
    }
}

TEST_F(BridgeTest, AMessageFromAFrameBelowTheTopNeverReachesTheBridge) {
    nlohmann::json message = {{"cmd", "plugin:window|title"},
                              {"callback", 1},
                              {"error", 2},
                              {"payload", nlohmann::json::object()},
                              {std::string(bridge::wire::KeyField), shell.application().bridge_key()}};
    // A message from a frame below the top is refused at posting: post_script_message returns
    // false.
    EXPECT_FALSE(view->post_script_message(message.dump(), "shell://localhost/", /*from_main_frame=*/false));
    // Running the loop to idle gives any deferred dispatch a chance to run, so the empty script
    // list means nothing was answered.
    shell.platform.app().run_until_idle();
    EXPECT_TRUE(view->evaluated_scripts().empty());
}

TEST_F(BridgeTest, AnswersForAPageArriveOnlyAfterTheFirstCommit) {
    // A fresh window whose page has not committed yet.
    ShellHarness fresh;
    fresh.start_and_launch();
    HeadlessWebView* page = fresh.main_web_view();
    ASSERT_TRUE(page);
    nlohmann::json message = {{"cmd", "plugin:window|title"},
                              {"callback", 1},
                              {"error", 2},
                              {"payload", nlohmann::json::object()},
                              {std::string(bridge::wire::KeyField), fresh.application().bridge_key()}};
    ASSERT_TRUE(page->post_script_message(message.dump(), "shell://localhost/"));
    // After idle the call has been handled, but its answer is held because the page has not
    // committed.
    fresh.platform.app().run_until_idle();
    EXPECT_TRUE(page->evaluated_scripts().empty());
    // The commit releases the held answer at once. The size is checked right after, with no spin,
    // so delivery happens within commit_load.
    page->commit_load();
    ASSERT_EQ(page->evaluated_scripts().size(), 1u);
    EXPECT_NE(page->evaluated_scripts()[0].find("Tavrin One"), std::string::npos);
}

TEST_F(BridgeTest, TheLocalOriginServesTheSplashPage) {
    // Aggregate order: method, URL, then empty headers and an empty body.
    platform::SchemeRequest request{"GET", "shell://localhost/", {}, {}};
    std::optional<platform::SchemeResponse> response;
    ASSERT_TRUE(
        view->send_scheme_request("shell", request, [&](platform::SchemeResponse r) { response = r; }));
    ASSERT_TRUE(shell.platform.app().spin_until([&] { return response.has_value(); }));
    EXPECT_EQ(response->status, 200);
    // Only checks that the body contains a '<', i.e. that it looks like markup rather than an
    // error value.
    EXPECT_NE(body_text(*response).find("<"), std::string::npos);
}

} // namespace
} // namespace tavrin::testing

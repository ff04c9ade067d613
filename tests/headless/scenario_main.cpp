// A small shell program on the headless backend: it runs app::run() for
// real, with the faults and the user's actions of one scenario (argv[1]).
// Events reach standard output as "event <name>" lines; the process ends as
// the shell ends it.

#include "app/shell.hpp"
#include "app/test_hooks.hpp"
#include "platform/headless/headless_platform.hpp"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using tavrin::bridge::RunEvent;
using tavrin::platform::kModifierCommand;
using tavrin::platform::headless::HeadlessApplication;
using tavrin::platform::headless::HeadlessOptions;
using tavrin::platform::headless::HeadlessPlatform;

// Maps a shell event to the word printed after "event ". It returns nullptr for any kind or window
// event it does not name, and the observer in main then prints nothing for that event.
const char* event_name(const RunEvent& event) {
    switch (event.kind) {
    case RunEvent::Kind::Ready:
        return "ready";
    case RunEvent::Kind::WindowEvent:
        switch (event.window_event) {
        case RunEvent::WindowEventKind::CloseRequested:
            return "close-requested";
        case RunEvent::WindowEventKind::Destroyed:
            return "destroyed";
        default:
            return nullptr;
        }
    case RunEvent::Kind::ExitRequested:
        return "exit-requested";
    case RunEvent::Kind::Exit:
        return "exit";
    case RunEvent::Kind::Reopen:
        return "reopen";
    default:
        return nullptr;
    }
}

// Standard output is a pipe here, so it is fully buffered. Flushing after every line keeps lines
// already written even when the process dies by SIGABRT, which does not flush stdio.
void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

using Step = std::function<void(HeadlessPlatform&)>;

// A page's view of the bridge: the key comes from the transport script the
// shell injected into the committed document, as the page's own script has it.
std::string injected_key(tavrin::platform::headless::HeadlessWebView& view) {
    // The key is taken from the most recently committed document only. The text between the marker
    // and the next ';' is parsed as a JSON string literal, so escaping in the script is undone.
    // With no documents, or no script holding the marker, the result is an empty string.
    static const std::string marker = "var invokeKey = ";
    for (const auto& script :
         view.documents().empty() ? std::vector<std::string>{} : view.documents().back()) {
        const auto at = script.find(marker);
        if (at == std::string::npos)
            continue;
        const auto end = script.find(';', at);
        return nlohmann::json::parse(script.substr(at + marker.size(), end - at - marker.size()))
            .get<std::string>();
    }
    return {};
}

// The page at `page_url` calls a command by script message; the answer goes
// to callback 1, a failure to callback 2.
void page_calls(HeadlessPlatform& platform, const std::string& page_url, const std::string& command,
                nlohmann::json args) {
    // The message is addressed to the main window's web view. page_url is passed as the origin the
    // message claims to come from, and the shell's decision to accept or refuse the call can
    // depend on it.
    auto* view = platform.window_titled("Tavrin One")->web_view();
    nlohmann::json message = {{"cmd", command},     {"callback", 1},
                              {"error", 2},         {"payload", std::move(args)},
                              {"options", nullptr}, {"invokeKey", injected_key(*view)}};
    view->post_script_message(message.dump(), page_url);
}

// What the page's callbacks 1 and 9 (its close-requested handler) received.
std::optional<std::string> last_callback(HeadlessPlatform& platform, int id) {
    auto* view = platform.window_titled("Tavrin One")->web_view();
    // For example, "window.__SHELL_INTERNALS__.runCallback(1, 42)" yields "42". The prefix is
    // stripped and the final character, the closing parenthesis, is dropped.
    const std::string prefix = "window.__SHELL_INTERNALS__.runCallback(" + std::to_string(id) + ", ";
    // The search goes from newest to oldest, so the latest call to that callback wins.
    for (auto it = view->evaluated_scripts().rbegin(); it != view->evaluated_scripts().rend(); ++it) {
        if (it->starts_with(prefix))
            return it->substr(prefix.size(), it->size() - prefix.size() - 1);
    }
    return std::nullopt;
}

std::vector<Step> steps_of(const std::string& scenario) {
    // Steps capture this lookup by copy. Each step runs on one idle tick of the platform, in list
    // order.
    auto main_window = [](HeadlessPlatform& p) { return p.window_titled("Tavrin One"); };
    if (scenario == "close-button")
        return {[=](HeadlessPlatform& p) { main_window(p)->click_close_button(); }};
    if (scenario == "file-close-window")
        return {[](HeadlessPlatform& p) { p.app().choose_menu_item({"File", "Close Window"}); }};
    if (scenario == "window-close-window")
        return {[](HeadlessPlatform& p) { p.app().choose_menu_item({"Window", "Close Window"}); }};
    if (scenario == "command-w")
        return {[](HeadlessPlatform& p) { p.app().press_key_equivalent("w", kModifierCommand); }};
    if (scenario == "quit-minimised")
        return {[=](HeadlessPlatform& p) { main_window(p)->miniaturize(); },
                [](HeadlessPlatform& p) { p.app().press_key_equivalent("q", kModifierCommand); }};
    // Opening About makes its panel key. Command-W then closes only the panel, the next step
    // reports both windows, and then it quits from the menu.
    if (scenario == "about-then-close-window")
        return {[](HeadlessPlatform& p) {
                    p.app().choose_menu_item({"Tavrin One", "About Tavrin One"});
                },
                [](HeadlessPlatform& p) { p.app().press_key_equivalent("w", kModifierCommand); },
                [=](HeadlessPlatform& p) {
                    say(std::string("about-panel ") + (p.app().about_panel() ? "open" : "closed"));
                    say(std::string("main-window ") + (main_window(p) ? "open" : "closed"));
                    p.app().choose_menu_item({"Tavrin One", "Quit Tavrin One"});
                }};
    if (scenario == "close-held-by-page") {
        // A local page listens for the close request: the first close is held
        // and reaches the page; once it stops listening, the next one closes.
        return {[](HeadlessPlatform& p) {
                    p.window_titled("Tavrin One")->web_view()->commit_load("shell://localhost/");
                    page_calls(p, "shell://localhost/", "plugin:event|listen",
                               {{"event", "shell://close-requested"}, {"handler", 9}});
                },
                [=](HeadlessPlatform& p) { main_window(p)->click_close_button(); },
                [=](HeadlessPlatform& p) {
                    say(std::string("main-window ") + (main_window(p) ? "open" : "closed"));
                    if (auto heard = last_callback(p, 9))
                        say("page heard " + nlohmann::json::parse(*heard)["event"].get<std::string>());
                    // The answer to listen, on callback 1, is the id that unlisten needs. If no
                    // answer was seen, JSON null is sent.
                    const auto id = nlohmann::json::parse(last_callback(p, 1).value_or("null"));
                    page_calls(p, "shell://localhost/", "plugin:event|unlisten",
                               {{"event", "shell://close-requested"}, {"eventId", id}});
                },
                [=](HeadlessPlatform& p) { main_window(p)->click_close_button(); }};
    }
    if (scenario == "dashboard-cannot-hold-close") {
        return {[](HeadlessPlatform& p) {
                    // The page claims the dashboard origin. The listen call is expected to be
                    // refused on callback 2, which the next step prints before closing.
                    p.window_titled("Tavrin One")->web_view()->commit_load();
                    page_calls(p, "https://dashboard.test/dashboard", "plugin:event|listen",
                               {{"event", "shell://close-requested"}, {"handler", 9}});
                },
                [=](HeadlessPlatform& p) {
                    if (auto refusal = last_callback(p, 2))
                        say("page refused " + nlohmann::json::parse(*refusal).get<std::string>());
                    main_window(p)->click_close_button();
                }};
    }
    // Failure scenarios end before any step is needed.
    return {};
}

} // namespace

int main(int argc, char** argv) {
    // Exit status 2 for a missing scenario is kept apart from 0 and 101, which the shell itself
    // produces, and from 3 and 4 below.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <scenario>\n", argv[0]);
        return 2;
    }
    const std::string scenario = argv[1];

    HeadlessOptions options;
    tavrin::app::TestHooks hooks;
    tavrin::app::BuildSettings settings;
    settings.dashboard_url = "https://dashboard.test/dashboard";
    settings.identifier = "com.tavrinone.desktop";
    settings.test_hooks = &hooks;

    // Exactly one fault is set for a failure scenario. Any other name, including the user-action
    // scenarios, runs with no fault.
    if (scenario == "entropy-fails")
        hooks.entropy_fails = true;
    else if (scenario == "thread-creation-fails")
        hooks.thread_creation_fails = true;
    else if (scenario == "context-build-fails")
        hooks.context_build_fails = true;
    else if (scenario == "group-init-fails")
        hooks.failing_group = "window";
    else if (scenario == "menu-fails")
        options.fail_menu_creation = true;
    else if (scenario == "setup-hook-fails")
        options.fail_window_creation = true;
    else if (scenario == "webview-fails")
        options.refused_schemes = {"ipc"};
    else if (scenario == "bad-dashboard-url")
        settings.dashboard_url = "https://dash board.test/dashboard";

    hooks.observe_event = [](const RunEvent& event) {
        if (const char* name = event_name(event))
            say(std::string("event ") + name);
    };

    HeadlessPlatform platform(options);
    auto steps = steps_of(scenario);
    std::size_t next = 0;
    // Each time the platform goes idle, the next step runs. The lambda captures next and steps by
    // reference, and both live in main for as long as run does.
    platform.app().set_idle_hook([&] {
        if (next == steps.size()) {
            // Nothing left to do and the shell is still running.
            say("stuck");
            std::fflush(nullptr);
            // Ending with status 3 turns a shell that never finishes into a failure the tests can
            // see, instead of a child that never closes its pipes and leaves the test waiting.
            std::_Exit(3);
        }
        steps[next++](platform);
    });
    // When the shell asks to exit, all streams are flushed and the process ends at once with the
    // shell's own status, so the tests see exactly what the shell chose.
    platform.app().set_exit_hook([](int status) {
        std::fflush(nullptr);
        std::_Exit(status);
    });
    tavrin::app::run(settings, platform);
    say("run returned");
    // The shell is expected to end the process through the exit hook. Reaching this line is
    // reported with status 4.
    return 4;
}

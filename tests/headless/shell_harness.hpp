#pragma once

// Runs the shell in-process on the headless backend: start-up, launch, and
// the loop pumped by the test instead of the platform's run call.

#include "app/shell.hpp"
#include "app/test_hooks.hpp"
#include "platform/headless/headless_platform.hpp"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::testing {

using bridge::RunEvent;
using platform::headless::HeadlessOptions;
using platform::headless::HeadlessPlatform;
using platform::headless::HeadlessWebView;
using platform::headless::HeadlessWindow;

inline constexpr const char* kTestDashboardUrl = "https://dashboard.test/dashboard";

// A response header by name; header names are case-insensitive.
inline std::optional<std::string> response_header(const platform::SchemeResponse& response,
                                                  std::string_view name) {
    for (const auto& [key, value] : response.headers) {
        if (key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return value;
    }
    return std::nullopt;
}

class ShellHarness {
public:
    explicit ShellHarness(HeadlessOptions options = {}) : platform(std::move(options)) {
        hooks.observe_event = [this](const RunEvent& event) { events.push_back(event); };
        settings.dashboard_url = kTestDashboardUrl;
        settings.identifier = "com.tavrinone.desktop";
        settings.test_hooks = &hooks;
        platform.app().set_exit_hook([this](int status) { exit_statuses.push_back(status); });
    }

    // Start-up steps 1 to 12, without launching.
    void start() {
        shell = app::Shell::start(settings, platform);
        shell->begin();
    }
    // Launching finishes: the ready event and the setup hook.
    void launch() {
        platform.app().launch();
        platform.app().run_until_idle();
    }
    void start_and_launch() {
        start();
        launch();
    }
    // The loop has been asked to stop: the platform's run call would return now.
    bool run_until_stopped() {
        return platform.app().spin_until([&] { return platform.app().stop_requested(); });
    }
    // run() does this once the platform's run call has returned.
    void finish() { shell->finish_after_run(); }

    app::Application& application() { return shell->application(); }
    HeadlessWindow* main_window() const { return platform.window_titled("Tavrin One"); }
    HeadlessWebView* main_web_view() const { return main_window() ? main_window()->web_view() : nullptr; }

    std::size_t count(RunEvent::Kind kind) const {
        return static_cast<std::size_t>(
            std::count_if(events.begin(), events.end(), [&](const RunEvent& e) { return e.kind == kind; }));
    }
    std::size_t count(RunEvent::WindowEventKind kind) const {
        return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), [&](const RunEvent& e) {
            return e.kind == RunEvent::Kind::WindowEvent && e.window_event == kind;
        }));
    }

    HeadlessPlatform platform;
    app::TestHooks hooks;
    app::BuildSettings settings;
    std::unique_ptr<app::Shell> shell;
    std::vector<RunEvent> events;
    std::vector<int> exit_statuses;
};

} // namespace tavrin::testing

// The shell losing and regaining the network. Runs inside a network namespace
// whose only route is a default one through loopback (see run-in-netns):
// removing that route is what the engine sees as going offline.

#include "app/application.hpp"
#include "tests/gtk/backend/harness.hpp"
#include "tests/gtk/backend/shell_under_test.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

#include <gtk/gtk.h>

namespace tavrin::gtk_tests {
namespace {

constexpr const char* k_shell_id = "com.tavrinone.offline.desktop";
constexpr int k_guard_seconds = 20;

app::Application* g_app = nullptr;
support::TestDashboard* g_dashboard = nullptr;

WebKitWebView* main_view() {
    auto* controller = g_app->web_view("main");
    return controller != nullptr ? dynamic_cast<platform::gtk::GtkWebViewImpl&>(controller->native()).native()
                                 : nullptr;
}

std::string command_output(const char* command) {
    std::string out;
    if (FILE* pipe = popen(command, "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            out += buffer;
        }
        pclose(pipe);
    }
    return out;
}

// Routes are changed only where the wrapper set up a namespace of our own:
// its one route is the default through loopback.
bool in_loopback_namespace() {
    return command_output("ip route show 2>/dev/null") == "default dev lo scope link \n";
}

// Page state: [navigator.onLine, offline events, online events, banners].
std::string page_state() {
    return eval_json(main_view(), "[navigator.onLine, window.__offline, window.__online,"
                                  "document.querySelectorAll('#tavrin-offline-banner').length]")
        .value_or("");
}

// Spins until the page state is `expected`; returns the seconds it took, or
// -1 when the guard expired.
double seconds_until(const std::string& expected) {
    const auto start = std::chrono::steady_clock::now();
    if (!spin_until([&] { return page_state() == expected; }, k_guard_seconds)) {
        return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(Offline, DroppingTheDefaultRouteShowsTheBannerAndRestoringItRemovesIt) {
    if (!in_loopback_namespace()) {
        GTEST_SKIP() << "not inside a network namespace with only a loopback default route "
                        "(unshare -n unavailable?); refusing to change this machine's routes";
    }
    const std::string url = g_dashboard->url("/dashboard");
    ASSERT_TRUE(spin_until([&] {
        return webkit_web_view_get_uri(main_view()) == url && !webkit_web_view_is_loading(main_view());
    }));
    ASSERT_TRUE(eval_json(main_view(), "window.__offline = 0; window.__online = 0;"
                                       "addEventListener('offline', () => window.__offline++);"
                                       "addEventListener('online', () => window.__online++); 1"));
    ASSERT_EQ(page_state(), "[true,0,0,0]");

    ASSERT_EQ(std::system("ip route del default dev lo"), 0);
    const double to_offline = seconds_until("[false,1,0,1]");
    EXPECT_GE(to_offline, 0) << "still " << page_state();
    std::printf("engine saw the route go after %.3f s\n", to_offline);
    EXPECT_EQ(eval_json(main_view(), "document.getElementById('tavrin-offline-banner').textContent"),
              "\"You are offline. Tavrin One will reconnect when your connection returns.\"");

    ASSERT_EQ(std::system("ip route add default dev lo"), 0);
    const double to_online = seconds_until("[true,1,1,0]");
    EXPECT_GE(to_online, 0) << "still " << page_state();
    std::printf("engine saw the route return after %.3f s\n", to_online);
    // The dashboard still answers: nothing but the route changed.
    EXPECT_EQ(eval_json(main_view(), "location.href"), "\"" + url + "\"");
}

} // namespace
} // namespace tavrin::gtk_tests

int main(int argc, char** argv) {
    using namespace tavrin;
    using namespace tavrin::gtk_tests;
    ShellTestProgram program;
    program.identifier = k_shell_id;
    program.on_started = [](support::TestDashboard& dashboard, app::Application& application) {
        g_dashboard = &dashboard;
        g_app = &application;
        return true;
    };
    return run_tests_in_shell(argc, argv, program);
}

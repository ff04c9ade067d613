/*
 * Helpers for tests that drive the real shell, either in this process or in a re-executed copy of
 * this program. make_shell_platform and start_shell build a GTK platform and an app::Shell whose
 * test hooks forward each run event to a caller's observer; run_shell then runs the loop to
 * completion. run_tests_in_shell instead runs every test from inside the shell's Ready event and
 * ends the process there with the gtest status. run_this_program spawns this executable,
 * optionally under a private home, and collects its status, output and the JSON lines it printed.
 */
#include "tests/gtk/backend/shell_under_test.hpp"

#include "app/build_settings.hpp"
#include "app/shell.hpp"
#include "app/test_hooks.hpp"
#include "platform/gtk/gtk_backend.hpp"
#include "tests/gtk/backend/harness.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>

#include <glib.h>

namespace tavrin::gtk_tests {

// An empty PEM leaves the network-session hook unset, so no certificate is trusted. If the
// platform cannot be made the process exits at once with status 2, skipping destructors and atexit
// handlers.
std::unique_ptr<platform::Platform> make_shell_platform(const std::string& application_id,
                                                        const std::string& certificate_pem) {
    platform::gtk::GtkPlatformSettings settings;
    settings.application_id = application_id;
    settings.application_name = "Tavrin One";
    if (!certificate_pem.empty()) {
        settings.on_network_session_created = [certificate_pem](void* session) {
            trust_dashboard_certificate(session, certificate_pem);
        };
    }
    auto made = platform::gtk::make_gtk_platform(std::move(settings));
    if (!made) {
        std::fprintf(stderr, "%s\n", made.error().message.c_str());
        std::_Exit(2);
    }
    return std::move(made).value();
}

// Re-runs this executable through /proc/self/exe, so the child carries the same test code as the
// parent. A non-empty home also points the XDG data, cache and config directories under it,
// keeping the child's files apart from the caller's.
ChildRun run_this_program(const std::vector<std::string>& arguments, const std::string& home) {
    char* self = g_file_read_link("/proc/self/exe", nullptr);
    std::vector<char*> argv{self};
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    char** environment = g_get_environ();
    if (!home.empty()) {
        environment = g_environ_setenv(environment, "HOME", home.c_str(), TRUE);
        environment = g_environ_setenv(environment, "XDG_DATA_HOME", (home + "/.local/share").c_str(), TRUE);
        environment = g_environ_setenv(environment, "XDG_CACHE_HOME", (home + "/.cache").c_str(), TRUE);
        environment = g_environ_setenv(environment, "XDG_CONFIG_HOME", (home + "/.config").c_str(), TRUE);
    }
    ChildRun run;
    char* out = nullptr;
    char* err = nullptr;
    int wait_status = 0;
    if (self != nullptr && g_spawn_sync(nullptr, argv.data(), environment, G_SPAWN_DEFAULT, nullptr, nullptr,
                                        &out, &err, &wait_status, nullptr)) {
        // A normal exit gives its code; a signal death becomes 128 plus the signal number, so
        // SIGKILL (9) gives 137. If the path could not be read or the spawn failed, status keeps
        // its default.
        run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    }
    g_strfreev(environment);
    g_free(self);
    run.out = out != nullptr ? out : "";
    run.err = err != nullptr ? err : "";
    g_free(out);
    g_free(err);
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        // Parses each stdout line on its own without exceptions; lines that are not JSON are
        // skipped, so plain printed text may mix with the structured lines.
        auto parsed = nlohmann::json::parse(line, nullptr, false);
        if (!parsed.is_discarded()) {
            run.lines.push_back(std::move(parsed));
        }
    }
    return run;
}

// Returns the value after the first argument equal to name, skipping argv[0]; a name in last
// position has no value and is not matched. For example --cert c.pem yields c.pem, and an absent
// name yields an empty string.
std::string argument(int argc, char** argv, const std::string& name) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (argv[i] == name) {
            return argv[i + 1];
        }
    }
    return {};
}

// Returns empty when the file cannot be opened, which make_shell_platform then treats as no
// certificate.
std::string read_certificate(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return file ? text.str() : std::string();
}

namespace {

// The observer captures the caller's application pointer by reference, so it sees the value
// assigned after Shell::start returns. The settings point at hooks, so hooks must outlive the
// shell.
std::unique_ptr<app::Shell> start_shell(platform::Platform& platform, const std::string& identifier,
                                        const std::string& dashboard_url, app::TestHooks& hooks,
                                        app::Application*& application, const ShellEventObserver& on_event) {
    hooks.observe_event = [&application, on_event](const bridge::RunEvent& event) {
        if (on_event) {
            on_event(*application, event);
        }
    };
    app::BuildSettings settings;
    settings.dashboard_url = dashboard_url;
    settings.identifier = identifier;
    settings.test_hooks = &hooks;
    auto shell = app::Shell::start(settings, platform);
    application = &shell->application();
    return shell;
}

} // namespace

// Order matters: begin, run the loop until the application stops, then let the shell do its
// post-run work.
void run_shell(platform::Platform& platform, const std::string& identifier, const std::string& dashboard_url,
               const ShellEventObserver& on_event) {
    app::TestHooks hooks;
    app::Application* application = nullptr;
    auto shell = start_shell(platform, identifier, dashboard_url, hooks, application, on_event);
    shell->begin();
    platform.application().run();
    shell->finish_after_run();
}

// Runs the tests with no shell; the pointer handed back lets tests reach the dashboard, which
// stays alive until this function returns.
int run_tests_beside_dashboard(int argc, char** argv, support::TestDashboard*& dashboard) {
    ::testing::InitGoogleTest(&argc, argv);
    auto started = support::TestDashboard::start();
    if (!started) {
        std::fprintf(stderr, "%s\n", started.error().message.c_str());
        return 1;
    }
    auto running = std::move(started).value();
    dashboard = running.get();
    return RUN_ALL_TESTS();
}

// The tests start from the Ready event rather than the launch, so they see a shell that finished
// starting up. on_started runs before begin(), and returning false ends with status 1 without
// running the loop.
int run_tests_in_shell(int argc, char** argv, const ShellTestProgram& program) {
    ::testing::InitGoogleTest(&argc, argv);
    auto started = support::TestDashboard::start();
    if (!started) {
        std::fprintf(stderr, "%s\n", started.error().message.c_str());
        return 1;
    }
    auto dashboard = std::move(started).value();
    auto platform = make_shell_platform(program.identifier, dashboard->certificate().certificate_pem);

    auto on_event = [&program](app::Application& application, const bridge::RunEvent& event) {
        if (program.on_event) {
            program.on_event(application, event);
        }
        if (event.kind != bridge::RunEvent::Kind::Ready) {
            return;
        }
        // The shell's exit sequence would end the process with its own
        // status, so the tests' status leaves from here.
        int status = RUN_ALL_TESTS();
        // _Exit does not flush stdio, so buffered test output is flushed here first or it would be
        // lost.
        std::fflush(nullptr);
        std::_Exit(status);
    };
    app::TestHooks hooks;
    app::Application* application = nullptr;
    auto shell = start_shell(*platform, program.identifier, dashboard->url("/dashboard"), hooks, application,
                             on_event);
    if (program.on_started && !program.on_started(*dashboard, *application)) {
        return 1;
    }
    shell->begin();
    platform->application().run();
    return 1; // the tests end the process from inside the ready event
}

} // namespace tavrin::gtk_tests

#pragma once

// The real shell as a test subject: a GTK platform that trusts the loopback
// dashboard, a run of the shell whose events a test can watch, and the main
// of programs whose tests run inside the running shell.

#include "app/application.hpp"
#include "bridge/run_event.hpp"
#include "platform/platform.hpp"
#include "tests/support/test_dashboard.hpp"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tavrin::gtk_tests {

// A GTK platform named like the product that trusts `certificate_pem` for
// the loopback dashboard (empty: nothing more). Ends the process with
// status 2 when the platform cannot be made.
std::unique_ptr<platform::Platform> make_shell_platform(const std::string& application_id,
                                                        const std::string& certificate_pem);

// The main of a program whose tests start the shell as child runs: every
// test runs with the loopback dashboard up, reachable through `dashboard`.
int run_tests_beside_dashboard(int argc, char** argv, support::TestDashboard*& dashboard);

// Child runs: a test program starts itself again as one run of the shell
// (a restart keeps the same HOME) and reads what that run reports.
struct ChildRun {
    int status = -1; // the exit status, 128 + the signal, or -1 when it did not start
    std::string out;
    std::string err;
    std::vector<nlohmann::json> lines; // the lines of `out` that are JSON
};

// Runs this program with `arguments` and waits for it; with a `home`, the
// run's HOME and XDG directories lie under it.
ChildRun run_this_program(const std::vector<std::string>& arguments, const std::string& home = {});

// The value after `name` among a child run's arguments; empty when absent.
std::string argument(int argc, char** argv, const std::string& name);

// The certificate a parent test hands its child run by path; empty when the
// file cannot be read.
std::string read_certificate(const std::string& path);

using ShellEventObserver = std::function<void(app::Application&, const bridge::RunEvent&)>;

// Starts the shell with `identifier` on `dashboard_url`, runs its loop and
// finishes the run. `on_event` sees every run event; tests usually end the
// process from one of them.
void run_shell(platform::Platform& platform, const std::string& identifier, const std::string& dashboard_url,
               const ShellEventObserver& on_event);

struct ShellTestProgram {
    std::string identifier;
    // Once the shell exists, before its launch: the program keeps what its
    // tests need. False ends the program with status 1.
    std::function<bool(support::TestDashboard&, app::Application&)> on_started;
    // Every run event, before the ready event starts the tests.
    ShellEventObserver on_event;
};

// The main of a program whose tests run inside the real shell on the
// loopback dashboard's "/dashboard" page: every test runs from the ready
// event, and the process ends with the tests' status.
int run_tests_in_shell(int argc, char** argv, const ShellTestProgram& program);

} // namespace tavrin::gtk_tests

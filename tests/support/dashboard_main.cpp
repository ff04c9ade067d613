// Runs the loopback test dashboard on its own, for trying the shell or a page
// by hand: prints the origins and the certificate path, serves until SIGINT
// or SIGTERM.

#include "tests/support/test_dashboard.hpp"

#include <csignal>
#include <cstdio>

int main() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocked before the server thread starts, so only sigwait sees them.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    auto dashboard = tavrin::support::TestDashboard::start();
    if (!dashboard) {
        std::fprintf(stderr, "%s\n", dashboard.error().message.c_str());
        return 1;
    }
    std::printf("dashboard: %s\ncross origin: %s\ncertificate: %s\n", (*dashboard)->url("/dashboard").c_str(),
                (*dashboard)->cross_origin().c_str(), (*dashboard)->certificate().certificate_path.c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    return 0;
}

// The shell as a whole process: every start-up failure and both normal
// endings, checked by exit status or signal and by what it writes.

#include <array>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Outcome {
    bool exited = false;
    int status = -1; // exit status, or the signal
    std::string out;
    std::string err;
};

// Runs the scenario program and collects both streams until it ends.
Outcome run_scenario(const std::string& scenario) {
    int out_pipe[2];
    int err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        close(out_pipe[0]);
        close(err_pipe[0]);
        execl(TAVRIN_SCENARIO_PROGRAM, TAVRIN_SCENARIO_PROGRAM, scenario.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    Outcome outcome;
    std::array<pollfd, 2> fds{{{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}}};
    int open_streams = 2;
    while (open_streams > 0) {
        if (poll(fds.data(), fds.size(), -1) < 0)
            break;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_streams;
                continue;
            }
            (i == 0 ? outcome.out : outcome.err).append(buffer, static_cast<std::size_t>(n));
        }
    }
    int wait_status = 0;
    waitpid(child, &wait_status, 0);
    if (WIFEXITED(wait_status)) {
        outcome.exited = true;
        outcome.status = WEXITSTATUS(wait_status);
    } else if (WIFSIGNALED(wait_status)) {
        outcome.status = WTERMSIG(wait_status);
    }
    return outcome;
}

std::size_t count_lines(const std::string& text, const std::string& line) {
    std::size_t count = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        auto end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(at, end - at, line) == 0)
            ++count;
        at = end + 1;
    }
    return count;
}

struct FailureRow {
    const char* scenario;
    bool exits;        // exit status (true) or signal (false)
    int status;        // 101, or SIGABRT
    const char* error; // text standard error must contain
};

// Each row starts the scenario program as its own process. Rows with exits true must end by exit
// with status 101. Rows with exits false must end by the signal SIGABRT. Every row must also write
// its error text and the words "failed at " to standard error, and must never print an "event
// exit" line.
TEST(Process, StartupFailuresEndTheProcessAsReported) {
    const FailureRow rows[] = {
        {"entropy-fails", true, 101, "the operating system gave no random bytes"},
        {"thread-creation-fails", true, 101,
         "unable to create thread with 8MiB stack: Resource temporarily unavailable"},
        {"context-build-fails", true, 101, "thread 'tavrin-context' failed at"},
        {"group-init-fails", true, 101, "error while running the Tavrin One desktop app: "},
        {"menu-fails", true, 101, "error while running the Tavrin One desktop app: menu: "},
        {"setup-hook-fails", false, SIGABRT,
         "Failed to setup app: error encountered during setup hook: runtime error: failed to create window"},
        {"webview-fails", false, SIGABRT,
         "Failed to setup app: error encountered during setup hook: runtime error: failed to create "
         "webview: "},
        {"bad-dashboard-url", false, SIGABRT, "valid app url: "},
    };
    // SCOPED_TRACE tags every failed expectation in this pass with the scenario name, so a failing
    // row can be told apart from the others.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.scenario);
        const Outcome outcome = run_scenario(row.scenario);
        // When the process was killed by SIGABRT, run_scenario leaves exited false and puts the
        // signal number in status. This single comparison therefore covers both kinds of ending.
        EXPECT_EQ(outcome.exited, row.exits);
        EXPECT_EQ(outcome.status, row.status);
        EXPECT_NE(outcome.err.find(row.error), std::string::npos) << outcome.err;
        // The report names the thread and the source position.
        EXPECT_NE(outcome.err.find("failed at "), std::string::npos) << outcome.err;
        // No exit sequence runs on a failure.
        EXPECT_EQ(count_lines(outcome.out, "event exit"), 0u) << outcome.out;
    }
}

// Both reports are searched for in standard error, and the thread's report must come before the
// single line that main writes.
TEST(Process, AFailedContextThreadReportsOnItsThreadThenOneLineFromMain) {
    const Outcome outcome = run_scenario("context-build-fails");
    const auto thread_report = outcome.err.find("thread 'tavrin-context' failed at");
    const auto main_line = outcome.err.find("the application context failed during its creation");
    // ASSERT rather than EXPECT, so the test stops here if either text is missing. Otherwise the
    // position comparison below would run against npos.
    ASSERT_NE(thread_report, std::string::npos) << outcome.err;
    ASSERT_NE(main_line, std::string::npos) << outcome.err;
    EXPECT_LT(thread_report, main_line);
    // Nothing was built after it: no ready event, no window.
    EXPECT_EQ(outcome.out.find("event ready"), std::string::npos);
}

// There are four ways for the user to close the window: the close button, the two Close Window
// menu items and Command-W. Each must produce exactly one of every event in the exit sequence,
// exit status 0, and nothing on standard error.
TEST(Process, ClosingTheWindowAnyWayEndsWithZeroAfterOneExitSequence) {
    for (const char* scenario : {"close-button", "file-close-window", "window-close-window", "command-w"}) {
        SCOPED_TRACE(scenario);
        const Outcome outcome = run_scenario(scenario);
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(count_lines(outcome.out, "event ready"), 1u) << outcome.out;
        EXPECT_EQ(count_lines(outcome.out, "event close-requested"), 1u) << outcome.out;
        EXPECT_EQ(count_lines(outcome.out, "event destroyed"), 1u) << outcome.out;
        EXPECT_EQ(count_lines(outcome.out, "event exit-requested"), 1u) << outcome.out;
        EXPECT_EQ(count_lines(outcome.out, "event exit"), 1u) << outcome.out;
        EXPECT_TRUE(outcome.err.empty()) << outcome.err;
    }
}

// Each ending ends with status 0 and exactly these lines on standard output.
TEST(Process, EndingsRunTheirEventsExactlyOnceAndExitWithZero) {
    // A count of 0 means the line must not appear at all.
    struct Lines {
        const char* line;
        std::size_t count;
    };
    struct Row {
        const char* what;
        const char* scenario;
        std::vector<Lines> lines;
        // This defaults to false, so only rows that set it to true check that standard error is
        // empty. Here that is the quit-minimised row alone.
        bool nothing_on_stderr = false;
    };
    // In close-held-by-page, "event close-requested" is expected twice. The first close is held
    // while the page listens, and the second one, after it stops listening, goes through.
    const Row rows[] = {
        {"Quit while minimised ends at once, without a close request",
         "quit-minimised",
         {{"event exit", 1}, {"event close-requested", 0}, {"event destroyed", 0}},
         true},
        {"Close Window while the About panel is key closes only the panel",
         "about-then-close-window",
         {{"about-panel closed", 1},
          {"main-window open", 1},
          {"event close-requested", 0},
          {"event exit", 1}}},
        {"a page listening for the close holds it until it lets go",
         "close-held-by-page",
         {{"main-window open", 1},
          {"page heard shell://close-requested", 1},
          {"event close-requested", 2},
          {"event destroyed", 1},
          {"event exit", 1}}},
        {"the dashboard cannot hold the close",
         "dashboard-cannot-hold-close",
         {{"page refused Command plugin:event|listen not allowed by ACL", 1},
          {"event close-requested", 1},
          {"event exit", 1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Outcome outcome = run_scenario(row.scenario);
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.status, 0);
        // Each expected line is counted as a whole line. The message names the line and dumps
        // standard output, so a failure shows which count was wrong.
        for (const Lines& expected : row.lines) {
            EXPECT_EQ(count_lines(outcome.out, expected.line), expected.count) << expected.line << "\n"
                                                                               << outcome.out;
        }
        if (row.nothing_on_stderr) {
            EXPECT_TRUE(outcome.err.empty()) << outcome.err;
        }
    }
}

} // namespace

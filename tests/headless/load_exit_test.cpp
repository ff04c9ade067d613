// Sixteen threads post work to the main thread as fast as they can while it
// ends the process, by Quit or by closing the window, asked for by the user
// or by the posted work itself. The loop never deadlocks, the exit sequence
// runs exactly once, and posting after the end is refused, never lost in a
// queue that nobody runs.

#include "shell_harness.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace tavrin::testing {
namespace {

using platform::kModifierCommand;

constexpr int kThreads = 16;
constexpr int kMaxPostsPerThread = 20'000;
// Where a thread hands the main thread its request to end.
constexpr int kTriggerAfter = 500;
// A deadlock shows as a scenario that never comes back.
constexpr auto kGiveUpAfter = std::chrono::seconds(90);

enum class Ending { Quit, Close };
enum class AskedBy { User, PostedWork };

struct Row {
    const char* name;
    Ending ending;
    AskedBy asked_by;
};

const Row kRows[] = {
    {"the user quits while threads post", Ending::Quit, AskedBy::User},
    {"the user closes the window while threads post", Ending::Close, AskedBy::User},
    {"every thread's work asks to quit", Ending::Quit, AskedBy::PostedWork},
    {"every thread's work asks to close the window", Ending::Close, AskedBy::PostedWork},
};

struct Figures {
    long long accepted = 0;
    long long refused = 0;
    long long ran = 0;
    long long ran_after_exit = 0;
    long long wall_ms = 0;
};

void end_the_way(ShellHarness& shell, Ending ending) {
    if (ending == Ending::Quit) {
        shell.platform.app().press_key_equivalent("q", kModifierCommand);
    } else if (HeadlessWindow* window = shell.main_window()) {
        window->click_close_button();
    }
}

// Runs on its own thread, which is the shell's main thread.
Figures run_scenario(const Row& row) {
    Figures figures;
    ShellHarness shell;
    shell.start_and_launch();
    EXPECT_TRUE(shell.main_window());

    std::atomic<bool> go{false};
    std::atomic<long long> accepted{0};
    std::atomic<long long> refused{0};
    std::atomic<long long> ran{0};
    std::atomic<long long> ran_after_exit{0};
    auto* loop = &shell.shell->loop();
    auto* harness = &shell;

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kMaxPostsPerThread; ++i) {
                std::function<void()> task;
                if (row.asked_by == AskedBy::PostedWork && i == kTriggerAfter + t) {
                    task = [&, harness] {
                        ran.fetch_add(1);
                        end_the_way(*harness, row.ending);
                    };
                } else {
                    task = [&, harness] {
                        ran.fetch_add(1);
                        if (!harness->exit_statuses.empty())
                            ran_after_exit.fetch_add(1);
                    };
                }
                if (!loop->post(std::move(task))) {
                    refused.fetch_add(1);
                    return;
                }
                accepted.fetch_add(1);
            }
        });
    }

    const auto started = std::chrono::steady_clock::now();
    go = true;
    if (row.asked_by == AskedBy::User) {
        EXPECT_TRUE(shell.platform.app().spin_until([&] { return ran.load() >= kThreads * 1000; }));
        end_the_way(shell, row.ending);
    }
    if (row.ending == Ending::Close) {
        EXPECT_TRUE(shell.run_until_stopped());
        shell.finish();
    } else {
        EXPECT_TRUE(shell.platform.app().spin_until([&] { return !shell.exit_statuses.empty(); }));
    }
    for (auto& thread : threads)
        thread.join();
    figures.wall_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count();

    EXPECT_EQ(shell.exit_statuses, std::vector<int>{0});
    EXPECT_EQ(shell.shell->loop().exit_sequences_run(), 1);
    EXPECT_EQ(shell.count(RunEvent::Kind::Ready), 1u);
    EXPECT_EQ(shell.count(RunEvent::Kind::Exit), 1u);
    EXPECT_EQ(shell.count(RunEvent::Kind::ExitRequested), row.ending == Ending::Close ? 1u : 0u);
    EXPECT_EQ(shell.count(RunEvent::WindowEventKind::Destroyed), row.ending == Ending::Close ? 1u : 0u);
    EXPECT_EQ(ran_after_exit.load(), 0);
    // Once the process has ended every other thread is told so.
    bool refused_after_end = false;
    std::thread([&] { refused_after_end = !loop->post([] {}); }).join();
    EXPECT_TRUE(refused_after_end);
    figures.accepted = accepted.load();
    figures.refused = refused.load();
    figures.ran = ran.load();
    figures.ran_after_exit = ran_after_exit.load();
    return figures;
}

TEST(LoadExit, ThreadsPostingWhileTheMainThreadEndsNeverDeadlockOrEndTwice) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        auto outcome = std::async(std::launch::async, [&row] { return run_scenario(row); });
        if (outcome.wait_for(kGiveUpAfter) != std::future_status::ready) {
            std::fprintf(stderr, "LoadExit: '%s' did not finish: deadlock\n", row.name);
            std::abort();
        }
        const Figures figures = outcome.get();
        EXPECT_LE(figures.ran, figures.accepted);
        std::printf("[exit] %s: %lld posts accepted, %lld ran, %lld dropped at exit, %lld refused after it, "
                    "%lld ran after exit, %lld ms\n",
                    row.name, figures.accepted, figures.ran, figures.accepted - figures.ran, figures.refused,
                    figures.ran_after_exit, figures.wall_ms);
    }
}

} // namespace
} // namespace tavrin::testing

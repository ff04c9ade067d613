/*
 * Exercises TaskRuntime through its post and shutdown calls and its destructor. post reports
 * whether a task was accepted, shutdown is expected to run every accepted task before it returns
 * and to refuse later posts, and destruction waits for queued tasks. The runtime is tried with
 * zero to four threads, with a task that throws, with tasks that post follow-ups, with an empty
 * function, and with posters racing shutdown. Counters are atomics captured by reference, and most
 * checks read them only after shutdown or destruction has returned.
 */
#include "base/task_runtime.hpp"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tavrin::base {
namespace {

TEST(TaskRuntime, RunsEveryAcceptedTaskBeforeShutdownReturns) {
    // Zero threads is included; even then all 200 tasks are expected to have run by the time
    // shutdown returns.
    for (std::size_t threads : {0u, 1u, 2u, 4u}) {
        SCOPED_TRACE(threads);
        TaskRuntime runtime(threads);
        std::atomic<int> ran{0};
        for (int i = 0; i < 200; ++i) {
            ASSERT_TRUE(runtime.post([&] { ran.fetch_add(1); }));
        }
        runtime.shutdown();
        EXPECT_EQ(ran.load(), 200);
        // After shutdown, post must return false and the refused task must never run, which the
        // second count check confirms.
        EXPECT_FALSE(runtime.post([&] { ran.fetch_add(1); }));
        runtime.shutdown(); // twice is harmless
        EXPECT_EQ(ran.load(), 200);
    }
}

TEST(TaskRuntime, DestructionWaitsForQueuedTasks) {
    std::atomic<int> ran{0};
    {
        // The runtime is destroyed at the closing brace with no shutdown call, so the count of 50
        // relies on the destructor running what was still queued.
        TaskRuntime runtime(2);
        for (int i = 0; i < 50; ++i) {
            ASSERT_TRUE(runtime.post([&] { ran.fetch_add(1); }));
        }
    }
    EXPECT_EQ(ran.load(), 50);
}

TEST(TaskRuntime, ATaskThatThrowsDoesNotStopTheOthers) {
    TaskRuntime runtime(1);
    std::atomic<int> ran{0};
    // With a single thread, the counting task is posted after the throwing one; the test expects
    // the exception to be contained so that the second task still runs.
    ASSERT_TRUE(runtime.post([] { throw std::runtime_error("task failed"); }));
    ASSERT_TRUE(runtime.post([&] { ran.fetch_add(1); }));
    runtime.shutdown();
    EXPECT_EQ(ran.load(), 1);
}

TEST(TaskRuntime, TasksMayPostFollowUps) {
    TaskRuntime runtime(2);
    std::promise<void> done;
    // The inner post is made from a runtime thread while the test thread blocks on the promise, so
    // the runtime must accept posts from its own tasks while it is running.
    ASSERT_TRUE(runtime.post([&] { EXPECT_TRUE(runtime.post([&] { done.set_value(); })); }));
    done.get_future().wait();
}

TEST(TaskRuntime, RefusesAnEmptyTask) {
    TaskRuntime runtime(1);
    // A default-constructed std::function has no target; post must refuse it rather than queue
    // something that cannot be called.
    EXPECT_FALSE(runtime.post(std::function<void()>{}));
}

TEST(TaskRuntime, EveryPostThatSucceedsRunsEvenWhenShutdownRaces) {
    // Scenario: web views still send requests while the shell shuts the
    // runtime down; a request that was accepted must not vanish unanswered.
    TaskRuntime runtime(2);
    std::atomic<int> accepted{0};
    std::atomic<int> ran{0};
    // go releases all four posters at once, so their posts overlap the shutdown call on the test
    // thread.
    std::atomic<bool> go{false};
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([&] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            for (int i = 0; i < 2000; ++i) {
                if (runtime.post([&] { ran.fetch_add(1); })) {
                    accepted.fetch_add(1);
                }
            }
        });
    }
    go.store(true);
    // shutdown starts while the posters may still be posting; up to 8000 posts are attempted in
    // all, and any number of them may be refused.
    runtime.shutdown();
    for (auto& poster : posters) {
        poster.join();
    }
    // Refused posts are not counted, so equality means that no accepted task was dropped by the
    // race.
    EXPECT_EQ(ran.load(), accepted.load());
}

} // namespace
} // namespace tavrin::base

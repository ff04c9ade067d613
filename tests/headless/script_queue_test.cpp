// The script queue shared by a web view and its navigation handler.

#include "webview/script_queue.hpp"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace tavrin::webview {
namespace {

TEST(ScriptQueue, HoldsScriptsUntilTheFirstCommitOnly) {
    ScriptQueue queue;
    EXPECT_FALSE(queue.submit("a"));
    EXPECT_FALSE(queue.submit("b"));
    EXPECT_EQ(queue.commit(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(queue.submit("c"), "c");
    // Later commits hand back nothing: the queue is gone for good.
    EXPECT_TRUE(queue.commit().empty());
}

TEST(ScriptQueue, NothingIsLostOrRunTwiceWhenSubmittersRaceTheCommit) {
    ScriptQueue queue;
    constexpr int kPerThread = 500;
    std::vector<std::vector<std::string>> run_now(2);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                if (auto now = queue.submit(std::to_string(t) + ":" + std::to_string(i)))
                    run_now[t].push_back(*now);
            }
        });
    }
    auto at_commit = queue.commit();
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(at_commit.size() + run_now[0].size() + run_now[1].size(), 2u * kPerThread);
}

} // namespace
} // namespace tavrin::webview

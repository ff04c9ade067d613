// The asynchronous handler: work on the runtime, response to the callback,
// dropped once the requester has gone.

#include "compress.hpp"
#include "local_origin/scheme_handler.hpp"

#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace tavrin::local_origin {
namespace {

// Fixture giving each test a table whose only key, "/index.html", holds the compressed splash
// page.
class SchemeHandlerAsync : public ::testing::Test {
protected:
    SchemeHandlerAsync() { EXPECT_TRUE(m_table.add("/index.html", {m_page, {}, {}}).ok()); }

    // Occupies the runtime's only thread until the returned promise is set.
    std::promise<void> block_runtime(base::TaskRuntime& runtime) {
        std::promise<void> release;
        // The task waits on the future until the caller sets the returned promise, so it holds the
        // single thread and tasks posted meanwhile stay queued.
        EXPECT_TRUE(runtime.post([gate = release.get_future().share()] { gate.wait(); }));
        return release;
    }

    std::vector<std::uint8_t> m_page = testing::compress("<!DOCTYPE html><title>splash</title>");
    AssetTable m_table;
};

// With a one-thread runtime the lookup runs there and the callback fills the promise. Calling
// get() blocks the test until that happens.
TEST_F(SchemeHandlerAsync, DeliversTheResponseWhileTheRequesterLives) {
    base::TaskRuntime runtime(1);
    SchemeHandler handler(m_table, "https://app.example.com");
    // The handler is given this shared_ptr as the requester, and keeping it alive here lets the
    // response be delivered.
    auto requester = std::make_shared<int>(0);
    std::promise<Response> delivered;
    ASSERT_TRUE(handler.respond_async(runtime, "shell://localhost/", requester,
                                      [&](Response r) { delivered.set_value(std::move(r)); }));
    Response response = delivered.get_future().get();
    EXPECT_EQ(response.status, 200);
    ASSERT_NE(response.header("access-control-allow-origin"), nullptr);
    // The origin given to the handler comes back as the allow-origin header.
    EXPECT_EQ(*response.header("access-control-allow-origin"), "https://app.example.com");
    EXPECT_EQ(testing::text_of(response.body), "<!DOCTYPE html><title>splash</title>");
}

TEST_F(SchemeHandlerAsync, DropsResponsesWhoseRequesterHasGone) {
    // Scenario: the page navigates away (its request is released) while the
    // request still waits in the runtime's queue.
    base::TaskRuntime runtime(1);
    std::mutex mutex;
    std::vector<std::string> delivered;
    auto record = [&](std::string what) {
        return [&mutex, &delivered, what](Response) {
            std::lock_guard lock(mutex);
            delivered.push_back(what);
        };
    };
    auto gone = std::make_shared<int>(0);
    auto stays = std::make_shared<int>(0);
    {
        SchemeHandler handler(m_table, "null");
        auto release = block_runtime(runtime);
        // Both requests queue behind the blocking task, so neither has run when gone is reset.
        ASSERT_TRUE(handler.respond_async(runtime, "shell://localhost/", gone, record("gone")));
        ASSERT_TRUE(handler.respond_async(runtime, "shell://localhost/", stays, record("stays")));
        // Releasing the last owner of gone before its task runs is what makes that response be
        // dropped rather than delivered.
        gone.reset();
        release.set_value();
        // The handler itself may go before its queued work runs.
    }
    // shutdown drains the queue before returning, so every callback has finished when delivered is
    // read here.
    runtime.shutdown(); // runs what was queued
    EXPECT_EQ(delivered, std::vector<std::string>{"stays"});
}

TEST_F(SchemeHandlerAsync, RefusesWorkOnceTheRuntimeHasShutDown) {
    base::TaskRuntime runtime(1);
    // After shutdown, respond_async returns false and the callback is never called, not even with
    // an error response.
    runtime.shutdown();
    SchemeHandler handler(m_table, "null");
    bool called = false;
    EXPECT_FALSE(handler.respond_async(runtime, "shell://localhost/", std::make_shared<int>(0),
                                       [&](Response) { called = true; }));
    EXPECT_FALSE(called);
}

TEST_F(SchemeHandlerAsync, AnswersTheSameOnTheCallingThread) {
    SchemeHandler handler(m_table, "shell://localhost");
    // respond answers on the calling thread. No "/x.svg" key exists, yet the ".svg" name still
    // decides the content type, and no content-security-policy header is added.
    Response response = handler.respond("shell://localhost/x.svg");
    EXPECT_EQ(response.status, 200);
    ASSERT_NE(response.header("content-type"), nullptr);
    EXPECT_EQ(*response.header("content-type"), "image/svg+xml");
    EXPECT_EQ(response.header("content-security-policy"), nullptr);
}

} // namespace
} // namespace tavrin::local_origin

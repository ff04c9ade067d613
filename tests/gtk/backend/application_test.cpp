// The application's one door into the main thread.

#include "tests/gtk/backend/harness.hpp"

#include <atomic>
#include <gtest/gtest.h>
#include <numeric>
#include <thread>

namespace tavrin::gtk_tests {
namespace {

// Tests the application's two thread rules: closures posted from any thread run on the main thread
// in order, and creating windows or menus off that thread fails. In the first test a background
// thread posts 100 closures, and each one records its index and whether it ran on the main thread.
// The main thread then spins the loop until all 100 have run and compares their order with 0 to
// 99. The second test creates a window and a menu from another thread and expects errors that
// mention the main thread.
TEST(GtkApplication, PostsFromAnyThreadRunOnTheMainThreadInOrderAndWakeTheLoop) {
    platform::Application& app = test_platform().application();
    EXPECT_TRUE(app.is_main_thread());
    std::vector<int> order;
    bool all_on_main = true;
    // This starts true, so the last check passes only if the poster thread really stores false. It
    // is atomic because the poster thread writes it and the main thread reads it.
    std::atomic<bool> poster_is_main{true};
    std::thread poster([&] {
        poster_is_main = app.is_main_thread();
        for (int i = 0; i < 100; ++i) {
            EXPECT_TRUE(app.post([&, i] {
                order.push_back(i);
                all_on_main = all_on_main && app.is_main_thread();
            }));
        }
    });
    // The main thread is blocked in join, so no posted closure can run before this point. All 100
    // are queued and then run inside spin_until.
    poster.join();
    // spin_until sleeps in the loop until an event comes: the posts must wake it.
    ASSERT_TRUE(spin_until([&] { return order.size() == 100; }));
    std::vector<int> expected(100);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(all_on_main);
    EXPECT_FALSE(poster_is_main);
}

TEST(GtkApplication, WorkMayNotStartOffTheMainThread) {
    std::optional<base::Error> window_error;
    std::optional<base::Error> menu_error;
    std::thread other([&] {
        auto window = test_platform().create_window(default_window_attributes());
        if (!window) {
            window_error = window.error();
        }
        auto menu = test_platform().create_menu("File");
        if (!menu) {
            menu_error = menu.error();
        }
    });
    // Both results are read only after join, so the other thread's writes to the optionals are
    // finished.
    other.join();
    ASSERT_TRUE(window_error);
    EXPECT_NE(window_error->message.find("main thread"), std::string::npos);
    ASSERT_TRUE(menu_error);
    EXPECT_NE(menu_error->message.find("main thread"), std::string::npos);
}

} // namespace
} // namespace tavrin::gtk_tests

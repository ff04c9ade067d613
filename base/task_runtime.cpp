#include "base/task_runtime.hpp"

#include <algorithm>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <utility>

namespace tavrin::base {

// Kept out of the header so that only this file compiles Asio.
struct TaskRuntime::Pool {
    explicit Pool(std::size_t threads) : pool(threads) {}
    asio::thread_pool pool;
};

TaskRuntime::TaskRuntime(std::size_t threads)
    : m_pool(std::make_unique<Pool>(std::max<std::size_t>(threads, 1))) {}

TaskRuntime::~TaskRuntime() {
    shutdown();
}

bool TaskRuntime::post(std::function<void()> task) {
    if (!task) {
        return false;
    }
    std::shared_lock lock(m_post_mutex);
    if (!m_accepting) {
        return false;
    }
    try {
        asio::post(m_pool->pool, [task = std::move(task)] {
            // An exception escaping a pool thread would end the process, and
            // no caller is left to hear about it; a task reports its own
            // failures.
            try {
                task();
            } catch (...) {
            }
        });
    } catch (...) {
        // Asio reports an exhausted allocator by throwing; the task is refused.
        return false;
    }
    return true;
}

void TaskRuntime::shutdown() {
    {
        std::unique_lock lock(m_post_mutex);
        m_accepting = false;
    }
    std::lock_guard lock(m_join_mutex);
    // Without stop(), join() waits until the queue is empty, so every task
    // that was accepted also runs.
    m_pool->pool.join();
}

} // namespace tavrin::base

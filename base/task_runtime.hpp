#pragma once

// A small pool of worker threads for work that must not run on the main
// thread, such as answering local-origin requests. Tasks run in no particular
// order across threads; a task that needs the main thread posts back to it.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace tavrin::base {

class TaskRuntime {
public:
    static constexpr std::size_t kDefaultThreads = 2;

    // At least one thread is started, whatever the argument.
    explicit TaskRuntime(std::size_t threads = kDefaultThreads);
    // Joins, as shutdown() does.
    ~TaskRuntime();

    TaskRuntime(const TaskRuntime&) = delete;
    TaskRuntime& operator=(const TaskRuntime&) = delete;

    // Queues a task for a worker thread. Returns false, and drops the task,
    // once shutdown() has begun. May be called from any thread, including
    // from a running task.
    [[nodiscard]] bool post(std::function<void()> task);

    // Lets the queued tasks finish, then joins the threads. Later posts are
    // refused. Safe to call more than once; must not be called from a task.
    void shutdown();

private:
    struct Pool;
    std::unique_ptr<Pool> m_pool;
    // Posts share it; shutdown takes it alone to close the door, so no task
    // slips in between the check and the queue.
    std::shared_mutex m_post_mutex;
    bool m_accepting = true;
    std::mutex m_join_mutex;
};

} // namespace tavrin::base

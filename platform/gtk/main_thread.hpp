#pragma once

// The one door into the main thread: an idle source on the default GLib
// context per task, which wakes the loop at once (no polling). Shared by
// pointer so work finishing on another thread after the application is gone
// finds the door closed instead of a dangling object.

#include <atomic>
#include <functional>
#include <thread>

namespace tavrin::platform::gtk {

class MainThreadPoster {
public:
    MainThreadPoster() : m_main_thread(std::this_thread::get_id()) {}

    bool is_main_thread() const { return std::this_thread::get_id() == m_main_thread; }
    // Any thread. False (and `task` dropped) once closed.
    bool post(std::function<void()> task);
    // Runs `task` now when called on the main thread, else posts it.
    bool run_on_main(std::function<void()> task);
    void close() { m_open = false; }

private:
    std::thread::id m_main_thread;
    std::atomic<bool> m_open{true};
};

} // namespace tavrin::platform::gtk

#pragma once

// The shell's event loop on top of the platform's: it answers the system as
// the application's and each window's delegate, turns what happens into run
// events, hands them to its client one at a time, keeps the table of live
// windows, and ends the process by the last-window rule or through terminate.

#include "bridge/run_event.hpp"
#include "platform/platform.hpp"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tavrin::app {

using bridge::RunEvent;

// Wait: sleep until the next event. Exit: stop with this code; Exit with 0
// is final.
struct LoopControl {
    enum class Kind { Wait, Exit };
    Kind kind = Kind::Wait;
    std::int32_t exit_code = 0;
    friend bool operator==(const LoopControl&, const LoopControl&) = default;
};

// The application side of the loop. All calls on the main thread.
class LoopClient {
public:
    virtual ~LoopClient() = default;
    // Launch step 5: the ready event's own work (the setup hook), before the
    // event goes to the hooks.
    virtual void on_ready() = 0;
    // Every event: the application's bookkeeping, then the command groups'
    // hooks, then the run callback.
    virtual void dispatch(const RunEvent& event) = 0;
    // The window's own listeners may hold back its close.
    virtual bool window_listeners_prevent_close(const std::string& label) = 0;
    // Exit sequence step 2: release what the bridge holds for pages.
    virtual void release_page_resources() = 0;
};

class EventLoop final : public platform::ApplicationDelegate {
public:
    explicit EventLoop(platform::Application& application);
    ~EventLoop() override;

    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Start-up step 6: the delegate with its launch settings.
    void install();
    void set_client(LoopClient* client) { m_client = client; }

    // Any thread. Runs at once on the main thread; otherwise goes through the
    // platform's queue, which wakes the loop. False once the loop has ended.
    bool post(std::function<void()> task);
    // Any thread: a user message (menu ids) for the client.
    bool post_event(RunEvent event);

    // Main thread. The loop answers this window's delegate from now on.
    void attach_window(platform::Window& window, const std::string& label);
    void detach_window(platform::Window& window);
    std::size_t window_count() const { return m_windows.size(); }

    // Once the platform's run call has returned (window path): the exit
    // sequence, then the process ends with the loop's exit code.
    void finish_after_run();

    LoopControl control() const { return m_control; }
    int exit_sequences_run() const { return m_exit_sequences; }
    bool ready_delivered() const { return m_ready_delivered; }

    // ^ApplicationDelegate
    void did_finish_launching() override;
    bool should_handle_reopen(bool has_visible_windows) override;
    void will_terminate() override;
    void opened_urls(const std::vector<std::string>& urls) override;

private:
    class WindowEntry;

    // A run event and, for window events, the native window it concerns.
    struct Queued {
        RunEvent event;
        std::uint64_t window_id = 0;
    };

    void queue(RunEvent event, std::uint64_t window_id = 0);
    void schedule_drain();
    void drain();
    void handle(const Queued& queued);
    void deliver(const RunEvent& event);
    void close_requested(const RunEvent& event, std::uint64_t window_id);
    void destroyed(const RunEvent& event, std::uint64_t window_id);
    void exit_sequence();

    platform::Application& m_application;
    LoopClient* m_client = nullptr;
    std::map<std::uint64_t, std::unique_ptr<WindowEntry>> m_windows;

    std::mutex m_pending_mutex;
    std::deque<Queued> m_pending;
    bool m_drain_scheduled = false;

    LoopControl m_control;
    bool m_ready_delivered = false;
    bool m_stopping = false;
    int m_exit_sequences = 0;
    // Posted tasks check it, so none runs after the loop is gone.
    std::shared_ptr<EventLoop*> m_self = std::make_shared<EventLoop*>(this);
};

} // namespace tavrin::app

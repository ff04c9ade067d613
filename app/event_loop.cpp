/*
 * Turns platform application and window callbacks into RunEvents, queues them under a mutex and
 * drains them in batches on the main thread, handing them to the LoopClient. Each attached window
 * gets a WindowEntry delegate that queues its callbacks as window events tagged with the window's
 * id. After each batch the loop delivers MainEventsCleared and stops the platform loop if an exit
 * was set. The exit sequence then dispatches Exit once and drops the client, and finish_after_run
 * ends the process with the recorded code. Tasks posted to the platform capture a weak m_self, so
 * none of them runs after the loop is destroyed.
 */
#include "app/event_loop.hpp"

#include "base/url.hpp"

#include <cassert>

namespace tavrin::app {

namespace {

RunEvent window_event(const std::string& label, RunEvent::WindowEventKind kind) {
    RunEvent event;
    event.kind = RunEvent::Kind::WindowEvent;
    event.window_label = label;
    event.window_event = kind;
    return event;
}

} // namespace

// Answers one window's delegate calls by queueing run events.
class EventLoop::WindowEntry final : public platform::WindowDelegate {
public:
    // The id is copied here so events can still be tagged with it after will_close drops the
    // window pointer.
    WindowEntry(EventLoop& loop, platform::Window& window, std::string label)
        : m_loop(loop), m_window(&window), m_label(std::move(label)), m_id(window.id()) {}

    const std::string& label() const { return m_label; }
    platform::Window* window() const { return m_window; }

    // ^WindowDelegate
    bool should_close() override {
        // Never closes by itself: the request takes its turn in the loop.
        m_loop.queue(window_event(m_label, RunEvent::WindowEventKind::CloseRequested), m_id);
        return false;
    }
    void will_close() override {
        // The delegate is cleared and the pointer forgotten before queueing, so later steps never
        // touch a window that is closing.
        if (m_window) {
            m_window->set_delegate(nullptr);
            m_window = nullptr;
        }
        m_loop.queue(window_event(m_label, RunEvent::WindowEventKind::Destroyed), m_id);
    }
    void did_resize(platform::Size) override {
        m_loop.queue(window_event(m_label, RunEvent::WindowEventKind::Resized), m_id);
    }
    void did_move(platform::Point) override {
        m_loop.queue(window_event(m_label, RunEvent::WindowEventKind::Moved), m_id);
    }
    void did_change_key(bool is_key) override {
        m_loop.queue(window_event(m_label, is_key ? RunEvent::WindowEventKind::Focused
                                                  : RunEvent::WindowEventKind::Unfocused),
                     m_id);
    }

private:
    EventLoop& m_loop;
    platform::Window* m_window;
    std::string m_label;
    std::uint64_t m_id;
};

EventLoop::EventLoop(platform::Application& application) : m_application(application) {}

// Clearing *m_self turns each posted task into a no-op, and unhooking the delegates keeps windows
// that outlive the loop from calling into freed entries.
EventLoop::~EventLoop() {
    *m_self = nullptr;
    for (auto& [id, entry] : m_windows) {
        if (auto* window = entry->window())
            window->set_delegate(nullptr);
    }
}

void EventLoop::install() {
    m_application.set_delegate(this);
    m_application.set_activation_policy(platform::ActivationPolicy::Regular);
}

bool EventLoop::post(std::function<void()> task) {
    // On the main thread the task runs synchronously and true is returned; otherwise the result is
    // whatever the platform's post reports.
    if (m_application.is_main_thread()) {
        task();
        return true;
    }
    std::weak_ptr<EventLoop*> self = m_self;
    return m_application.post([self, task = std::move(task)] {
        if (auto alive = self.lock(); alive && *alive)
            task();
    });
}

bool EventLoop::post_event(RunEvent event) {
    {
        std::lock_guard lock(m_pending_mutex);
        // Once stopping, posted events are refused with false.
        if (m_stopping)
            return false;
        // Window id 0 marks an event that belongs to no window.
        m_pending.push_back({std::move(event), 0});
    }
    schedule_drain();
    return true;
}

void EventLoop::attach_window(platform::Window& window, const std::string& label) {
    auto entry = std::make_unique<WindowEntry>(*this, window, label);
    window.set_delegate(entry.get());
    // Entries are keyed by window id, so attaching the same window again replaces its entry.
    m_windows[window.id()] = std::move(entry);
}

void EventLoop::detach_window(platform::Window& window) {
    window.set_delegate(nullptr);
    m_windows.erase(window.id());
}

void EventLoop::queue(RunEvent event, std::uint64_t window_id) {
    {
        std::lock_guard lock(m_pending_mutex);
        m_pending.push_back({std::move(event), window_id});
    }
    schedule_drain();
}

void EventLoop::schedule_drain() {
    {
        std::lock_guard lock(m_pending_mutex);
        // At most one drain is outstanding: later events join the pending batch instead of posting
        // another task.
        if (m_drain_scheduled)
            return;
        m_drain_scheduled = true;
    }
    std::weak_ptr<EventLoop*> self = m_self;
    const bool posted = m_application.post([self] {
        if (auto alive = self.lock(); alive && *alive)
            (*alive)->drain();
    });
    // If the platform refuses the post, the flag is cleared so a later queue call can try again;
    // the events stay pending.
    if (!posted) {
        std::lock_guard lock(m_pending_mutex);
        m_drain_scheduled = false;
    }
}

void EventLoop::drain() {
    // One batch: everything queued so far, and whatever those events queue.
    for (;;) {
        Queued next;
        {
            std::lock_guard lock(m_pending_mutex);
            if (m_pending.empty()) {
                // The flag is cleared under the same lock that found the queue empty, so an event
                // queued right afterwards posts a fresh drain.
                m_drain_scheduled = false;
                break;
            }
            next = std::move(m_pending.front());
            m_pending.pop_front();
        }
        // Handling runs outside the lock, so handlers may queue further events without
        // deadlocking.
        handle(next);
    }
    // After the exit sequence the client is null, so the batch ends without MainEventsCleared or a
    // stop.
    if (!m_client)
        return;
    RunEvent cleared;
    cleared.kind = RunEvent::Kind::MainEventsCleared;
    deliver(cleared);
    if (m_control.kind == LoopControl::Kind::Exit && !m_stopping) {
        // Stop the system loop; its run call returns once this turn is over.
        {
            std::lock_guard lock(m_pending_mutex);
            m_stopping = true;
        }
        m_application.stop();
    }
}

void EventLoop::deliver(const RunEvent& event) {
    // Every delivery resets the control except an exit with code 0; e.g. the Exit/0 that destroyed
    // sets survives the MainEventsCleared delivery that follows, so drain then stops the loop.
    if (!(m_control.kind == LoopControl::Kind::Exit && m_control.exit_code == 0))
        m_control = LoopControl{};
    if (m_client)
        m_client->dispatch(event);
}

void EventLoop::handle(const Queued& queued) {
    const RunEvent& event = queued.event;
    if (event.kind == RunEvent::Kind::WindowEvent) {
        if (event.window_event == RunEvent::WindowEventKind::CloseRequested)
            return close_requested(event, queued.window_id);
        if (event.window_event == RunEvent::WindowEventKind::Destroyed)
            return destroyed(event, queued.window_id);
    }
    deliver(event);
}

void EventLoop::close_requested(const RunEvent& event, std::uint64_t window_id) {
    auto entry = m_windows.find(window_id);
    // The veto is read before the event is delivered, and the window is closed only if nothing
    // prevented it and it is still attached.
    const bool prevented = m_client && m_client->window_listeners_prevent_close(event.window_label);
    deliver(event);
    if (prevented || entry == m_windows.end())
        return;
    // Released and closed at once; will_close queues the destroyed event.
    if (auto* window = entry->second->window())
        window->close();
}

void EventLoop::destroyed(const RunEvent& event, std::uint64_t window_id) {
    // Erasing the last attached window is what ends the application, through the exit control set
    // below.
    deliver(event);
    m_windows.erase(window_id);
    if (!m_windows.empty())
        return;
    // The last window is gone: an exit request without a code, which nothing
    // in the shell prevents.
    RunEvent request;
    request.kind = RunEvent::Kind::ExitRequested;
    deliver(request);
    m_control = LoopControl{LoopControl::Kind::Exit, 0};
}

void EventLoop::did_finish_launching() {
    // Launch steps: activation policy, windows already visible to the front
    // (none yet), activation ahead of other applications, then ready.
    m_application.set_activation_policy(platform::ActivationPolicy::Regular);
    // At launch, only windows that are already visible are brought to the front.
    for (auto& [id, entry] : m_windows) {
        if (auto* window = entry->window(); window && window->is_visible())
            window->make_key_and_order_front();
    }
    m_application.activate_ignoring_other_apps();
    // The launch steps above repeat on every call, but on_ready and the Ready event are delivered
    // at most once.
    if (m_ready_delivered)
        return;
    m_ready_delivered = true;
    if (m_client)
        m_client->on_ready();
    RunEvent ready;
    ready.kind = RunEvent::Kind::Ready;
    deliver(ready);
}

bool EventLoop::should_handle_reopen(bool has_visible_windows) {
    RunEvent event;
    event.kind = RunEvent::Kind::Reopen;
    event.has_visible_windows = has_visible_windows;
    // The event is queued, not delivered, and the return value only echoes whether windows were
    // visible.
    queue(std::move(event));
    return has_visible_windows;
}

void EventLoop::will_terminate() {
    // terminate: goes ahead at once; the exit sequence runs here and the
    // system ends the process with 0 afterwards.
    exit_sequence();
}

void EventLoop::opened_urls(const std::vector<std::string>& urls) {
    RunEvent event;
    event.kind = RunEvent::Kind::Opened;
    for (const auto& url : urls) {
        // URLs that fail to parse are dropped, and the event is queued even if none remain.
        if (base::Url::parse(url))
            event.urls.push_back(url);
    }
    queue(std::move(event));
}

void EventLoop::exit_sequence() {
    // The sequence runs at most once, whether it is reached from will_terminate or from
    // finish_after_run.
    if (m_exit_sequences > 0)
        return;
    ++m_exit_sequences;
    {
        std::lock_guard lock(m_pending_mutex);
        // Setting stopping first makes post_event refuse events during and after the exit.
        m_stopping = true;
    }
    RunEvent exit;
    exit.kind = RunEvent::Kind::Exit;
    if (m_client) {
        // Exit is dispatched directly, bypassing the queue and the control reset in deliver, and
        // page resources are released only after the groups have seen it.
        m_client->dispatch(exit);
        m_client->release_page_resources();
    }
    // No further event reaches the application.
    m_client = nullptr;
}

void EventLoop::finish_after_run() {
    exit_sequence();
    // The recorded code is used only while the control still says exit; otherwise the process
    // exits with 0.
    const int code = m_control.kind == LoopControl::Kind::Exit ? m_control.exit_code : 0;
    m_application.exit_process(code);
}

} // namespace tavrin::app

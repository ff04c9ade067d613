#pragma once

// The `event` command group: pages listen for named events, emit them to
// every listener or to those of one label, and receive the shell's own
// events: the close request of their window ("shell://close-requested"),
// file drags over their web view ("shell://drag-enter", "shell://drag-over",
// "shell://drag-drop", "shell://drag-leave") and the announcements of new
// windows and web views ("shell://window-created", "shell://webview-created").
//
// Delivery: an event sent to every listener (emit) reaches all listeners of
// its name. An event sent to a label (emit_to, and the shell's window and
// drag events) reaches the listeners whose target is that label, and the
// listeners without a target that were registered by a page of a window or
// web view with that label. A listener reaches its page as
// runCallback(handler, {event, id, payload}).
//
// A listener lives until the page removes it, its web view is destroyed, or
// its web view commits a new document (the new document has a new callback
// registry, so the old handler ids mean nothing there).

#include "bridge/command_group.hpp"
#include "platform/web_view.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::bridge::groups {

class ShellAccess;

inline constexpr std::string_view CloseRequestedEvent = "shell://close-requested";
inline constexpr std::string_view DragEnterEvent = "shell://drag-enter";
inline constexpr std::string_view DragOverEvent = "shell://drag-over";
inline constexpr std::string_view DragDropEvent = "shell://drag-drop";
inline constexpr std::string_view DragLeaveEvent = "shell://drag-leave";
inline constexpr std::string_view WindowCreatedEvent = "shell://window-created";
inline constexpr std::string_view WebviewCreatedEvent = "shell://webview-created";

// Where an event goes, or which events a listener takes: every label, or one.
struct EventTarget {
    std::optional<std::string> label; // nullopt: any
    friend bool operator==(const EventTarget&, const EventTarget&) = default;
};

// Letters, digits, "-", "/", ":" and "_", at least one.
bool is_valid_event_name(std::string_view name);

class EventGroup final : public CommandGroup {
public:
    EventGroup(ShellAccess& shell, std::optional<std::string> script)
        : m_shell(shell), m_script(std::move(script)) {}

    // ^CommandGroup
    std::string_view identifier() const override { return "event"; }
    std::optional<std::string> page_script() const override { return m_script; }
    bool handle(std::string_view command_name, Invocation&& invocation) override;
    void on_event(const RunEvent& event) override;

    // Main thread. Delivers the event to the listeners it reaches.
    void emit(std::string_view event, const EventTarget& target, const nlohmann::json& payload);

    // Whether a page of the window listens for its close request; the
    // window's own listener then holds the close back and the page decides.
    bool window_has_close_listener(const std::string& window_label) const;
    // A file drag over the web view, in its coordinates.
    void on_drag(const std::string& web_view_label, const platform::DragEvent& event);
    // A web view committed a new document.
    void on_page_committed(const std::string& web_view_label);
    // A window or web view ("window", "webview") was created.
    void on_created(std::string_view kind, const std::string& label);

    std::size_t listener_count() const;

private:
    struct Listener {
        std::uint32_t id = 0;
        std::string event;
        EventTarget target;
        std::string web_view;
        std::string window;
        std::uint32_t handler = 0;
    };

    void drop_listeners_if(const std::function<bool(const Listener&)>& predicate);

    ShellAccess& m_shell;
    std::optional<std::string> m_script;
    mutable std::mutex m_mutex;
    std::vector<Listener> m_listeners;
    std::uint32_t m_next_id = 1;
};

} // namespace tavrin::bridge::groups

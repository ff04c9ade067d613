/*
 * Keeps the page's event listeners and delivers emitted events to them as callback scripts. listen
 * records the event name, an optional target label, the caller's web view and window and a handler
 * number; emit matches listeners by name and target, copies the matches under m_mutex and runs
 * their scripts after releasing it. Window close requests, drags and creations are emitted through
 * the same path, and listeners are dropped when their window is destroyed, their web view commits
 * a page, or unlisten names them.
 */
#include "bridge/groups/event_group.hpp"

#include "bridge/groups/arguments.hpp"
#include "bridge/groups/page_channel.hpp"
#include "bridge/groups/shell_access.hpp"

#include <algorithm>
#include <functional>

namespace tavrin::bridge::groups {

namespace {

using Json = nlohmann::json;

// So "app:ready/v2" passes and "my event" fails.
bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
}

base::Result<std::string> event_name(const Arguments& args) {
    auto name = args.string("event");
    if (!name)
        return std::move(name).error();
    if (!is_valid_event_name(name.value()))
        return args.invalid("event",
                            "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
    return name;
}

// A label text, {"kind": "Any"}, or {"kind": ..., "label": text}; absent is any.
base::Result<EventTarget> event_target(const Arguments& args, std::string_view key, bool required) {
    // An explicit null target counts as absent, because find treats null as missing.
    const Json* value = args.find(key);
    if (!value) {
        if (required)
            return args.invalid(key, "command " + std::string(args.command()) + " missing required key " +
                                         std::string(key));
        return EventTarget{};
    }
    if (value->is_string())
        return EventTarget{value->get<std::string>()};
    if (value->is_object()) {
        const auto kind = value->find("kind");
        // A kind that is not the string "Any" falls through to the label check, so {"kind":
        // "Window"} without a label is an error.
        if (kind != value->end() && *kind == "Any")
            return EventTarget{};
        const auto label = value->find("label");
        if (label != value->end() && label->is_string())
            return EventTarget{label->get<std::string>()};
    }
    return args.invalid(key, "expected a label, {\"kind\": \"Any\"} or {\"kind\": ..., \"label\": ...}");
}

Json position_json(platform::Point point) {
    return {{"x", point.x}, {"y", point.y}};
}

} // namespace

bool is_valid_event_name(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), is_name_char);
}

bool EventGroup::handle(std::string_view command_name, Invocation&& invocation) {
    const Arguments args(invocation.arguments, command_name);
    base::Result<Json> result = Json();

    if (command_name == "listen") {
        auto event = event_name(args);
        auto target = event_target(args, "target", false);
        // All three arguments are read first, and the first failure in the order event, target,
        // handler is reported.
        auto handler = args.u32("handler");
        if (!event)
            result = std::move(event).error();
        else if (!target)
            result = std::move(target).error();
        else if (!handler)
            result = std::move(handler).error();
        else {
            std::lock_guard lock(m_mutex);
            Listener listener{m_next_id++,
                              std::move(event).value(),
                              std::move(target).value(),
                              invocation.webview_label,
                              invocation.window_label,
                              handler.value()};
            result = Json(listener.id);
            m_listeners.push_back(std::move(listener));
        }
    } else if (command_name == "unlisten") {
        auto event = event_name(args);
        auto id = args.u32("eventId");
        if (!event)
            result = std::move(event).error();
        else if (!id)
            result = std::move(id).error();
        else {
            // Only the caller's own listeners; an unknown id is no error, the
            // listener may already have gone with its document.
            const std::string web_view = invocation.webview_label;
            // drop_listeners_if takes the lock itself, so none is held here.
            drop_listeners_if([&](const Listener& listener) {
                return listener.id == id.value() && listener.event == event.value() &&
                       listener.web_view == web_view;
            });
        }
    } else if (command_name == "emit" || command_name == "emit_to") {
        const bool targeted = command_name == "emit_to";
        auto event = event_name(args);
        // emit_to requires a target while emit may omit it, and an omitted target reaches every
        // listener of the event.
        auto target = event_target(args, "target", targeted);
        if (!event)
            result = std::move(event).error();
        else if (!target)
            result = std::move(target).error();
        else {
            const Json* payload = args.find("payload");
            // A missing or null payload is sent as null.
            emit(event.value(), target.value(), payload ? *payload : Json());
        }
    } else {
        return false;
    }
    answer(std::move(invocation.reply), std::move(result));
    return true;
}

void EventGroup::emit(std::string_view event, const EventTarget& target, const nlohmann::json& payload) {
    std::vector<Listener> reached;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& listener : m_listeners) {
            if (listener.event != event)
                continue;
            // An untargeted emit reaches every listener of the event. A targeted one matches a
            // listener's own target label when it set one, and otherwise its web view or window
            // label; so emitting to "main" reaches a listener with no target registered in window
            // "main".
            bool reaches = !target.label.has_value();
            if (!reaches) {
                const std::string& label = *target.label;
                reaches = listener.target.label ? *listener.target.label == label
                                                : listener.web_view == label || listener.window == label;
            }
            if (reaches)
                reached.push_back(listener);
        }
    }
    for (const auto& listener : reached) {
        // Listeners whose web view is no longer alive are skipped here, not removed.
        if (!m_shell.web_view_alive(listener.web_view))
            continue;
        // The callback value carries the event name, the listener's id and the payload.
        const Json value = {{"event", listener.event}, {"id", listener.id}, {"payload", payload}};
        m_shell.run_script(listener.web_view, callback_script(listener.handler, value));
    }
}

bool EventGroup::window_has_close_listener(const std::string& window_label) const {
    std::lock_guard lock(m_mutex);
    return std::any_of(m_listeners.begin(), m_listeners.end(), [&](const Listener& listener) {
        // True only for a live listener of the close-requested event registered from this window
        // whose target, if set, is this window; web_view_alive is called with the lock held.
        return listener.event == CloseRequestedEvent && listener.window == window_label &&
               (!listener.target.label || *listener.target.label == window_label) &&
               m_shell.web_view_alive(listener.web_view);
    });
}

void EventGroup::on_event(const RunEvent& event) {
    if (event.kind != RunEvent::Kind::WindowEvent)
        return;
    if (event.window_event == RunEvent::WindowEventKind::CloseRequested) {
        // The close request goes to the window label with a null payload, reaching listeners
        // targeted at that window or registered from it without a target.
        emit(CloseRequestedEvent, EventTarget{event.window_label}, nullptr);
    } else if (event.window_event == RunEvent::WindowEventKind::Destroyed) {
        drop_listeners_if([&](const Listener& listener) { return listener.window == event.window_label; });
    }
}

void EventGroup::on_drag(const std::string& web_view_label, const platform::DragEvent& event) {
    // Drag events target the web view they happened over; Leave carries no payload and Over
    // carries no paths.
    const EventTarget target{web_view_label};
    switch (event.kind) {
    case platform::DragEventKind::Enter:
        emit(DragEnterEvent, target, {{"paths", event.paths}, {"position", position_json(event.position)}});
        break;
    case platform::DragEventKind::Over:
        emit(DragOverEvent, target, {{"position", position_json(event.position)}});
        break;
    case platform::DragEventKind::Drop:
        emit(DragDropEvent, target, {{"paths", event.paths}, {"position", position_json(event.position)}});
        break;
    case platform::DragEventKind::Leave:
        emit(DragLeaveEvent, target, nullptr);
        break;
    }
}

void EventGroup::on_page_committed(const std::string& web_view_label) {
    drop_listeners_if([&](const Listener& listener) { return listener.web_view == web_view_label; });
}

void EventGroup::on_created(std::string_view kind, const std::string& label) {
    // Any kind other than "window" is announced as a webview creation; the event is untargeted and
    // its payload is the label.
    emit(kind == "window" ? WindowCreatedEvent : WebviewCreatedEvent, EventTarget{}, {{"label", label}});
}

std::size_t EventGroup::listener_count() const {
    std::lock_guard lock(m_mutex);
    return m_listeners.size();
}

void EventGroup::drop_listeners_if(const std::function<bool(const Listener&)>& predicate) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_listeners, predicate);
}

} // namespace tavrin::bridge::groups

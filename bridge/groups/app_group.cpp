/*
 * Answers the app group's commands from the shell's identity and keeps page subscriptions to
 * application events. register_listener stores a listener with a fresh id, the caller's window
 * label and a PageChannel to the caller's web view; on_event turns a run event into a named
 * payload and sends it to every listener of that name. Listeners are dropped when their window is
 * destroyed or their web view commits a new document, all under m_mutex.
 */
#include "bridge/groups/app_group.hpp"

#include "bridge/groups/arguments.hpp"
#include "bridge/groups/shell_access.hpp"

#include <array>

namespace tavrin::bridge::groups {

namespace {

using Json = nlohmann::json;

constexpr std::array<std::string_view, 4> kAppEvents = {"reopen", "opened", "exit-requested", "exit"};

// Reads "event" and accepts only the four names in kAppEvents; the comparison is case-sensitive.
base::Result<std::string> app_event(const Arguments& args) {
    auto name = args.string("event");
    if (!name)
        return std::move(name).error();
    for (auto known : kAppEvents) {
        if (known == name.value())
            return name;
    }
    return args.invalid("event", "unknown application event `" + name.value() +
                                     "`; expected reopen, opened, exit-requested or exit");
}

// The application event a run event stands for, with its payload.
std::optional<std::pair<std::string_view, Json>> as_app_event(const RunEvent& event) {
    switch (event.kind) {
    case RunEvent::Kind::Reopen:
        return std::pair{std::string_view("reopen"), Json{{"hasVisibleWindows", event.has_visible_windows}}};
    case RunEvent::Kind::Opened:
        return std::pair{std::string_view("opened"), Json{{"urls", event.urls}}};
    case RunEvent::Kind::ExitRequested:
        return std::pair{std::string_view("exit-requested"),
                         Json{{"code", event.exit_code ? Json(*event.exit_code) : Json()}}};
    case RunEvent::Kind::Exit:
        return std::pair{std::string_view("exit"), Json()};
    // Kinds without an application event give nullopt, and on_event then does nothing.
    default:
        return std::nullopt;
    }
}

} // namespace

std::string_view framework_version() {
    return TAVRIN_FRAMEWORK_VERSION;
}

bool AppGroup::handle(std::string_view command_name, Invocation&& invocation) {
    const Arguments args(invocation.arguments, command_name);
    base::Result<Json> result = Json();
    const ShellIdentity identity = m_shell.identity();

    if (command_name == "version") {
        result = Json(identity.version);
    } else if (command_name == "name") {
        result = Json(identity.name);
    } else if (command_name == "framework_version") {
        result = Json(framework_version());
    } else if (command_name == "identifier") {
        result = Json(identity.identifier);
    } else if (command_name == "bundle_type") {
        result = Json();
    } else if (command_name == "supports_multiple_windows") {
        result = Json(true);
    } else if (command_name == "register_listener") {
        // Both arguments are read before either is checked, so when both are bad the event error
        // is the one reported.
        auto event = app_event(args);
        auto channel = channel_argument(args, "handler");
        if (!event)
            result = std::move(event).error();
        else if (!channel)
            result = std::move(channel).error();
        else {
            std::lock_guard lock(m_mutex);
            // The id is taken and the listener appended under one lock, so concurrent
            // registrations get distinct ids counting up from 1.
            Listener listener{m_next_id++, std::move(event).value(), invocation.window_label,
                              std::make_shared<PageChannel>(invocation.webview_label, channel.value())};
            result = Json(listener.id);
            m_listeners.push_back(std::move(listener));
        }
    } else if (command_name == "remove_listener") {
        auto event = app_event(args);
        auto id = args.u32("id");
        if (!event)
            result = std::move(event).error();
        else if (!id)
            result = std::move(id).error();
        else {
            std::lock_guard lock(m_mutex);
            // A listener is removed only by the web view that registered it and only with its
            // matching event name; unlike the event group's unlisten, finding nothing answers an
            // error.
            const auto removed = std::erase_if(m_listeners, [&](const Listener& listener) {
                return listener.id == id.value() && listener.event == event.value() &&
                       listener.channel->web_view() == invocation.webview_label;
            });
            if (removed == 0)
                result = args.invalid("id", "no `" + event.value() + "` listener with id " +
                                                std::to_string(id.value()));
        }
    } else {
        return false;
    }
    answer(std::move(invocation.reply), std::move(result));
    return true;
}

void AppGroup::on_event(const RunEvent& event) {
    // Among window events only Destroyed matters: it drops every listener registered from that
    // window, and other window events are ignored.
    if (event.kind == RunEvent::Kind::WindowEvent) {
        if (event.window_event == RunEvent::WindowEventKind::Destroyed) {
            std::lock_guard lock(m_mutex);
            std::erase_if(m_listeners,
                          [&](const Listener& listener) { return listener.window == event.window_label; });
        }
        return;
    }
    const auto app_event = as_app_event(event);
    if (!app_event)
        return;
    // Channels are copied out under the lock and sent to after it is released, so no send runs
    // with m_mutex held, and the shared_ptr keeps each channel alive even if its listener is
    // removed meanwhile.
    std::vector<std::shared_ptr<PageChannel>> channels;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& listener : m_listeners) {
            if (listener.event == app_event->first)
                channels.push_back(listener.channel);
        }
    }
    for (const auto& channel : channels)
        channel->send(m_shell, app_event->second);
}

void AppGroup::on_page_committed(const std::string& web_view_label) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_listeners,
                  [&](const Listener& listener) { return listener.channel->web_view() == web_view_label; });
}

std::size_t AppGroup::listener_count() const {
    std::lock_guard lock(m_mutex);
    return m_listeners.size();
}

} // namespace tavrin::bridge::groups

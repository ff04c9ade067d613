#pragma once

// The `app` command group: the application's identity and its events.
//
// A page subscribes to application events with register_listener
// {event, handler: channel}; the channel then receives the payload of each
// such event: "reopen" {hasVisibleWindows}, "opened" {urls},
// "exit-requested" {code} (code null on the last-window path) and "exit"
// (null). Like event listeners, these die with their web view and when it
// commits a new document.
//
// bundle_type answers null: the program is the same binary whatever package
// carries it, and it does not guess from where it was installed.
// supports_multiple_windows answers true: the platform layer can hold any
// number of windows, although the shell itself opens one.

#include "bridge/command_group.hpp"
#include "bridge/groups/page_channel.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::bridge::groups {

class ShellAccess;

// The version of the shell's own framework layer: this project's version.
std::string_view framework_version();

class AppGroup final : public CommandGroup {
public:
    explicit AppGroup(ShellAccess& shell) : m_shell(shell) {}

    // ^CommandGroup
    std::string_view identifier() const override { return "app"; }
    bool handle(std::string_view command_name, Invocation&& invocation) override;
    void on_event(const RunEvent& event) override;

    void on_page_committed(const std::string& web_view_label);
    std::size_t listener_count() const;

private:
    struct Listener {
        std::uint32_t id = 0;
        std::string event;
        std::string window;
        std::shared_ptr<PageChannel> channel;
    };

    ShellAccess& m_shell;
    mutable std::mutex m_mutex;
    std::vector<Listener> m_listeners;
    std::uint32_t m_next_id = 1;
};

} // namespace tavrin::bridge::groups

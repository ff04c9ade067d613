#pragma once

// The interface of a command group: the handler of every native command named
// "plugin:<identifier>|<command>".

#include "base/result.hpp"
#include "bridge/command_request.hpp"
#include "bridge/headers.hpp"
#include "bridge/origin.hpp"
#include "bridge/reply.hpp"
#include "bridge/run_event.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin::bridge {

// One permitted call handed to a group.
struct Invocation {
    std::string command;      // full text, "plugin:window|title"
    std::string command_name; // the part after "|", "title"
    Arguments arguments;
    Headers headers;
    std::string window_label;
    std::string webview_label;
    Origin origin;
    Reply reply;
};

class CommandGroup {
public:
    virtual ~CommandGroup() = default;

    // "window", "path", ...; the group part of the command names it serves.
    virtual std::string_view identifier() const = 0;

    // Runs once, when the group is registered, with the group's settings
    // section of the configuration (an empty JSON value in this build). An
    // error keeps the group out of the store and stops start-up.
    virtual base::Result<void> initialize(const nlohmann::json& settings) {
        static_cast<void>(settings);
        return {};
    }

    // Script every page of every web view receives, if the group has one.
    virtual std::optional<std::string> page_script() const { return std::nullopt; }

    // Called on the thread that delivered the request (the main thread), with
    // no lock held. Returns false, leaving the invocation untouched, when the
    // group does not know the command; the bridge then answers
    // "Command {name} not found". Otherwise the group owns the invocation and
    // answers through invocation.reply exactly once, now or later from any
    // thread (move the Reply into the task that finishes the work).
    virtual bool handle(std::string_view command_name, Invocation&& invocation) = 0;

    // Sees every application event, on the main thread, before the
    // application's run callback.
    virtual void on_event(const RunEvent& event) { static_cast<void>(event); }
};

} // namespace tavrin::bridge

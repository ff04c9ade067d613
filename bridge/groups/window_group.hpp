#pragma once

// The `window` command group: commands about the window a page lives in.

#include "bridge/command_group.hpp"

#include <functional>
#include <optional>
#include <string>

namespace tavrin::bridge::groups {

// What the group reads from the application, on the main thread.
struct WindowAccess {
    // The title of the window with this label, or nullopt when there is none.
    std::function<std::optional<std::string>(const std::string& label)> title;
};

class WindowGroup final : public CommandGroup {
public:
    WindowGroup(WindowAccess access, std::optional<std::string> script)
        : m_access(std::move(access)), m_script(std::move(script)) {}

    // ^CommandGroup
    std::string_view identifier() const override { return "window"; }
    std::optional<std::string> page_script() const override { return m_script; }
    bool handle(std::string_view command_name, Invocation&& invocation) override;

private:
    WindowAccess m_access;
    std::optional<std::string> m_script;
};

// The error a command answers when the window it acts on is gone.
std::string window_not_found_text(const std::string& label);

} // namespace tavrin::bridge::groups

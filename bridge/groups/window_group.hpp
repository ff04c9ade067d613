#pragma once

// The `window` command group: queries about a window (the caller's own, or
// the one named by the optional `label` argument) and the monitors, plus
// the maximise toggle of the drag-region script. Sizes and positions are in
// physical pixels (logical points times the scale factor), positions with
// the origin at the top left of the desktop.

#include "bridge/command_group.hpp"

#include <optional>
#include <string>

namespace tavrin::bridge::groups {

class ShellAccess;

class WindowGroup final : public CommandGroup {
public:
    WindowGroup(ShellAccess& shell, std::optional<std::string> script)
        : m_shell(shell), m_script(std::move(script)) {}

    // ^CommandGroup
    std::string_view identifier() const override { return "window"; }
    std::optional<std::string> page_script() const override { return m_script; }
    bool handle(std::string_view command_name, Invocation&& invocation) override;

private:
    ShellAccess& m_shell;
    std::optional<std::string> m_script;
};

// The error a command answers when the window it acts on is gone.
std::string window_not_found_text(const std::string& label);
// The error of a command that only some platforms have.
std::string not_supported_text(std::string_view command);

} // namespace tavrin::bridge::groups

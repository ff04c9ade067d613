#pragma once

// The `webview` command group: the web views, their place and size in their
// window (physical pixels; each fills its window's content area), and the
// developer-tools toggle, which does nothing in this build (it has no
// inspector) and succeeds.

#include "bridge/command_group.hpp"

#include <optional>
#include <string>

namespace tavrin::bridge::groups {

class ShellAccess;

class WebviewGroup final : public CommandGroup {
public:
    WebviewGroup(ShellAccess& shell, std::optional<std::string> script)
        : m_shell(shell), m_script(std::move(script)) {}

    // ^CommandGroup
    std::string_view identifier() const override { return "webview"; }
    std::optional<std::string> page_script() const override { return m_script; }
    bool handle(std::string_view command_name, Invocation&& invocation) override;

private:
    ShellAccess& m_shell;
    std::optional<std::string> m_script;
};

std::string webview_not_found_text(const std::string& label);

} // namespace tavrin::bridge::groups

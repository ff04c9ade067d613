#pragma once

// The `resources` command group: close {rid} gives an object back. The id is
// looked up in the caller's web view's table, then its window's, then the
// application's; the first that holds it closes it.

#include "bridge/command_group.hpp"

namespace tavrin::bridge::groups {

class ShellAccess;

class ResourcesGroup final : public CommandGroup {
public:
    explicit ResourcesGroup(ShellAccess& shell) : m_shell(shell) {}

    // ^CommandGroup
    std::string_view identifier() const override { return "resources"; }
    bool handle(std::string_view command_name, Invocation&& invocation) override;

private:
    ShellAccess& m_shell;
};

} // namespace tavrin::bridge::groups

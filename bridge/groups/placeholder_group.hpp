#pragma once

// A built-in command group whose commands have not been written yet: it has
// its identifier and page script but knows no command, so every call that
// passes the permission table is answered "Command {name} not found".

#include "bridge/command_group.hpp"

#include <optional>
#include <string>

namespace tavrin::bridge::groups {

class PlaceholderGroup final : public CommandGroup {
public:
    PlaceholderGroup(std::string identifier, std::optional<std::string> script)
        : m_identifier(std::move(identifier)), m_script(std::move(script)) {}

    // ^CommandGroup
    std::string_view identifier() const override { return m_identifier; }
    std::optional<std::string> page_script() const override { return m_script; }
    bool handle(std::string_view, Invocation&&) override { return false; }

private:
    std::string m_identifier;
    std::optional<std::string> m_script;
};

} // namespace tavrin::bridge::groups

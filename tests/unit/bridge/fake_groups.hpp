#pragma once

// Command groups for tests: each knows exactly the commands it is given and
// answers "ok" at once.

#include "bridge/command_group.hpp"

#include <set>
#include <string>

namespace tavrin::bridge::testing {

class FakeGroup : public CommandGroup {
public:
    FakeGroup(std::string identifier, std::set<std::string> commands)
        : m_identifier(std::move(identifier)), m_commands(std::move(commands)) {}

    std::string_view identifier() const override { return m_identifier; }

    bool handle(std::string_view command_name, Invocation&& invocation) override {
        if (!m_commands.contains(std::string(command_name)))
            return false;
        std::move(invocation.reply).ok("ok");
        return true;
    }

private:
    std::string m_identifier;
    std::set<std::string> m_commands;
};

// What a reply delivered: the kind and the value (or bytes).
struct Captured {
    int calls = 0;
    CommandResponse response;
};

inline Reply capturing_reply(Captured& captured) {
    return Reply([&captured](CommandResponse response) {
        ++captured.calls;
        captured.response = std::move(response);
    });
}

} // namespace tavrin::bridge::testing

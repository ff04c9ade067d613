/*
 * Holds the registered command groups in registration order under one mutex. register_group
 * initialises a group before storing it, find returns the first group whose identifier matches,
 * and dispatch_event and page_scripts walk a copy of the list.
 */
#include "bridge/command_group_store.hpp"

namespace tavrin::bridge {

base::Result<void> CommandGroupStore::register_group(std::shared_ptr<CommandGroup> group,
                                                     const nlohmann::json& settings) {
    if (!group)
        return base::Error{"bridge", "CommandGroupStore: no command group given"};
    // The lock is held across initialisation so registrations never interleave.
    std::lock_guard lock(m_mutex);
    // A group that fails to initialise is never stored, and the error names it.
    if (auto initialised = group->initialize(settings); !initialised.ok()) {
        return base::Error{"bridge", "CommandGroupStore: command group \"" +
                                         std::string(group->identifier()) +
                                         "\" failed to initialise: " + initialised.error().message};
    }
    m_groups.push_back(std::move(group));
    return {};
}

std::shared_ptr<CommandGroup> CommandGroupStore::find(std::string_view identifier) const {
    std::lock_guard lock(m_mutex);
    // Linear search; if two groups share an identifier, the one registered first wins.
    for (const auto& group : m_groups) {
        if (group->identifier() == identifier)
            return group;
    }
    return nullptr;
}

std::vector<std::shared_ptr<CommandGroup>> CommandGroupStore::groups() const {
    std::lock_guard lock(m_mutex);
    // A copy is returned, so callers iterate and call into groups with the lock released.
    return m_groups;
}

void CommandGroupStore::dispatch_event(const RunEvent& event) const {
    for (const auto& group : groups())
        group->on_event(event);
}

std::vector<std::string> CommandGroupStore::page_scripts() const {
    std::vector<std::string> scripts;
    for (const auto& group : groups()) {
        if (auto script = group->page_script())
            scripts.push_back(std::move(*script));
    }
    return scripts;
}

} // namespace tavrin::bridge

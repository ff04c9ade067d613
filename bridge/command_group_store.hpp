#pragma once

// The registered command groups, in registration order, behind a lock.

#include "base/result.hpp"
#include "bridge/command_group.hpp"

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::bridge {

class CommandGroupStore {
public:
    // Takes the store's lock, runs the group's one-time initialisation with
    // its settings section and appends the group on success. On failure the
    // store is unchanged and the error names the group.
    base::Result<void> register_group(std::shared_ptr<CommandGroup> group,
                                      const nlohmann::json& settings = nlohmann::json());

    // The first group registered under identifier, or nullptr.
    std::shared_ptr<CommandGroup> find(std::string_view identifier) const;

    // A snapshot of the groups in order; callers iterate it without the lock.
    std::vector<std::shared_ptr<CommandGroup>> groups() const;

    // Hands the event to every group's hook, in store order, without the lock
    // held (a hook may call back into the bridge).
    void dispatch_event(const RunEvent& event) const;

    // The groups' page-side scripts, in store order.
    std::vector<std::string> page_scripts() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<CommandGroup>> m_groups;
};

} // namespace tavrin::bridge

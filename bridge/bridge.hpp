#pragma once

// The bridge entry point: every native command call, from either transport,
// ends here.

#include "bridge/command_group_store.hpp"
#include "bridge/command_request.hpp"
#include "bridge/permission_table.hpp"
#include "bridge/reply.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace tavrin::bridge {

class Bridge {
public:
    // Receives the one diagnostic line the bridge writes (a wrong key).
    using DiagnosticSink = std::function<void(std::string_view line)>;

    // The table and the store must outlive the bridge. The default sink
    // writes the line to standard error.
    Bridge(const PermissionTable& table, const CommandGroupStore& groups, std::string key,
           DiagnosticSink diagnostics = {});

    // Checks the call and dispatches it, or refuses it through reply. Called
    // on the thread where the web view delivered the request; the table's
    // lock is held only for the lookup. A request carrying a wrong key gets
    // no reply at all (the Reply is dropped unanswered on purpose).
    void handle_command_request(CommandRequest request, Reply reply) const;

private:
    const PermissionTable& m_table;
    const CommandGroupStore& m_groups;
    std::string m_key;
    DiagnosticSink m_diagnostics;
};

// The refusal texts a page receives.
std::string plugin_not_found_text(std::string_view group);
std::string command_not_found_text(std::string_view name);
std::string command_not_allowed_text(std::string_view command);

// Byte-for-byte equality whose running time depends only on the lengths.
bool constant_time_equals(std::string_view a, std::string_view b);

} // namespace tavrin::bridge

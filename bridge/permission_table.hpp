#pragma once

// The resolved permission table of native commands: which command may run for
// which kind of page in which window. Built once with the shell context and
// never changed; the bridge consults it once per call under its lock.

#include "base/glob.hpp"
#include "base/result.hpp"
#include "bridge/origin.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::bridge {

// "allow-set-title" / "deny-set-title" for the command set_title.
struct Permission {
    std::string identifier;
    std::vector<std::string> allowed_commands;
    std::vector<std::string> denied_commands;
};

struct PermissionSet {
    std::string identifier;               // "default"
    std::vector<std::string> permissions; // in order; may name sets of other manifests
};

struct PermissionManifest {
    std::string name; // "core", "core:window", ...
    PermissionSet default_set;
    std::map<std::string, Permission> permissions;
    std::map<std::string, PermissionSet> sets; // other sets; none in this build
};

struct CommandGrant {
    enum class OriginKind { Local, Remote };
    OriginKind origin = OriginKind::Local;
    // For remote grants: a glob over the calling page's whole URL.
    std::optional<base::GlobPattern> remote_url;
    std::vector<base::GlobPattern> windows;
    std::vector<base::GlobPattern> webviews;
};

// A grant of permissions to pages of some windows / web views.
struct Capability {
    std::vector<std::string> windows;  // label patterns
    std::vector<std::string> webviews; // label patterns
    bool local = true;
    std::vector<std::string> remote_urls; // URL patterns when !local
    std::vector<std::string> permissions; // "core:default", "core:window:allow-title", ...
};

class PermissionTable {
public:
    std::map<std::string, std::vector<CommandGrant>> allowed;
    std::map<std::string, std::vector<CommandGrant>> denied;
    bool app_table = false;
    // Kept so that capabilities added at run time could be resolved; this
    // shell never adds one.
    std::map<std::string, PermissionManifest> manifests;

    // Guards every lookup; callers hold it while they call check_command_access.
    // Held by pointer so the table stays movable.
    std::mutex& mutex() const { return *m_mutex; }

private:
    std::unique_ptr<std::mutex> m_mutex = std::make_unique<std::mutex>();
};

// The ten manifests of the built-in command groups, keyed by name.
std::map<std::string, PermissionManifest> build_manifests();

// Whether `command` belongs to the built-in group `group` ("menu"), granted
// or not: the groups answer exactly the commands their manifests name.
bool is_group_command(std::string_view group, std::string_view command);

// Resolves the capability against table.manifests and adds one grant per
// command to table.allowed / table.denied. Fails on a permission or set the
// manifests do not hold, a reference cycle, or a pattern that does not compile.
base::Result<void> resolve_capability(PermissionTable& table, const Capability& capability);

// The build's single capability: "core:default" for local pages of "main".
Capability default_capability();

// The ten manifests and the resolution of the default capability.
base::Result<PermissionTable> build_permission_table();

// The five-step lookup; the caller holds table.mutex(). Returns the grants that
// fit, or nullopt when the call is refused. Names compare byte for byte.
std::optional<std::vector<const CommandGrant*>>
check_command_access(const PermissionTable& table, const std::string& command,
                     const std::string& window_label, const std::string& webview_label, const Origin& origin);

} // namespace tavrin::bridge

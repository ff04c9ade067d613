#pragma once

// The resolved permission table of native commands: which command may run for
// which kind of page in which window. Built once with the shell context and
// never changed; the bridge consults it once per call under its lock.

#include "base/glob.hpp"
#include "base/result.hpp"
#include "base/url.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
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
    std::vector<std::string> permissions; // identifiers in order
};

struct PermissionManifest {
    std::string name; // "core", "core:window", ...
    PermissionSet default_set;
    std::map<std::string, Permission> permissions;
};

// Where a call came from: the shell's own local origin, or any other URL.
struct Origin {
    enum class Kind { Local, Remote };
    Kind kind = Kind::Remote;
    std::optional<base::Url> url; // set for remote origins
};

struct CommandGrant {
    enum class OriginKind { Local, Remote };
    OriginKind origin = OriginKind::Local;
    std::optional<std::string> remote_url_pattern; // for remote grants
    std::vector<base::GlobPattern> windows;
    std::vector<base::GlobPattern> webviews;
};

class PermissionTable {
public:
    std::map<std::string, std::vector<CommandGrant>> allowed;
    std::map<std::string, std::vector<CommandGrant>> denied;
    bool app_table = false;
    std::map<std::string, PermissionManifest> manifests;

    // Guards every lookup; callers hold it while they call check_command_access.
    // Held by pointer so the table stays movable while it is being built.
    std::mutex& mutex() const { return *m_mutex; }

private:
    std::unique_ptr<std::mutex> m_mutex = std::make_unique<std::mutex>();
};

// The ten manifests and the resolution of the single capability ("core:default"
// for local pages of the window "main"). Fails only if a window pattern does
// not compile.
base::Result<PermissionTable> build_permission_table();

// The five-step lookup; the caller holds table.mutex(). Returns the grants that
// fit, or nullopt when the call is refused.
std::optional<std::vector<const CommandGrant*>> check_command_access(const PermissionTable& table,
                                                                     const std::string& command,
                                                                     const std::string& window_label,
                                                                     const std::string& webview_label,
                                                                     const Origin& origin);

} // namespace tavrin::bridge

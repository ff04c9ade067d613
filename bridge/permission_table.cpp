/*
 * Turns capabilities into per-command grant lists and answers whether one call may run.
 * build_permission_table builds the manifests and resolves the default capability.
 * resolve_capability compiles the window, web view and URL patterns into CommandGrants, and a
 * Resolver expands each permission name, recursing through sets, into manifest/permission pairs.
 * Each command those permissions allow or deny then gets the grants under the key
 * "plugin:<group>|<command>". check_command_access refuses a denied key outright, then keeps the
 * allowed grants whose origin and labels fit.
 */
#include "bridge/permission_table.hpp"

#include <set>
#include <utility>

namespace tavrin::bridge {

namespace {

// Every resolution error carries the domain "permissions" and the prefix "PermissionTable: ".
base::Error resolve_error(std::string what) {
    return base::Error{"permissions", "PermissionTable: " + std::move(what)};
}

// "core:window" serves "plugin:window|..."; a manifest outside "core:" serves
// commands under its own name.
std::string group_of_manifest(const std::string& manifest) {
    // "core:window" gives "window"; the bare name "core" has no "core:" prefix and comes back
    // unchanged.
    constexpr std::string_view Core = "core:";
    if (manifest.starts_with(Core))
        return manifest.substr(Core.size());
    return manifest;
}

// Both pointers point into table.manifests' map nodes, so they stay valid while that map is not
// modified.
struct ResolvedPermission {
    const PermissionManifest* manifest;
    const Permission* permission;
};

class Resolver {
public:
    // m_open_sets holds the qualified names of the sets currently being expanded, for cycle
    // detection.
    explicit Resolver(const std::map<std::string, PermissionManifest>& manifests) : m_manifests(manifests) {}

    // Expands a capability-level name ("core:default", "core:window:allow-title")
    // into the permissions it stands for, in order.
    base::Result<void> expand(const std::string& qualified, std::vector<ResolvedPermission>& out) {
        // Splits at the last colon: "core:window:allow-title" gives manifest "core:window" and
        // identifier "allow-title"; "core:default" gives "core" and "default". A name without a
        // colon fails.
        const auto colon = qualified.rfind(':');
        if (colon == std::string::npos)
            return resolve_error("permission \"" + qualified + "\" names no manifest");
        const std::string manifest_name = qualified.substr(0, colon);
        const std::string identifier = qualified.substr(colon + 1);
        const auto manifest = m_manifests.find(manifest_name);
        if (manifest == m_manifests.end())
            return resolve_error("no permission manifest \"" + manifest_name + "\"");

        // Sets are looked up before permissions, so an identifier naming both resolves to the set.
        if (const PermissionSet* set = find_set(manifest->second, identifier))
            return expand_set(manifest->second, *set, qualified, out);
        const auto permission = manifest->second.permissions.find(identifier);
        if (permission == manifest->second.permissions.end())
            return resolve_error("manifest \"" + manifest_name + "\" has no permission \"" + identifier +
                                 "\"");
        out.push_back({&manifest->second, &permission->second});
        return {};
    }

private:
    // The default set is matched by its own identifier ("default") before the other sets are
    // searched.
    static const PermissionSet* find_set(const PermissionManifest& manifest, const std::string& identifier) {
        if (identifier == manifest.default_set.identifier)
            return &manifest.default_set;
        const auto set = manifest.sets.find(identifier);
        return set == manifest.sets.end() ? nullptr : &set->second;
    }

    base::Result<void> expand_set(const PermissionManifest& manifest, const PermissionSet& set,
                                  const std::string& qualified, std::vector<ResolvedPermission>& out) {
        // A set already open means the expansion came back into itself. It is erased once
        // finished, so reaching one set twice along separate paths is not a cycle.
        if (!m_open_sets.insert(qualified).second)
            return resolve_error("permission set \"" + qualified + "\" refers to itself");
        for (const std::string& entry : set.permissions) {
            // An entry with a ":" names another manifest's permission or set;
            // a bare one names a permission or set of this manifest.
            const std::string name =
                entry.find(':') == std::string::npos ? manifest.name + ":" + entry : entry;
            if (auto expanded = expand(name, out); !expanded.ok())
                return expanded;
        }
        m_open_sets.erase(qualified);
        return {};
    }

    const std::map<std::string, PermissionManifest>& m_manifests;
    std::set<std::string> m_open_sets;
};

// Stops at the first pattern that fails and reports its text; an empty list compiles to an empty
// vector.
base::Result<std::vector<base::GlobPattern>> compile_all(const std::vector<std::string>& patterns) {
    std::vector<base::GlobPattern> compiled;
    for (const std::string& pattern : patterns) {
        auto glob = base::GlobPattern::compile(pattern);
        if (!glob.ok())
            return resolve_error("pattern \"" + pattern + "\": " + glob.error().message);
        compiled.push_back(std::move(glob).value());
    }
    return compiled;
}

// An empty pattern list matches nothing.
bool any_matches(const std::vector<base::GlobPattern>& patterns, const std::string& text) {
    for (const auto& pattern : patterns) {
        if (pattern.matches(text))
            return true;
    }
    return false;
}

// A local grant needs a local origin and ignores remote_url. A remote grant needs a remote origin
// with a parsed URL whose whole href matches the grant's pattern.
bool origin_fits(const CommandGrant& grant, const Origin& origin) {
    if (grant.origin == CommandGrant::OriginKind::Local)
        return origin.kind == Origin::Kind::Local;
    if (origin.kind != Origin::Kind::Remote || !origin.url || !grant.remote_url)
        return false;
    return grant.remote_url->matches(origin.url->href());
}

} // namespace

// Every pattern is compiled and every permission expanded before the table is touched, so a
// failing capability leaves table.allowed and table.denied unchanged.
base::Result<void> resolve_capability(PermissionTable& table, const Capability& capability) {
    auto windows = compile_all(capability.windows);
    if (!windows.ok())
        return std::move(windows).error();
    auto webviews = compile_all(capability.webviews);
    if (!webviews.ok())
        return std::move(webviews).error();

    std::vector<CommandGrant> grants;
    // A local capability yields one grant and a remote one yields one per URL pattern. With no URL
    // patterns there are no grants, yet add still creates the command's keys with empty lists, and
    // check_command_access then refuses those commands.
    if (capability.local) {
        grants.push_back(CommandGrant{CommandGrant::OriginKind::Local, std::nullopt, *windows, *webviews});
    } else {
        auto urls = compile_all(capability.remote_urls);
        if (!urls.ok())
            return std::move(urls).error();
        for (auto& url : *urls)
            grants.push_back(
                CommandGrant{CommandGrant::OriginKind::Remote, std::move(url), *windows, *webviews});
    }

    Resolver resolver(table.manifests);
    std::vector<ResolvedPermission> resolved;
    for (const std::string& name : capability.permissions) {
        if (auto expanded = resolver.expand(name, resolved); !expanded.ok())
            return expanded;
    }

    // A command reached twice through one capability still gets its grants once.
    std::set<std::string> allowed_seen;
    std::set<std::string> denied_seen;
    auto add = [&](std::map<std::string, std::vector<CommandGrant>>& target, std::set<std::string>& seen,
                   const std::string& command) {
        // The seen sets live for this capability only; resolving a second capability appends its
        // grants again.
        if (!seen.insert(command).second)
            return;
        auto& list = target[command];
        list.insert(list.end(), grants.begin(), grants.end());
    };
    for (const auto& [manifest, permission] : resolved) {
        // "core:window" with "set_title" gives the key "plugin:window|set_title".
        const std::string prefix = "plugin:" + group_of_manifest(manifest->name) + "|";
        for (const std::string& command : permission->allowed_commands)
            add(table.allowed, allowed_seen, prefix + command);
        for (const std::string& command : permission->denied_commands)
            add(table.denied, denied_seen, prefix + command);
    }
    return {};
}

// Leaves webviews empty, so under this capability only the window pattern "main" can make a grant
// fit.
Capability default_capability() {
    Capability capability;
    capability.windows = {"main"};
    capability.local = true;
    capability.permissions = {"core:default"};
    return capability;
}

base::Result<PermissionTable> build_permission_table() {
    PermissionTable table;
    table.manifests = build_manifests();
    table.app_table = false;
    if (auto resolved = resolve_capability(table, default_capability()); !resolved.ok())
        return std::move(resolved).error();
    return table;
}

// A key in `denied` refuses the call whatever grants exist. Under the default capability `denied`
// stays empty, since every default set holds only allow- permissions.
std::optional<std::vector<const CommandGrant*>> check_command_access(const PermissionTable& table,
                                                                     const std::string& command,
                                                                     const std::string& window_label,
                                                                     const std::string& webview_label,
                                                                     const Origin& origin) {
    if (table.denied.contains(command))
        return std::nullopt;
    const auto entry = table.allowed.find(command);
    if (entry == table.allowed.end())
        return std::nullopt;
    std::vector<const CommandGrant*> fitting;
    for (const CommandGrant& grant : entry->second) {
        if (!origin_fits(grant, origin))
            continue;
        // Either label list matching is enough.
        if (any_matches(grant.webviews, webview_label) || any_matches(grant.windows, window_label))
            fitting.push_back(&grant);
    }
    // The returned pointers point into table.allowed's vectors and stay valid while the table is
    // unchanged.
    if (fitting.empty())
        return std::nullopt;
    return fitting;
}

} // namespace tavrin::bridge

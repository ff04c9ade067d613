/*
 * Tests that the permission table built from the default capability holds the expected manifests,
 * allow/deny permission pairs and grants, and that check_command_access, resolve_capability and
 * classify_origin answer their edge cases. Most tests start from build_permission_table through
 * built_table. The resolve tests instead fill an empty table with build_manifests, so that one
 * capability can be resolved on its own. Access checks run with the table's mutex held through a
 * lock_guard. The expected grants come from the shared expected_grants list and are compared as
 * full_command names.
 */
#include "bridge/permission_table.hpp"
#include "expected_grants.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace tavrin::bridge {
namespace {

using testing::expected_grants;
using testing::full_command;

// Builds the real table and reports the build error's message through EXPECT_TRUE, so a failing
// test shows why the table could not be built.
PermissionTable built_table() {
    auto table = build_permission_table();
    EXPECT_TRUE(table.ok()) << (table.ok() ? "" : table.error().message);
    return std::move(table).value();
}

// Gives an origin that classify_origin treats as local: the shell scheme with host localhost, as
// ClassifyOrigin below pins down.
Origin local_origin() {
    auto url = base::Url::parse("shell://localhost/");
    EXPECT_TRUE(url.ok());
    return Origin{Origin::Kind::Local, std::move(url).value()};
}

// Wraps any URL that parses as a remote origin without classifying it, so each test chooses the
// kind directly.
Origin remote_origin(std::string_view text) {
    auto url = base::Url::parse(text);
    EXPECT_TRUE(url.ok()) << text;
    return Origin{Origin::Kind::Remote, std::move(url).value()};
}

// Collects every command named by any group manifest's permissions, in full_command form. The
// top-level "core" manifest is skipped. Only allowed_commands are read, but ManifestsPair... shows
// that each command has both an allow- and a deny- permission, so every command is still reached.
// The set removes duplicates.
std::set<std::string> known_commands(const PermissionTable& table) {
    std::set<std::string> commands;
    for (const auto& [name, manifest] : table.manifests) {
        if (name == "core")
            continue;
        // Drops the five-character "core:" prefix, so "core:tray" becomes the group "tray".
        const std::string group = name.substr(std::string("core:").size());
        for (const auto& [identifier, permission] : manifest.permissions) {
            for (const auto& command : permission.allowed_commands)
                commands.insert(full_command(group, command));
        }
    }
    return commands;
}

// Pins the totals of the resolved default capability. There are 10 manifests: core plus the nine
// groups in GroupsKnowExactlyTheirCommands. There are 326 permissions, twice the 163 commands
// (15+4+5+22+8+1+12+18+78). There are 92 allowed commands, no denies and no app table.
TEST(PermissionTable, HoldsTheResolvedDefaultCapability) {
    const PermissionTable table = built_table();
    std::size_t permissions = 0;
    for (const auto& [name, manifest] : table.manifests)
        permissions += manifest.permissions.size();

    EXPECT_EQ(table.manifests.size(), 10u);
    EXPECT_EQ(permissions, 326u);
    EXPECT_EQ(known_commands(table).size(), 163u);
    EXPECT_EQ(table.allowed.size(), 92u);
    EXPECT_TRUE(table.denied.empty());
    EXPECT_FALSE(table.app_table);

    // The expected allow list is the union of the shared per-group grants, written as full command
    // names so it compares directly with the keys of table.allowed.
    std::set<std::string> expected;
    for (const auto& group : expected_grants()) {
        for (auto command : group.commands)
            expected.insert(full_command(group.group, command));
    }
    std::set<std::string> actual;
    // Every allowed command must have exactly one grant: local only, no remote URL, the single
    // window pattern "main" and no webview patterns. The ASSERTs leave the test before front() can
    // read an empty list.
    for (const auto& [command, grants] : table.allowed) {
        SCOPED_TRACE(command);
        actual.insert(command);
        ASSERT_EQ(grants.size(), 1u);
        const CommandGrant& grant = grants.front();
        EXPECT_EQ(grant.origin, CommandGrant::OriginKind::Local);
        EXPECT_FALSE(grant.remote_url.has_value());
        ASSERT_EQ(grant.windows.size(), 1u);
        EXPECT_EQ(grant.windows.front().pattern(), "main");
        EXPECT_TRUE(grant.webviews.empty());
    }
    EXPECT_EQ(actual, expected);
}

// Checks the manifest shape. The core default set lists each group's default in a fixed order.
// Each group's default set lists "allow-" plus the kebab-cased command for its expected grants, in
// the same order. Each group has no other sets.
TEST(PermissionTable, ManifestsPairEveryCommandAndListGrantsInOrder) {
    const PermissionTable table = built_table();

    const auto& core = table.manifests.at("core");
    EXPECT_TRUE(core.permissions.empty());
    EXPECT_EQ(core.default_set.identifier, "default");
    EXPECT_EQ(core.default_set.permissions,
              (std::vector<std::string>{"core:path:default", "core:event:default", "core:window:default",
                                        "core:webview:default", "core:app:default", "core:image:default",
                                        "core:resources:default", "core:menu:default", "core:tray:default"}));

    for (const auto& group : expected_grants()) {
        SCOPED_TRACE(group.group);
        const auto& manifest = table.manifests.at("core:" + std::string(group.group));
        EXPECT_EQ(manifest.default_set.identifier, "default");
        EXPECT_TRUE(manifest.sets.empty());

        std::vector<std::string> expected_default;
        for (auto command : group.commands) {
            // Identifiers are in kebab case, so a command such as set_title is expected as
            // allow-set-title.
            std::string kebab(command);
            std::replace(kebab.begin(), kebab.end(), '_', '-');
            expected_default.push_back("allow-" + kebab);
        }
        EXPECT_EQ(manifest.default_set.permissions, expected_default);

        // Each permission is checked both ways: its identifier must be rebuilt from its single
        // command, and the identifier with the opposite prefix must also exist. This forces allow
        // and deny permissions to come in pairs.
        for (const auto& [identifier, permission] : manifest.permissions) {
            SCOPED_TRACE(identifier);
            EXPECT_EQ(identifier, permission.identifier);
            const bool allow = identifier.starts_with("allow-");
            ASSERT_TRUE(allow || identifier.starts_with("deny-"));
            const auto& commands = allow ? permission.allowed_commands : permission.denied_commands;
            const auto& other = allow ? permission.denied_commands : permission.allowed_commands;
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_TRUE(other.empty());
            std::string kebab = commands.front();
            std::replace(kebab.begin(), kebab.end(), '_', '-');
            EXPECT_EQ(identifier, (allow ? "allow-" : "deny-") + kebab);
            const std::string partner = (allow ? "deny-" : "allow-") + kebab;
            EXPECT_TRUE(manifest.permissions.contains(partner)) << partner;
        }
    }
}

TEST(PermissionTable, GroupsKnowExactlyTheirCommands) {
    const PermissionTable table = built_table();
    struct Row {
        std::string_view group;
        std::size_t commands;
    };
    const Row rows[] = {{"app", 15},      {"event", 4}, {"image", 5},    {"menu", 22},  {"path", 8},
                        {"resources", 1}, {"tray", 12}, {"webview", 18}, {"window", 78}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.group);
        // Two permissions per command, one allow- and one deny-, so window's 78 commands give 156.
        EXPECT_EQ(table.manifests.at("core:" + std::string(row.group)).permissions.size(), 2 * row.commands);
    }
}

// The table must still work after a move: the moved-to table's mutex can be taken, and a known
// local call is still granted.
TEST(PermissionTable, StaysMovable) {
    PermissionTable table = built_table();
    PermissionTable moved = std::move(table);
    std::lock_guard lock(moved.mutex());
    EXPECT_TRUE(
        check_command_access(moved, "plugin:window|title", "main", "main", local_origin()).has_value());
}

// Alters one field of a granted call per row. The command and the window label are matched exactly
// and with case. A command must have the plugin:group|name form. Remote and default-constructed
// origins get nothing under the default capability, and set_title is not among the default grants.
TEST(CheckCommandAccess, AnswersTheEdgeCases) {
    const PermissionTable table = built_table();
    const Origin local = local_origin();
    const Origin dashboard = remote_origin("https://app.tavrinone.com/dashboard");
    const Origin null_origin{};
    struct Row {
        const char* command;
        const char* window;
        const char* webview;
        const Origin* origin;
        bool granted;
    };
    const Row rows[] = {
        // command                  window      webview    origin        granted
        {"plugin:window|title", "main", "main", &local, true},
        {"plugin:window|title", "main", "main", &dashboard, false},
        {"plugin:window|title", "main", "main", &null_origin, false},
        {"plugin:window|set_title", "main", "main", &local, false},
        {"plugin:window|set_title", "main", "main", &dashboard, false},
        {"plugin:tray|new", "main", "main", &local, true},
        {"plugin:window", "main", "main", &local, false},
        {"plugin:Window|title", "main", "main", &local, false},
        {"plugin:window|Title", "main", "main", &local, false},
        {"PLUGIN:window|title", "main", "main", &local, false},
        {"plugin:window|title ", "main", "main", &local, false},
        {"title", "main", "main", &local, false},
        {"plugin:window|title", "settings", "main", &local, false},
        {"plugin:window|title", "Main", "main", &local, false},
        {"plugin:window|title", "main2", "main", &local, false},
        {"plugin:window|title", "main", "other", &local, true}, // the window pattern suffices
        {"plugin:__channel__|fetch", "main", "main", &local, false},
        {"", "main", "main", &local, false},
    };
    // check_command_access is called only while the table's mutex is held.
    std::lock_guard lock(table.mutex());
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.command) + " in " + row.window + "/" + row.webview);
        const auto grants = check_command_access(table, row.command, row.window, row.webview, *row.origin);
        EXPECT_EQ(grants.has_value(), row.granted);
        if (grants) {
            ASSERT_EQ(grants->size(), 1u);
            // A granted answer points into the table itself: its single entry is the address of
            // the first grant stored for that command.
            EXPECT_EQ(grants->front(), &table.allowed.at(row.command).front());
        }
    }
}

// Adds two capabilities to the default one: a remote capability for main that allows path join and
// basename from URLs matching the pattern, and a deny of basename in every window. Join then
// passes for local (the default grant) and for the matching site, but not for another site.
// Basename is refused for every origin, because the deny outweighs the local default grant too.
TEST(CheckCommandAccess, DeniedWinsAndRemoteGrantsMatchTheirPattern) {
    PermissionTable table = built_table();
    // A remote capability for one site, then a deny of one of its commands.
    Capability remote;
    remote.windows = {"main"};
    remote.local = false;
    remote.remote_urls = {"https://trusted.example/*"};
    remote.permissions = {"core:path:allow-join", "core:path:allow-basename"};
    ASSERT_TRUE(resolve_capability(table, remote).ok());
    Capability deny;
    deny.windows = {"*"};
    deny.permissions = {"core:path:deny-basename"};
    ASSERT_TRUE(resolve_capability(table, deny).ok());

    const Origin local = local_origin();
    const Origin trusted = remote_origin("https://trusted.example/app");
    const Origin untrusted = remote_origin("https://other.example/app");
    struct Row {
        const char* command;
        const Origin* origin;
        std::size_t grants; // 0: refused
    };
    const Row rows[] = {
        {"plugin:path|join", &local, 1},       {"plugin:path|join", &trusted, 1},
        {"plugin:path|join", &untrusted, 0},   {"plugin:path|basename", &local, 0},
        {"plugin:path|basename", &trusted, 0},
    };
    std::lock_guard lock(table.mutex());
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.command) + " from " + row.origin->url->href());
        const auto grants = check_command_access(table, row.command, "main", "main", *row.origin);
        EXPECT_EQ(grants ? grants->size() : 0u, row.grants);
    }
}

// Resolves each faulty capability into a fresh table that holds only the manifests. The error must
// contain the given text for four cases: an unknown manifest, an unknown permission in a known
// manifest, an identifier with no manifest prefix, and a window pattern that cannot be parsed.
TEST(ResolveCapability, RefusesWhatTheManifestsDoNotHold) {
    struct Row {
        const char* name;
        std::vector<std::string> permissions;
        std::vector<std::string> windows;
        const char* message_part;
    };
    const Row rows[] = {
        {"unknown manifest",
         {"core:clipboard:default"},
         {"main"},
         "no permission manifest \"core:clipboard\""},
        {"unknown permission", {"core:window:allow-fly"}, {"main"}, "has no permission \"allow-fly\""},
        {"no manifest prefix", {"default"}, {"main"}, "names no manifest"},
        {"bad window pattern", {"core:default"}, {"[main"}, "pattern \"[main\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PermissionTable table;
        table.manifests = build_manifests();
        Capability capability;
        capability.windows = row.windows;
        capability.permissions = row.permissions;
        const auto resolved = resolve_capability(table, capability);
        ASSERT_FALSE(resolved.ok());
        EXPECT_NE(resolved.error().message.find(row.message_part), std::string::npos)
            << resolved.error().message;
    }
}

// Appending core:default to core:path's default set closes a cycle, core:default →
// core:path:default → core:default, which resolution must report as an error.
TEST(ResolveCapability, DetectsASetThatRefersToItself) {
    PermissionTable table;
    table.manifests = build_manifests();
    // A set reaching back to "core:default" would otherwise recurse forever.
    table.manifests.at("core:path").default_set.permissions.push_back("core:default");
    Capability capability = default_capability();
    const auto resolved = resolve_capability(table, capability);
    ASSERT_FALSE(resolved.ok());
    EXPECT_NE(resolved.error().message.find("refers to itself"), std::string::npos)
        << resolved.error().message;
}

// A URL is local only with the shell scheme and the host exactly localhost. Port, userinfo, path,
// query and fragment do not matter. The scheme is compared without case, but the host keeps its
// case. Having no URL at all counts as remote.
TEST(ClassifyOrigin, OnlyTheLocalSchemeAndHostAreLocal) {
    struct Row {
        const char* url; // nullptr: no URL
        Origin::Kind kind;
    };
    const Row rows[] = {
        {"shell://localhost", Origin::Kind::Local},
        {"shell://localhost/", Origin::Kind::Local},
        {"shell://localhost/index.html?x=1#y", Origin::Kind::Local},
        {"shell://localhost:8080/", Origin::Kind::Local}, // same scheme and host
        {"shell://user@localhost/", Origin::Kind::Local},
        {"SHELL://localhost/", Origin::Kind::Local},  // schemes are case-insensitive
        {"shell://LOCALHOST/", Origin::Kind::Remote}, // an opaque host keeps its case
        {"shell://localhost.evil.example/", Origin::Kind::Remote},
        {"shell://evil.example/localhost", Origin::Kind::Remote},
        {"shell:localhost", Origin::Kind::Remote},
        {"shell:///localhost", Origin::Kind::Remote},
        {"https://localhost/", Origin::Kind::Remote},
        {"http://localhost/", Origin::Kind::Remote},
        {"ipc://localhost/", Origin::Kind::Remote},
        {"https://app.tavrinone.com/dashboard", Origin::Kind::Remote},
        {"https://example.com/", Origin::Kind::Remote},
        {"about:blank", Origin::Kind::Remote},
        {nullptr, Origin::Kind::Remote},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url ? row.url : "(none)");
        std::optional<base::Url> url;
        if (row.url) {
            auto parsed = base::Url::parse(row.url);
            ASSERT_TRUE(parsed.ok());
            url = std::move(parsed).value();
        }
        // nullopt stands for the no-URL case and must classify as remote.
        EXPECT_EQ(classify_origin(std::move(url)).kind, row.kind);
    }
}

} // namespace
} // namespace tavrin::bridge

// The permission vocabulary of the built-in command groups. Every command has
// an "allow-" and a "deny-" permission; each group's default set allows the
// commands it grants, in the order listed here.

#include "bridge/permission_table.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace tavrin::bridge {

namespace {

// Both lists get an allow and a deny permission per command; only `granted` feeds the group's
// default set, so a command in `not_granted` is known to is_group_command and can be named by a
// capability but is never allowed by "core:default".
struct GroupCommands {
    std::string_view group;
    std::vector<std::string_view> granted;     // default-set order
    std::vector<std::string_view> not_granted; // known but never granted
};

// A function-local static, built once on first call with thread-safe initialisation; the returned
// reference stays valid for the whole run and is shared by is_group_command and build_manifests.
const std::vector<GroupCommands>& group_commands() {
    static const std::vector<GroupCommands> groups = {
        {"app",
         {"version", "name", "framework_version", "identifier", "bundle_type", "register_listener",
          "remove_listener", "supports_multiple_windows"},
         {"app_hide", "app_show", "default_window_icon", "fetch_data_store_identifiers", "remove_data_store",
          "set_app_theme", "set_dock_visibility"}},
        {"event", {"listen", "unlisten", "emit", "emit_to"}, {}},
        {"image", {"new", "from_bytes", "from_path", "rgba", "size"}, {}},
        {"menu",
         {"new",
          "append",
          "prepend",
          "insert",
          "remove",
          "remove_at",
          "items",
          "get",
          "popup",
          "create_default",
          "set_as_app_menu",
          "set_as_window_menu",
          "text",
          "set_text",
          "is_enabled",
          "set_enabled",
          "set_accelerator",
          "set_as_windows_menu_for_nsapp",
          "set_as_help_menu_for_nsapp",
          "is_checked",
          "set_checked",
          "set_icon"},
         {}},
        {"path",
         {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
          "is_absolute"},
         {}},
        {"resources", {"close"}, {}},
        {"tray",
         {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
          "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template",
          "set_show_menu_on_left_click"},
         {}},
        {"webview",
         {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"},
         {"clear_all_browsing_data", "create_webview", "create_webview_window", "print", "reparent",
          "set_webview_auto_resize", "set_webview_background_color", "set_webview_focus",
          "set_webview_position", "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide",
          "webview_show"}},
        {"window",
         {"get_all_windows",    "scale_factor",
          "inner_position",     "outer_position",
          "inner_size",         "outer_size",
          "is_fullscreen",      "is_minimized",
          "is_maximized",       "is_focused",
          "is_decorated",       "is_resizable",
          "is_maximizable",     "is_minimizable",
          "is_closable",        "is_visible",
          "is_enabled",         "title",
          "current_monitor",    "primary_monitor",
          "monitor_from_point", "available_monitors",
          "cursor_position",    "theme",
          "is_always_on_top",   "activity_name",
          "scene_identifier",   "internal_toggle_maximize"},
         {"center",
          "close",
          "create",
          "destroy",
          "hide",
          "maximize",
          "minimize",
          "request_user_attention",
          "set_always_on_bottom",
          "set_always_on_top",
          "set_background_color",
          "set_badge_count",
          "set_badge_label",
          "set_closable",
          "set_content_protected",
          "set_cursor_grab",
          "set_cursor_icon",
          "set_cursor_position",
          "set_cursor_visible",
          "set_decorations",
          "set_effects",
          "set_enabled",
          "set_focus",
          "set_focusable",
          "set_fullscreen",
          "set_icon",
          "set_ignore_cursor_events",
          "set_max_size",
          "set_maximizable",
          "set_min_size",
          "set_minimizable",
          "set_overlay_icon",
          "set_position",
          "set_progress_bar",
          "set_resizable",
          "set_shadow",
          "set_simple_fullscreen",
          "set_size",
          "set_size_constraints",
          "set_skip_taskbar",
          "set_theme",
          "set_title",
          "set_title_bar_style",
          "set_visible_on_all_workspaces",
          "show",
          "start_dragging",
          "start_resize_dragging",
          "toggle_maximize",
          "unmaximize",
          "unminimize"}},
    };
    return groups;
}

// The order of the group default sets inside "core:default".
constexpr std::array<std::string_view, 9> CoreDefaultOrder = {
    "path", "event", "window", "webview", "app", "image", "resources", "menu", "tray"};

// Replaces only underscores, leaving case and every other character alone: "set_title" becomes
// "set-title", "new" stays "new".
std::string kebab_case(std::string_view command) {
    std::string out(command);
    for (char& c : out) {
        if (c == '_')
            c = '-';
    }
    return out;
}

// Builds one group's manifest. For group "window" and command "set_title" it yields manifest
// "core:window" with "allow-set-title" (allowed_commands {"set_title"}) and "deny-set-title"
// (denied_commands {"set_title"}). Identifiers are kebab-case but the listed commands keep their
// underscores, since resolve_capability turns them into the call names "plugin:window|set_title".
PermissionManifest group_manifest(const GroupCommands& group) {
    PermissionManifest manifest;
    manifest.name = "core:" + std::string(group.group);
    manifest.default_set.identifier = "default";
    auto add_pair = [&](std::string_view command) {
        const std::string kebab = kebab_case(command);
        Permission allow{"allow-" + kebab, {std::string(command)}, {}};
        Permission deny{"deny-" + kebab, {}, {std::string(command)}};
        // emplace keeps an existing entry, so a command listed twice keeps its first pair; the
        // default set would then name it twice, which resolve_capability's seen sets absorb.
        manifest.permissions.emplace(allow.identifier, std::move(allow));
        manifest.permissions.emplace(deny.identifier, std::move(deny));
    };
    for (std::string_view command : group.granted) {
        add_pair(command);
        // Default-set order follows `granted` exactly; for "app" the set starts "allow-version",
        // "allow-name".
        manifest.default_set.permissions.push_back("allow-" + kebab_case(command));
    }
    // Not-granted commands get the same pair of permissions but stay out of the default set.
    for (std::string_view command : group.not_granted)
        add_pair(command);
    return manifest;
}

} // namespace

// Linear scan over the groups; the first whose name matches decides. An unknown group, or a
// command in neither list, gives false.
bool is_group_command(std::string_view group, std::string_view command) {
    for (const auto& commands : group_commands()) {
        if (commands.group != group)
            continue;
        return std::find(commands.granted.begin(), commands.granted.end(), command) !=
                   commands.granted.end() ||
               std::find(commands.not_granted.begin(), commands.not_granted.end(), command) !=
                   commands.not_granted.end();
    }
    return false;
}

// Nine group manifests plus "core", ten in all. The "core" manifest holds no permissions of its
// own; its default set only points at each group's default set.
std::map<std::string, PermissionManifest> build_manifests() {
    std::map<std::string, PermissionManifest> manifests;
    for (const auto& group : group_commands()) {
        PermissionManifest manifest = group_manifest(group);
        std::string name = manifest.name;
        manifests.emplace(std::move(name), std::move(manifest));
    }
    PermissionManifest core;
    core.name = "core";
    core.default_set.identifier = "default";
    for (std::string_view group : CoreDefaultOrder)
        core.default_set.permissions.push_back("core:" + std::string(group) + ":default");
    // The key "core" cannot collide with the "core:<group>" keys emplaced above.
    manifests.emplace(core.name, std::move(core));
    return manifests;
}

} // namespace tavrin::bridge

/*
 * Lists, for each group id, the command names this build should grant to the local page of main,
 * and builds full "plugin:group|name" strings from them. bridge_test checks every command from the
 * manifests against this list. tray is included even though the test Shell registers no tray
 * group, so its granted commands pass the ACL but have no group to answer them.
 */
#pragma once

// The commands this build grants to local pages of the window "main", written
// out independently of the manifests so the tests can check the resolution.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrin::bridge::testing {

struct GroupGrants {
    // The views point at string literals, which have static storage, so they never dangle.
    std::string_view group;
    std::vector<std::string_view> commands; // in default-set order
};

// Built once, on first call, as a function-local static, and returned by reference.
inline const std::vector<GroupGrants>& expected_grants() {
    static const std::vector<GroupGrants> grants = {
        {"app",
         {"version", "name", "framework_version", "identifier", "bundle_type", "register_listener",
          "remove_listener", "supports_multiple_windows"}},
        {"event", {"listen", "unlisten", "emit", "emit_to"}},
        {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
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
          "set_icon"}},
        {"path",
         {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
          "is_absolute"}},
        {"resources", {"close"}},
        {"tray",
         {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
          "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template",
          "set_show_menu_on_left_click"}},
        {"webview", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
        {"window", {"get_all_windows",    "scale_factor",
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
                    "scene_identifier",   "internal_toggle_maximize"}},
    };
    return grants;
}

inline std::string full_command(std::string_view group, std::string_view command) {
    // Example: full_command("window", "title") gives "plugin:window|title".
    return "plugin:" + std::string(group) + "|" + std::string(command);
}

// Rebuilds each full name and compares them exactly, so case and any extra "|" segment make it
// return false.
inline bool is_expected_grant(const std::string& full) {
    for (const auto& group : expected_grants()) {
        for (std::string_view command : group.commands) {
            if (full_command(group.group, command) == full)
                return true;
        }
    }
    return false;
}

} // namespace tavrin::bridge::testing

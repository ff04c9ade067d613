/*
 * Builds the eight built-in groups over one shell and keeps direct handles to the event, app and
 * menu groups, which share their objects with the ordered list.
 */
#include "bridge/groups/builtin_groups.hpp"

#include "bridge/groups/image_group.hpp"
#include "bridge/groups/path_group.hpp"
#include "bridge/groups/resources_group.hpp"
#include "bridge/groups/webview_group.hpp"
#include "bridge/groups/window_group.hpp"
#include "webview/scripts/page_scripts.hpp"

#include <optional>
#include <string>

namespace tavrin::bridge::groups {

namespace {

// Copies the group's page script into an owned string; nullopt when the group has none.
std::optional<std::string> script_of(std::string_view group) {
    auto script = webview::command_group_script(group);
    if (!script)
        return std::nullopt;
    return std::string(*script);
}

} // namespace

// Forwards to the three groups that keep per-web-view listeners or channels.
void BuiltinGroups::page_committed(const std::string& web_view_label) const {
    event->on_page_committed(web_view_label);
    app->on_page_committed(web_view_label);
    menu->on_page_committed(web_view_label);
}

BuiltinGroups make_builtin_groups(ShellAccess& shell) {
    BuiltinGroups groups;
    groups.event = std::make_shared<EventGroup>(shell, script_of("event"));
    groups.app = std::make_shared<AppGroup>(shell);
    groups.menu = std::make_shared<MenuGroup>(shell);
    // Only path, event, window and webview get a page script; the order here is the registration
    // order.
    groups.in_order = {
        std::make_shared<PathGroup>(shell, script_of("path")),
        groups.event,
        std::make_shared<WindowGroup>(shell, script_of("window")),
        std::make_shared<WebviewGroup>(shell, script_of("webview")),
        groups.app,
        std::make_shared<ResourcesGroup>(shell),
        std::make_shared<ImageGroup>(shell),
        groups.menu,
    };
    return groups;
}

} // namespace tavrin::bridge::groups

#include "bridge/groups/builtin_groups.hpp"

#include "bridge/groups/placeholder_group.hpp"
#include "webview/scripts/page_scripts.hpp"

#include <optional>
#include <string>

namespace tavrin::bridge::groups {

namespace {

std::optional<std::string> script_of(std::string_view group) {
    auto script = webview::command_group_script(group);
    if (!script)
        return std::nullopt;
    return std::string(*script);
}

} // namespace

std::vector<std::shared_ptr<CommandGroup>> make_builtin_groups(GroupAccess access) {
    std::vector<std::shared_ptr<CommandGroup>> groups;
    groups.push_back(std::make_shared<PlaceholderGroup>("path", script_of("path")));
    groups.push_back(std::make_shared<PlaceholderGroup>("event", script_of("event")));
    groups.push_back(std::make_shared<WindowGroup>(std::move(access.window), script_of("window")));
    groups.push_back(std::make_shared<PlaceholderGroup>("webview", script_of("webview")));
    for (const char* identifier : {"app", "resources", "image", "menu"})
        groups.push_back(std::make_shared<PlaceholderGroup>(identifier, script_of(identifier)));
    return groups;
}

} // namespace tavrin::bridge::groups

#pragma once

// The eight built-in command groups in registration order: path, event,
// window, webview, app, resources, image, menu. The channel group is
// registered after them by start-up.

#include "bridge/command_group.hpp"
#include "bridge/groups/window_group.hpp"

#include <memory>
#include <vector>

namespace tavrin::bridge::groups {

struct GroupAccess {
    WindowAccess window;
};

std::vector<std::shared_ptr<CommandGroup>> make_builtin_groups(GroupAccess access);

} // namespace tavrin::bridge::groups

#pragma once

// The eight built-in command groups in registration order: path, event,
// window, webview, app, resources, image, menu. The channel group is
// registered after them by start-up.

#include "bridge/command_group.hpp"
#include "bridge/groups/app_group.hpp"
#include "bridge/groups/event_group.hpp"
#include "bridge/groups/menu_group.hpp"
#include "bridge/groups/shell_access.hpp"

#include <memory>
#include <vector>

namespace tavrin::bridge::groups {

struct BuiltinGroups {
    // In registration order.
    std::vector<std::shared_ptr<CommandGroup>> in_order;
    // The groups the application also tells about pages and windows.
    std::shared_ptr<EventGroup> event;
    std::shared_ptr<AppGroup> app;
    std::shared_ptr<MenuGroup> menu;

    // A web view committed a new document: its listeners and channels are gone.
    void page_committed(const std::string& web_view_label) const;
};

// The groups keep a reference to `shell`, which must outlive them.
BuiltinGroups make_builtin_groups(ShellAccess& shell);

} // namespace tavrin::bridge::groups

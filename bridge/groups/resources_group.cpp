/*
 * Handles the one `close` command: it reads the rid argument, then hands the caller's web view
 * table, its window table and the application table to close_resource.
 */
#include "bridge/groups/resources_group.hpp"

#include "bridge/groups/arguments.hpp"
#include "bridge/groups/shell_access.hpp"

namespace tavrin::bridge::groups {

bool ResourcesGroup::handle(std::string_view command_name, Invocation&& invocation) {
    // Any other name returns false, so the call stays unhandled by this group.
    if (command_name != "close")
        return false;
    const Arguments args(invocation.arguments, command_name);
    auto rid = args.u32("rid");
    // A missing or malformed rid is answered with the argument error, yet true is returned because
    // the command was recognised.
    if (!rid) {
        answer(std::move(invocation.reply), std::move(rid).error());
        return true;
    }
    // A table that is gone (no such web view or window) holds nothing.
    ResourceTable empty_web_view;
    // These empty local tables let close_resource take references even when the shell returns null
    // for a table; they live only for this call.
    ResourceTable empty_window;
    ResourceTable* web_view = m_shell.web_view_resources(invocation.webview_label);
    ResourceTable* window = m_shell.window_resources(invocation.window_label);
    auto closed = close_resource(web_view ? *web_view : empty_web_view, window ? *window : empty_window,
                                 m_shell.app_resources(), rid.value());
    if (closed)
        std::move(invocation.reply).ok(nullptr);
    else
        std::move(invocation.reply).error(closed.error().message);
    return true;
}

} // namespace tavrin::bridge::groups

/*
 * Answers the webview group's commands from the shell's list of live web views and the windows
 * that hold them. Position and size come from the web view's window, with each web view taken to
 * fill its window's content area, and are given in physical pixels. Unknown names return false;
 * each handled name answers the reply exactly once at the end.
 */
#include "bridge/groups/webview_group.hpp"

#include "bridge/groups/arguments.hpp"
#include "bridge/groups/geometry_json.hpp"
#include "bridge/groups/shell_access.hpp"

namespace tavrin::bridge::groups {

namespace {

using Json = nlohmann::json;

} // namespace

std::string webview_not_found_text(const std::string& label) {
    return "webview not found: " + label;
}

bool WebviewGroup::handle(std::string_view command_name, Invocation&& invocation) {
    const Arguments args(invocation.arguments, command_name);
    // Starts as JSON null, which is the answer for commands that succeed with no value.
    base::Result<Json> result = Json();

    if (command_name == "get_all_webviews") {
        Json list = Json::array();
        for (const auto& [label, window] : m_shell.web_view_labels())
            list.push_back({{"label", label}, {"windowLabel", window}});
        result = std::move(list);
    } else if (command_name == "webview_position" || command_name == "webview_size") {
        auto label = args.optional_string("label");
        if (!label) {
            result = std::move(label).error();
        } else {
            // With no label argument, the calling web view is the one meant.
            const std::string name = label.value().value_or(invocation.webview_label);
            platform::Window* window = nullptr;
            // The loop does not stop at a match, so if labels repeat, the last match's window
            // wins.
            for (const auto& [web_view, window_label] : m_shell.web_view_labels()) {
                if (web_view == name)
                    window = m_shell.find_window(window_label);
            }
            // A web view that is not listed, or whose window cannot be found, gives the not-found
            // error. Otherwise the position is always (0, 0), the content area's corner, and the
            // size is the window's content size.
            if (!window)
                result = base::Error{"webview", webview_not_found_text(name)};
            else if (command_name == "webview_position")
                result = physical_position({0, 0}, window->backing_scale_factor());
            else
                result = physical_size(window->content_size(), window->backing_scale_factor());
        }
    } else if (command_name == "internal_toggle_devtools") {
        // The devtools toggle does nothing and answers null.
        result = Json();
    } else {
        return false;
    }
    answer(std::move(invocation.reply), std::move(result));
    return true;
}

} // namespace tavrin::bridge::groups

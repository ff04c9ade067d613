#include "bridge/groups/window_group.hpp"

namespace tavrin::bridge::groups {

std::string window_not_found_text(const std::string& label) {
    return "window not found: " + label;
}

bool WindowGroup::handle(std::string_view command_name, Invocation&& invocation) {
    if (command_name != "title")
        return false;
    // Arguments may name another window ({"label": "..."}); by default the
    // command answers for the caller's own window.
    std::string label = invocation.window_label;
    if (const auto* json = std::get_if<nlohmann::json>(&invocation.arguments)) {
        if (json->is_object() && json->contains("label") && (*json)["label"].is_string())
            label = (*json)["label"].get<std::string>();
    }
    auto title = m_access.title ? m_access.title(label) : std::nullopt;
    if (!title) {
        std::move(invocation.reply).error(window_not_found_text(label));
        return true;
    }
    std::move(invocation.reply).ok(*title);
    return true;
}

} // namespace tavrin::bridge::groups

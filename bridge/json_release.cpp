#include "bridge/json_release.hpp"

#include <vector>

namespace tavrin::bridge {

void release_json(nlohmann::json& value) {
    if (!value.is_structured())
        return;
    // Every container, each before the containers it holds.
    std::vector<nlohmann::json*> containers{&value};
    for (std::size_t next = 0; next < containers.size(); ++next) {
        for (auto& child : *containers[next]) {
            if (child.is_structured())
                containers.push_back(&child);
        }
    }
    // Innermost first: by the time a container is cleared, its children are
    // scalars or empty containers.
    for (auto it = containers.rbegin(); it != containers.rend(); ++it) {
        if ((*it)->is_array())
            (*it)->get_ref<nlohmann::json::array_t&>().clear();
        else
            (*it)->get_ref<nlohmann::json::object_t&>().clear();
    }
}

void release_arguments(Arguments& arguments) {
    if (auto* json = std::get_if<nlohmann::json>(&arguments))
        release_json(*json);
}

} // namespace tavrin::bridge

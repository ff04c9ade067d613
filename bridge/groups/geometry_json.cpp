/*
 * Converts the platform's logical, bottom-left geometry into the physical-pixel, top-left JSON
 * that pages receive, and finds the monitor under a point. Each coordinate is multiplied by a
 * scale factor and rounded on its own, and monitor_json uses the monitor's own scale for both its
 * frame and its work area.
 */
#include "bridge/groups/geometry_json.hpp"

#include <cmath>

namespace tavrin::bridge::groups {

long long to_physical(double logical, double scale_factor) {
    // llround rounds halves away from zero: 10.5 points at scale 1 gives 11, and -0.5 gives -1.
    return std::llround(logical * scale_factor);
}

nlohmann::json physical_size(platform::Size size, double scale_factor) {
    return {{"width", to_physical(size.width, scale_factor)},
            {"height", to_physical(size.height, scale_factor)}};
}

nlohmann::json physical_position(platform::Point point, double scale_factor) {
    return {{"x", to_physical(point.x, scale_factor)}, {"y", to_physical(point.y, scale_factor)}};
}

nlohmann::json monitor_json(const platform::Monitor& monitor) {
    const double scale = monitor.scale_factor;
    return {{"name", monitor.name},
            {"size", physical_size(monitor.frame.size, scale)},
            {"position", physical_position(monitor.frame.origin, scale)},
            {"scaleFactor", scale},
            {"workArea",
             {{"size", physical_size(monitor.work_area.size, scale)},
              {"position", physical_position(monitor.work_area.origin, scale)}}}};
}

platform::Rect top_left_frame(const platform::Window& window,
                              const std::vector<platform::Monitor>& monitors) {
    platform::Rect frame = window.frame();
    const double desktop_height = monitors.empty() ? frame.size.height : monitors.front().frame.size.height;
    // Flips y against the height of the first monitor, or against the window's own height when
    // there are no monitors: a 400-high frame at y 100 on a 900-high monitor gets y 900 - (100 +
    // 400) = 400.
    frame.origin.y = desktop_height - (frame.origin.y + frame.size.height);
    return frame;
}

std::optional<platform::Monitor> monitor_at(const std::vector<platform::Monitor>& monitors,
                                            platform::Point point) {
    for (const auto& monitor : monitors) {
        const auto& f = monitor.frame;
        // Each range includes its origin and excludes its far edge, so a point on a border shared
        // by two monitors belongs to only one of them. The first monitor that matches wins.
        if (point.x >= f.origin.x && point.x < f.origin.x + f.size.width && point.y >= f.origin.y &&
            point.y < f.origin.y + f.size.height)
            return monitor;
    }
    return std::nullopt;
}

} // namespace tavrin::bridge::groups

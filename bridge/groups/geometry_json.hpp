#pragma once

// Geometry as pages receive it: physical pixels, top-left origin.

#include "platform/application.hpp"
#include "platform/window.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace tavrin::bridge::groups {

// Logical points to physical pixels, rounded to the nearest pixel.
long long to_physical(double logical, double scale_factor);

nlohmann::json physical_size(platform::Size size, double scale_factor);
nlohmann::json physical_position(platform::Point point, double scale_factor);
// {name, size, position, scaleFactor, workArea: {size, position}}
nlohmann::json monitor_json(const platform::Monitor& monitor);

// The window's frame with its origin moved to the top left of the desktop.
// The platform reports frames from the bottom left of the primary monitor.
platform::Rect top_left_frame(const platform::Window& window, const std::vector<platform::Monitor>& monitors);

// The monitor that holds the point (logical, top left), if any.
std::optional<platform::Monitor> monitor_at(const std::vector<platform::Monitor>& monitors,
                                            platform::Point point);

} // namespace tavrin::bridge::groups

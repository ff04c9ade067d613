#pragma once

// What GTK 4 only tells through its X11 backend: a monitor's work area and
// the pointer's place on the desktop. Kept apart because the X11 headers'
// macros collide with ordinary C++ names. Both answer nothing on other
// backends (Wayland does not let a client know either).

#include <gdk/gdk.h>
#include <optional>
#include <utility>

namespace tavrin::platform::gtk {

std::optional<GdkRectangle> x11_work_area(GdkMonitor* monitor);
// The pointer in desktop pixels.
std::optional<std::pair<int, int>> x11_pointer(GdkDisplay* display);

} // namespace tavrin::platform::gtk

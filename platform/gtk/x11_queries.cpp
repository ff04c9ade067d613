/*
 * Answers two X11-only questions: a monitor's work area, read through GDK's X11 call, and the
 * pointer's root-window position, read with XQueryPointer. Each returns nullopt when the GDK
 * object is not from the X11 backend or the build lacks X11 support.
 */
#include "platform/gtk/x11_queries.hpp"

#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif

namespace tavrin::platform::gtk {

std::optional<GdkRectangle> x11_work_area(GdkMonitor* monitor) {
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_MONITOR(monitor)) {
        GdkRectangle area;
        gdk_x11_monitor_get_workarea(monitor, &area);
        return area;
    }
#else
    (void)monitor;
#endif
    return std::nullopt;
}

std::optional<std::pair<int, int>> x11_pointer(GdkDisplay* display) {
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_DISPLAY(display)) {
        Display* xdisplay = gdk_x11_display_get_xdisplay(display);
        Window root = DefaultRootWindow(xdisplay);
        Window root_return = 0;
        Window child_return = 0;
        int root_x = 0;
        int root_y = 0;
        int window_x = 0;
        int window_y = 0;
        unsigned int mask = 0;
        // Asked against the default root window, so root_x and root_y are desktop coordinates; the
        // window-relative and mask outputs go unused.
        if (XQueryPointer(xdisplay, root, &root_return, &child_return, &root_x, &root_y, &window_x, &window_y,
                          &mask)) {
            return std::make_pair(root_x, root_y);
        }
    }
#else
    (void)display;
#endif
    return std::nullopt;
}

} // namespace tavrin::platform::gtk

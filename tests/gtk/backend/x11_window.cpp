/*
 * Reads and changes what the window manager sees of a GTK window on X11. Each call goes from the
 * window's GdkSurface to its Xlib display and window id, then calls Xlib directly.
 */
#include "tests/gtk/backend/x11_window.hpp"

#include <gdk/x11/gdkx.h>

namespace tavrin::gtk_tests {

bool is_x11(GtkWidget* widget) {
    return GDK_IS_X11_DISPLAY(gtk_widget_get_display(widget));
}

MinimumHint normal_hints(GtkWindow* window) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
    XSizeHints hints{};
    long supplied = 0;
    XGetWMNormalHints(display, gdk_x11_surface_get_xid(surface), &hints, &supplied);
    MinimumHint out;
    // The minimum counts only when PMinSize is set. Width and height are read anyway, and stay
    // zero from the cleared struct when nothing was supplied.
    out.present = (hints.flags & PMinSize) != 0;
    out.width = hints.min_width;
    out.height = hints.min_height;
    // GTK writes a huge maximum when there is none in effect.
    out.has_maximum = (hints.flags & PMaxSize) != 0 && hints.max_width < 100000;
    return out;
}

void resize_x_window(GtkWindow* window, int width, int height) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
    XResizeWindow(display, gdk_x11_surface_get_xid(surface), static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
    // Flushing sends the resize to the server at once, so a test spinning the main loop can see
    // the new size.
    XFlush(display);
}

} // namespace tavrin::gtk_tests

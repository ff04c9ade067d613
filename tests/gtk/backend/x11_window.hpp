#pragma once

// What a window manager sees of a GTK window on X11, kept apart because the
// X11 headers' macros clash with gtest.

#include <gtk/gtk.h>

namespace tavrin::gtk_tests {

bool is_x11(GtkWidget* widget);

struct MinimumHint {
    bool present = false;
    int width = 0;
    int height = 0;
    bool has_maximum = false;
};
// The WM_NORMAL_HINTS minimum (and whether a maximum is set).
MinimumHint normal_hints(GtkWindow* window);

// Resizes the X window as a window manager would on a drag.
void resize_x_window(GtkWindow* window, int width, int height);

} // namespace tavrin::gtk_tests

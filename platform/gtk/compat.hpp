#pragma once

// Workarounds and version gates of the GTK backend, in one place. Each entry
// says what it papers over and when it can go.

#include <gtk/gtk.h>

namespace tavrin::platform::gtk::compat {

// GtkFileChooserNative is what GTK 4.8 offers for a modal open panel; 4.10
// replaced it with GtkFileDialog and deprecated the chooser family.
// Remove when the oldest supported GTK is 4.10: switch run_open_panel to
// GtkFileDialog (gtk_file_dialog_open_multiple / select_folder).
inline constexpr bool k_use_file_chooser_native = !GTK_CHECK_VERSION(4, 10, 0);

// GtkMessageDialog is the stock yes/no prompt on GTK 4.8; 4.10 added
// GtkAlertDialog and deprecated GtkMessageDialog. WebKitGTK has no prompt of
// its own for camera and microphone requests (its default denies), so the
// backend asks with this dialog.
// Remove when the oldest supported GTK is 4.10: use GtkAlertDialog.
inline constexpr bool k_use_message_dialog = !GTK_CHECK_VERSION(4, 10, 0);

// GTK cannot place a toplevel window (X11 and Wayland leave placement to the
// window manager), so Window::center() asks nothing of the toolkit and the
// window manager centres or cascades it. No removal condition: a toolkit limit.

// WebKitGTK exposes no "is download" flag on WebKitNavigationAction, and a
// used navigation that carries the download attribute is turned into a
// download by the engine. The backend therefore also cancels every download
// the moment the network session reports it ("download-started"), before a
// destination is chosen, so nothing is ever written.
// Remove when WebKitNavigationAction reports downloads.

// Key equivalents go to the page first, and only keys the page leaves alone
// reach the menu shortcuts. GTK runs a window's application accelerators
// ("gtk-application-shortcuts") and the shortcuts the menu bar registers with
// the window's shortcut manager ("gtk-shortcut-manager-capture") in the
// capture phase, ahead of the focused widget; WebKitGTK forwards every key the
// page did not handle back up to the toplevel. Moving both controllers to the
// bubble phase gives that order. They are found by GTK's own names; if a GTK
// version renames them, nothing is found and shortcuts keep GTK's order (a
// display test notices).
// Remove if GTK gains a setting for the phase of application shortcuts.
inline void let_focused_widget_see_keys_before_application_shortcuts(GtkWidget* window) {
    GListModel* controllers = gtk_widget_observe_controllers(window);
    for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
        auto* controller = static_cast<GtkEventController*>(g_list_model_get_item(controllers, i));
        const char* name = gtk_event_controller_get_name(controller);
        if (name != nullptr && (g_str_equal(name, "gtk-application-shortcuts") ||
                                g_str_equal(name, "gtk-shortcut-manager-capture"))) {
            gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_BUBBLE);
        }
        g_object_unref(controller);
    }
    g_object_unref(controllers);
}

// WebKitGTK has no picture-in-picture preference (the GTK port shows no PiP
// control). Nothing to set. Revisit if WebKitSettings gains one.

} // namespace tavrin::platform::gtk::compat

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

// WebKitGTK has no picture-in-picture preference (the GTK port shows no PiP
// control). Nothing to set. Revisit if WebKitSettings gains one.

} // namespace tavrin::platform::gtk::compat

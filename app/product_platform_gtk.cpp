#include "app/product_platform.hpp"
#include "config/build_constants.hpp"
#include "platform/gtk/gtk_backend.hpp"

namespace tavrin::app {

base::Result<std::unique_ptr<platform::Platform>> make_product_platform(const BuildSettings& settings) {
    platform::gtk::GtkPlatformSettings gtk;
    gtk.application_id = settings.identifier;
    // The name the system reports for the running program, and so the one in
    // the About, Hide and Quit labels; the desktop entry carries the same.
    gtk.application_name = std::string(config::kProductName);
    return platform::gtk::make_gtk_platform(std::move(gtk));
}

} // namespace tavrin::app

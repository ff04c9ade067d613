#include "app/product_platform.hpp"
#include "platform/gtk/gtk_backend.hpp"

namespace tavrin::app {

base::Result<std::unique_ptr<platform::Platform>> make_product_platform(const BuildSettings& settings) {
    platform::gtk::GtkPlatformSettings gtk;
    gtk.application_id = settings.identifier;
    gtk.application_name = "Tavrin One";
    return platform::gtk::make_gtk_platform(std::move(gtk));
}

} // namespace tavrin::app

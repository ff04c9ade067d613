/*
 * Builds the GTK platform. make_gtk_platform checks the application id and initialises GTK before
 * making a GtkPlatform that owns the GtkApp and the WebEngine. The window and menu factories
 * refuse calls off the main thread with a "platform" error, while web view creation leaves that
 * check to GtkWebViewImpl::create. Each factory returns GTK objects behind the toolkit-free
 * interfaces.
 */
#include "platform/gtk/gtk_application.hpp"
#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/gtk_menu.hpp"
#include "platform/gtk/gtk_web_view.hpp"
#include "platform/gtk/gtk_window.hpp"
#include "platform/gtk/web_engine.hpp"

#include <gtk/gtk.h>

namespace tavrin::platform::gtk {
namespace {

// Builds the error returned when a factory is called from a thread other than the main one; the
// name of the refused call goes into the message.
base::Error off_main_thread(const char* what) {
    return base::Error{"platform", std::string("GTK: ") + what + " must be called on the main thread"};
}

class GtkPlatform final : public Platform {
public:
    // Members are built in declaration order, so the application exists before the engine, and the
    // engine is destroyed first.
    explicit GtkPlatform(GtkPlatformSettings settings)
        : m_app(settings.application_id, settings.application_name),
          m_engine(std::move(settings.on_network_session_created)) {}

    // ^Platform
    Application& application() override { return m_app; }

    base::Result<std::unique_ptr<Window>> create_window(const WindowAttributes& attributes) override {
        if (!m_app.is_main_thread()) {
            return off_main_thread("create_window");
        }
        return std::unique_ptr<Window>(std::make_unique<GtkWin>(m_app, attributes));
    }

    base::Result<std::unique_ptr<WebView>> create_web_view(Window& window,
                                                           WebViewConfiguration configuration) override {
        // The cast fails for a window from another backend; a web view can only be placed in a
        // GtkWin.
        auto* gtk_window = dynamic_cast<GtkWin*>(&window);
        if (gtk_window == nullptr) {
            return base::Error{"webview", "failed to create webview: the window is not a GTK window"};
        }
        auto view = GtkWebViewImpl::create(m_app, m_engine, *gtk_window, std::move(configuration));
        // The error from GtkWebViewImpl::create, including its own main-thread check, is passed on
        // unchanged.
        if (!view) {
            return std::move(view).error();
        }
        return std::unique_ptr<WebView>(std::move(view).value());
    }

    base::Result<std::shared_ptr<Menu>> create_menu(const std::string& title) override {
        if (!m_app.is_main_thread()) {
            return off_main_thread("create_menu");
        }
        // The menu keeps a reference to m_app, so it must not outlive the platform.
        return std::shared_ptr<Menu>(std::make_shared<GtkMenuImpl>(m_app, title));
    }

    base::Result<std::shared_ptr<MenuItem>> create_menu_item(MenuItemAttributes attributes) override {
        if (!m_app.is_main_thread()) {
            return off_main_thread("create_menu_item");
        }
        return std::shared_ptr<MenuItem>(
            std::make_shared<GtkMenuItemImpl>(m_app, std::move(attributes), false));
    }

    base::Result<std::shared_ptr<MenuItem>> create_separator_item() override {
        if (!m_app.is_main_thread()) {
            return off_main_thread("create_separator_item");
        }
        // Default attributes together with the separator flag give an item with no action,
        // accelerator or icon.
        return std::shared_ptr<MenuItem>(
            std::make_shared<GtkMenuItemImpl>(m_app, MenuItemAttributes{}, true));
    }

private:
    GtkApp m_app;
    WebEngine m_engine;
};

} // namespace

base::Result<std::unique_ptr<Platform>> make_gtk_platform(GtkPlatformSettings settings) {
    // The id is checked before GTK starts, so a bad id is reported even where no display could be
    // opened.
    if (!g_application_id_is_valid(settings.application_id.c_str())) {
        return base::Error{"platform",
                           "GTK: '" + settings.application_id + "' is not a valid application id"};
    }
    // Windows may be made before the application's own start-up runs, so GTK
    // is initialised here; without a display that is a clear error, not an
    // abort inside the toolkit.
    if (!gtk_init_check()) {
        return base::Error{"platform", "GTK: cannot open a display"};
    }
    // The settings are moved in, and the session callback goes on into the WebEngine.
    return std::unique_ptr<Platform>(std::make_unique<GtkPlatform>(std::move(settings)));
}

} // namespace tavrin::platform::gtk

#include "platform/gtk/gtk_application.hpp"

#include "platform/gtk/accelerator.hpp"
#include "platform/gtk/compat.hpp"
#include "platform/gtk/gtk_menu.hpp"
#include "platform/gtk/gtk_window.hpp"
#include "platform/gtk/x11_queries.hpp"

#include <cstdio>
#include <unistd.h>

#include <webkit/webkit.h>

namespace tavrin::platform::gtk {
namespace {

// The web view that has keyboard focus in `window`, if any.
WebKitWebView* focused_web_view(GtkWindow* window) {
    for (GtkWidget* widget = gtk_window_get_focus(window); widget != nullptr;
         widget = gtk_widget_get_parent(widget)) {
        if (WEBKIT_IS_WEB_VIEW(widget)) {
            return WEBKIT_WEB_VIEW(widget);
        }
    }
    return nullptr;
}

const char* editing_command(StandardAction action) {
    switch (action) {
    case StandardAction::Undo:
        return WEBKIT_EDITING_COMMAND_UNDO;
    case StandardAction::Redo:
        return WEBKIT_EDITING_COMMAND_REDO;
    case StandardAction::Cut:
        return WEBKIT_EDITING_COMMAND_CUT;
    case StandardAction::Copy:
        return WEBKIT_EDITING_COMMAND_COPY;
    case StandardAction::Paste:
        return WEBKIT_EDITING_COMMAND_PASTE;
    case StandardAction::SelectAll:
        return WEBKIT_EDITING_COMMAND_SELECT_ALL;
    default:
        return nullptr;
    }
}

} // namespace

GtkApp::GtkApp(std::string application_id, std::string application_name)
    : m_poster(std::make_shared<MainThreadPoster>()), m_application_name(std::move(application_name)) {
    if (!m_application_name.empty()) {
        g_set_application_name(m_application_name.c_str());
    }
    // X11 desktops match a window to its desktop entry by WM_CLASS, which GTK
    // takes from the program name; the entry is named after the application id.
    g_set_prgname(application_id.c_str());
    m_app = gtk_application_new(application_id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
    g_signal_connect(m_app, "activate", G_CALLBACK(on_activate), this);
    // GTK accepts a menu bar only once the application is registered; the
    // shell installs its bar before the loop runs, so it is applied here.
    g_signal_connect_after(m_app, "startup", G_CALLBACK(+[](GApplication*, gpointer self) {
                               static_cast<GtkApp*>(self)->rebuild_menubar();
                           }),
                           this);
}

GtkApp::~GtkApp() {
    m_poster->close();
    // Items remove their actions from the application as they go, so the
    // menus must go while it is still there.
    m_main_menu.reset();
    m_windows_menu.reset();
    m_help_menu.reset();
    m_services_menu.reset();
    g_signal_handlers_disconnect_by_data(m_app, this);
    if (m_about != nullptr) {
        g_signal_handlers_disconnect_by_data(m_about, this);
    }
    g_object_unref(m_app);
}

void GtkApp::run() {
    // Registering first tells a second launch apart: then the running
    // instance gets "activate" (the reopen) and this process is done. Without
    // a session bus there is no uniqueness to be had; run unregistered rather
    // than refuse to start.
    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(m_app), nullptr, &error)) {
        g_error_free(error);
        g_application_set_flags(G_APPLICATION(m_app), G_APPLICATION_NON_UNIQUE);
    }
    g_application_run(G_APPLICATION(m_app), 0, nullptr);
    // Tasks still queued never run: the loop is over and the process is
    // about to end. New posts are refused from here on.
    m_poster->close();
}

void GtkApp::on_activate(GApplication*, gpointer self) {
    auto* app = static_cast<GtkApp*>(self);
    if (!app->m_launched) {
        app->m_launched = true;
        // The shell decides when the process ends (its last-window rule), so
        // the application must not quit by itself while it has no window.
        g_application_hold(G_APPLICATION(app->m_app));
        app->m_holding = true;
        if (app->m_delegate != nullptr) {
            app->m_delegate->did_finish_launching();
        }
        return;
    }
    // A second launch while running: the reopen.
    bool has_visible_windows = false;
    for (GList* l = gtk_application_get_windows(app->m_app); l != nullptr; l = l->next) {
        auto* window = GTK_WINDOW(l->data);
        auto* shell_window = GtkWin::from_native(window);
        if (shell_window != nullptr ? shell_window->is_visible()
                                    : gtk_widget_get_visible(GTK_WIDGET(window))) {
            has_visible_windows = true;
        }
    }
    bool standard = app->m_delegate != nullptr ? app->m_delegate->should_handle_reopen(has_visible_windows)
                                               : has_visible_windows;
    if (standard) {
        if (GtkWindow* window = app->key_window()) {
            gtk_window_present(window);
        }
    }
}

void GtkApp::stop() {
    if (m_holding) {
        m_holding = false;
        g_application_release(G_APPLICATION(m_app));
    }
    g_application_quit(G_APPLICATION(m_app));
}

void GtkApp::terminate() {
    if (m_delegate != nullptr) {
        m_delegate->will_terminate();
    }
    exit_process(0);
}

void GtkApp::exit_process(int status) {
    // The web engine's processes keep the site data; they see this process
    // go and end on their own. Nothing of the shell's needs a destructor.
    std::fflush(nullptr);
    _exit(status);
}

GtkWindow* GtkApp::key_window() const {
    return gtk_application_get_active_window(m_app);
}

void GtkApp::activate_ignoring_other_apps() {
    // GTK has no application-level activation; presenting the key window is
    // the closest the window manager allows.
    if (GtkWindow* window = key_window()) {
        gtk_window_present(window);
    }
}

void GtkApp::hide() {
    // No desktop under GTK hides an application as a whole; minimising its
    // windows shows the same thing: none of them on screen.
    for (GList* l = gtk_application_get_windows(m_app); l != nullptr; l = l->next) {
        gtk_window_minimize(GTK_WINDOW(l->data));
    }
}

void GtkApp::hide_other_applications() {
    // An X11 or Wayland client cannot hide other clients' windows.
}

void GtkApp::set_main_menu(std::shared_ptr<Menu> menu) {
    m_main_menu = std::move(menu);
    rebuild_menubar();
}

void GtkApp::main_menu_changed() {
    if (m_main_menu) {
        rebuild_menubar();
    }
    // Copied: an observer may remove itself while being told.
    auto observers = m_menu_observers;
    for (auto& [id, observer] : observers) {
        observer();
    }
}

unsigned GtkApp::add_menu_observer(std::function<void()> observer) {
    unsigned id = ++m_next_observer;
    m_menu_observers.emplace(id, std::move(observer));
    return id;
}

void GtkApp::remove_menu_observer(unsigned id) {
    m_menu_observers.erase(id);
}

std::vector<Monitor> GtkApp::monitors() const {
    std::vector<Monitor> out;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) {
        return out;
    }
    GListModel* list = gdk_display_get_monitors(display);
    for (guint i = 0; i < g_list_model_get_n_items(list); ++i) {
        auto* monitor = static_cast<GdkMonitor*>(g_list_model_get_item(list, i));
        GdkRectangle geometry;
        gdk_monitor_get_geometry(monitor, &geometry);
        auto rect = [](const GdkRectangle& r) {
            return Rect{Point{static_cast<double>(r.x), static_cast<double>(r.y)},
                        Size{static_cast<double>(r.width), static_cast<double>(r.height)}};
        };
        Monitor entry;
        const char* name = gdk_monitor_get_connector(monitor);
        if (name == nullptr) {
            name = gdk_monitor_get_model(monitor);
        }
        entry.name = name != nullptr ? name : "";
        entry.frame = rect(geometry);
        // GTK reports geometry in logical points; the X11 work area comes
        // in the same units.
        entry.work_area = rect(x11_work_area(monitor).value_or(geometry));
        entry.scale_factor = gdk_monitor_get_scale_factor(monitor);
        out.push_back(std::move(entry));
        g_object_unref(monitor);
    }
    return out;
}

std::optional<Point> GtkApp::cursor_position() const {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) {
        return std::nullopt;
    }
    auto pointer = x11_pointer(display);
    if (!pointer) {
        return std::nullopt;
    }
    // X11 reports device pixels; GTK's X11 scale is the same on every monitor.
    double scale = 1;
    GListModel* list = gdk_display_get_monitors(display);
    if (g_list_model_get_n_items(list) > 0) {
        auto* monitor = static_cast<GdkMonitor*>(g_list_model_get_item(list, 0));
        scale = gdk_monitor_get_scale_factor(monitor);
        g_object_unref(monitor);
    }
    return Point{pointer->first / scale, pointer->second / scale};
}

Theme GtkApp::theme() const {
    GtkSettings* settings = gtk_settings_get_default();
    if (settings == nullptr) {
        return Theme::Light;
    }
    gboolean prefer_dark = FALSE;
    char* theme_name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme_name,
                 nullptr);
    // A dark variant is either asked for or is the theme itself ("Adwaita-dark").
    bool dark = prefer_dark || (theme_name != nullptr && g_str_has_suffix(theme_name, "-dark"));
    g_free(theme_name);
    return dark ? Theme::Dark : Theme::Light;
}

void GtkApp::rebuild_menubar() {
    if (!g_application_get_is_registered(G_APPLICATION(m_app))) {
        return; // applied at start-up
    }
    auto bar = std::dynamic_pointer_cast<GtkMenuImpl>(m_main_menu);
    if (!bar) {
        gtk_application_set_menubar(m_app, nullptr);
        return;
    }
    // The menu's own title is what the bar shows (the application menu is
    // titled with the product name, not with its item's label).
    GMenu* model = bar->build_bar_model();
    gtk_application_set_menubar(m_app, G_MENU_MODEL(model));
    g_object_unref(model);
}

std::string GtkApp::next_action_name() {
    return "item-" + std::to_string(++m_action_counter);
}

std::string GtkApp::add_action(GSimpleAction* action) {
    g_action_map_add_action(G_ACTION_MAP(m_app), G_ACTION(action));
    return std::string("app.") + g_action_get_name(G_ACTION(action));
}

void GtkApp::perform_standard_action(StandardAction action) {
    GtkWindow* window = key_window();
    if (const char* command = editing_command(action)) {
        if (window != nullptr) {
            if (WebKitWebView* web_view = focused_web_view(window)) {
                webkit_web_view_execute_editing_command(web_view, command);
            }
        }
        return;
    }
    switch (action) {
    case StandardAction::PerformClose:
        close_key_window();
        return;
    case StandardAction::Miniaturize:
        if (window != nullptr) {
            gtk_window_minimize(window);
        }
        return;
    case StandardAction::Zoom:
        if (window != nullptr) {
            if (gtk_window_is_maximized(window)) {
                gtk_window_unmaximize(window);
            } else {
                gtk_window_maximize(window);
            }
        }
        return;
    case StandardAction::ToggleFullScreen:
        if (window != nullptr) {
            if (gtk_window_is_fullscreen(window)) {
                gtk_window_unfullscreen(window);
            } else {
                gtk_window_fullscreen(window);
            }
        }
        return;
    case StandardAction::Hide:
        hide();
        return;
    case StandardAction::HideOthers:
        hide_other_applications();
        return;
    case StandardAction::Terminate:
        terminate();
        return;
    default:
        return; // None, or nobody on the chain handles it
    }
}

void GtkApp::close_key_window() {
    GtkWindow* window = key_window();
    if (window == nullptr) {
        return;
    }
    if (auto* shell_window = GtkWin::from_native(window)) {
        shell_window->perform_close();
        return;
    }
    // A window of the toolkit's own (the About dialog) simply closes.
    gtk_window_close(window);
}

void GtkApp::order_front_about_panel(const AboutPanelOptions& options) {
    if (m_about == nullptr) {
        GtkWidget* dialog = gtk_about_dialog_new();
        m_about = GTK_WINDOW(dialog);
        gtk_window_set_application(m_about, m_app);
        gtk_window_set_hide_on_close(m_about, FALSE);
        g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                             static_cast<GtkApp*>(self)->m_about = nullptr;
                         }),
                         this);
    }
    auto* about = GTK_ABOUT_DIALOG(m_about);
    // Name and version only: no logo, credits, comments or licence.
    gtk_about_dialog_set_program_name(about,
                                      options.application_name ? options.application_name->c_str() : "");
    gtk_about_dialog_set_version(about, options.application_version ? options.application_version->c_str()
                                                                    : nullptr);
    gtk_about_dialog_set_logo_icon_name(about, nullptr);
    gtk_window_present(m_about);
}

void GtkApp::run_open_panel(const OpenPanelOptions& options,
                            std::function<void(std::optional<std::vector<std::string>>)> done) {
    static_assert(compat::k_use_file_chooser_native, "switch to GtkFileDialog (see compat.hpp)");
    GtkFileChooserAction mode =
        options.allow_directories ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new(nullptr, key_window(), mode, nullptr, nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), options.allow_multiple);

    using Done = std::function<void(std::optional<std::vector<std::string>>)>;
    auto* boxed = new Done(std::move(done));
    g_signal_connect_data(
        chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, int response, gpointer data) {
            auto& callback = *static_cast<Done*>(data);
            std::optional<std::vector<std::string>> chosen;
            if (response == GTK_RESPONSE_ACCEPT) {
                chosen.emplace();
                GListModel* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
                for (guint i = 0; i < g_list_model_get_n_items(files); ++i) {
                    auto* file = G_FILE(g_list_model_get_item(files, i));
                    if (char* path = g_file_get_path(file)) {
                        chosen->emplace_back(path);
                        g_free(path);
                    }
                    g_object_unref(file);
                }
                g_object_unref(files);
            }
            Done once = std::move(callback);
            callback = nullptr;
            g_object_unref(dialog); // the reference taken at creation
            if (once) {
                once(std::move(chosen));
            }
        }),
        boxed, +[](gpointer data, GClosure*) { delete static_cast<Done*>(data); }, G_CONNECT_DEFAULT);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

std::optional<std::string> GtkApp::running_application_name() const {
    if (m_application_name.empty()) {
        return std::nullopt;
    }
    return m_application_name;
}

bool GtkApp::post(std::function<void()> task) {
    return m_poster->post(std::move(task));
}

} // namespace tavrin::platform::gtk

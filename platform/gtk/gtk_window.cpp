#include "platform/gtk/gtk_window.hpp"

#include "platform/gtk/compat.hpp"
#include "platform/gtk/gtk_application.hpp"
#include "platform/gtk/gtk_menu.hpp"

#include <atomic>
#include <cassert>

namespace tavrin::platform::gtk {
namespace {

constexpr const char* k_window_key = "tavrin-shell-window";

std::uint64_t next_window_id() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

int points(double value) {
    return value > 0 ? static_cast<int>(value + 0.5) : -1;
}

} // namespace

GtkWin::GtkWin(GtkApp& app, const WindowAttributes& attributes)
    : m_poster(app.poster()), m_id(next_window_id()), m_content_size(attributes.content_size),
      m_min_content_size(attributes.min_content_size), m_style_mask(attributes.style_mask), m_app(app) {
    m_window = GTK_WINDOW(g_object_ref_sink(gtk_application_window_new(app.native())));
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(m_window), TRUE);
    g_object_set_data(G_OBJECT(m_window), k_window_key, this);
    gtk_window_set_title(m_window, attributes.title.c_str());
    gtk_window_set_resizable(m_window, (attributes.style_mask & kStyleResizable) != 0);
    gtk_window_set_deletable(m_window, (attributes.style_mask & kStyleClosable) != 0);
    gtk_window_set_decorated(m_window, (attributes.style_mask & kStyleTitled) != 0);
    // The shell's close path destroys the window itself; hiding would leave
    // a live window the last-window rule never sees go.
    gtk_window_set_hide_on_close(m_window, FALSE);

    // Held by us as well: the web view still lives in it for a moment after
    // the native window is destroyed, until the shell releases the web view.
    m_content = GTK_WIDGET(g_object_ref_sink(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)));
    gtk_widget_set_hexpand(m_content, TRUE);
    gtk_widget_set_vexpand(m_content, TRUE);
    m_frame = GTK_WIDGET(g_object_ref_sink(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)));
    gtk_box_append(GTK_BOX(m_frame), m_content);
    gtk_window_set_child(m_window, m_frame);

    m_motion = gtk_event_controller_motion_new();
    g_signal_connect(m_motion, "motion", G_CALLBACK(on_pointer_motion), this);
    gtk_widget_add_controller(m_content, m_motion);

    // GTK sizes windows from their content: asking the content view for the
    // full content size makes the first frame exactly that big, menu bar and
    // title bar outside it. After the first frame the request drops to the
    // minimum, so the user can shrink the window down to it and no further.
    gtk_widget_set_size_request(m_content, points(m_content_size.width), points(m_content_size.height));
    m_tick = gtk_widget_add_tick_callback(m_content, on_first_frame, this, nullptr);

    compat::let_focused_widget_see_keys_before_application_shortcuts(GTK_WIDGET(m_window));

    g_signal_connect(m_window, "close-request", G_CALLBACK(on_close_request), this);
    g_signal_connect(m_window, "notify::is-active", G_CALLBACK(on_active_changed), this);
    g_signal_connect(m_window, "realize", G_CALLBACK(on_realize), this);
}

GtkWin::~GtkWin() {
    // Destroying the object releases the native window without telling the
    // delegate anything.
    disconnect();
    if (!m_closed) {
        m_closed = true;
        gtk_window_destroy(m_window);
    }
    g_object_unref(m_content);
    g_object_unref(m_frame);
    g_object_unref(m_window);
}

GtkWin* GtkWin::from_native(GtkWindow* window) {
    return window != nullptr ? static_cast<GtkWin*>(g_object_get_data(G_OBJECT(window), k_window_key))
                             : nullptr;
}

void GtkWin::disconnect() {
    if (m_menu_observer != 0) {
        m_app.remove_menu_observer(m_menu_observer);
        m_menu_observer = 0;
    }
    if (m_motion != nullptr) {
        g_signal_handlers_disconnect_by_data(m_motion, this);
    }
    if (m_tick != 0) {
        gtk_widget_remove_tick_callback(m_content, m_tick);
        m_tick = 0;
    }
    g_signal_handlers_disconnect_by_data(m_window, this);
    if (m_surface != nullptr) {
        g_signal_handlers_disconnect_by_data(m_surface, this);
        m_surface = nullptr;
    }
    g_object_set_data(G_OBJECT(m_window), k_window_key, nullptr);
}

gboolean GtkWin::on_first_frame(GtkWidget* widget, GdkFrameClock*, gpointer self) {
    auto* window = static_cast<GtkWin*>(self);
    if (gtk_widget_get_width(widget) <= 0) {
        return G_SOURCE_CONTINUE; // not allocated yet
    }
    window->m_initial_size_applied = true;
    window->m_tick = 0;
    // Remember the current size as the window's own, then relax the content
    // request to the minimum: GTK keeps the size, the user may now shrink it.
    gtk_window_set_default_size(window->m_window, gtk_widget_get_width(GTK_WIDGET(window->m_window)),
                                gtk_widget_get_height(GTK_WIDGET(window->m_window)));
    window->set_min_content_size(window->m_min_content_size);
    return G_SOURCE_REMOVE;
}

void GtkWin::on_pointer_motion(GtkEventControllerMotion*, double x, double y, gpointer self) {
    static_cast<GtkWin*>(self)->m_pointer = Point{x, y};
}

void GtkWin::on_realize(GtkWidget* widget, gpointer self) {
    auto* window = static_cast<GtkWin*>(self);
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
    if (surface != nullptr && surface != window->m_surface) {
        window->m_surface = surface;
        g_signal_connect(surface, "notify::state", G_CALLBACK(on_surface_state), self);
    }
}

void GtkWin::on_surface_state(GObject*, GParamSpec*, gpointer self) {
    auto* window = static_cast<GtkWin*>(self);
    bool minimized = window->is_miniaturized();
    if (minimized != window->m_was_minimized) {
        window->m_was_minimized = minimized;
        if (window->m_delegate != nullptr) {
            window->m_delegate->did_change_miniaturized(minimized);
        }
    }
}

gboolean GtkWin::on_close_request(GtkWindow*, gpointer self) {
    auto* window = static_cast<GtkWin*>(self);
    // Always stop GTK's own close. Either the delegate says yes now and the
    // window is released here, or it queues a close request of its own and
    // releases the window later with close().
    if (window->m_delegate == nullptr || window->m_delegate->should_close()) {
        window->close();
    }
    return TRUE;
}

void GtkWin::on_active_changed(GObject*, GParamSpec*, gpointer self) {
    auto* window = static_cast<GtkWin*>(self);
    if (window->m_delegate != nullptr) {
        window->m_delegate->did_change_key(window->is_key());
    }
}

void GtkWin::center() {
    // Placement belongs to the window manager under GTK (see compat.hpp).
}

void GtkWin::make_key_and_order_front() {
    assert(m_poster->is_main_thread());
    gtk_window_present(m_window);
}

void GtkWin::perform_close() {
    assert(m_poster->is_main_thread());
    if (!m_closed) {
        gtk_window_close(m_window); // emits close-request, answered above
    }
}

void GtkWin::miniaturize() {
    gtk_window_minimize(m_window);
}
void GtkWin::deminiaturize() {
    gtk_window_unminimize(m_window);
    gtk_window_present(m_window);
}

void GtkWin::zoom() {
    if (gtk_window_is_maximized(m_window)) {
        gtk_window_unmaximize(m_window);
    } else {
        gtk_window_maximize(m_window);
    }
}

void GtkWin::toggle_full_screen() {
    if (gtk_window_is_fullscreen(m_window)) {
        gtk_window_unfullscreen(m_window);
    } else {
        gtk_window_fullscreen(m_window);
    }
}

void GtkWin::close() {
    assert(m_poster->is_main_thread());
    if (m_closed) {
        return;
    }
    m_closed = true;
    WindowDelegate* delegate = m_delegate;
    disconnect();
    // Our reference keeps the object alive; destroy unrealizes it and takes
    // it out of the application.
    gtk_window_destroy(m_window);
    if (delegate != nullptr) {
        delegate->will_close();
    }
}

void GtkWin::set_title(const std::string& title) {
    assert(m_poster->is_main_thread());
    gtk_window_set_title(m_window, title.c_str());
}

std::string GtkWin::title() const {
    const char* title = gtk_window_get_title(m_window);
    return title != nullptr ? title : "";
}

void GtkWin::set_min_content_size(std::optional<Size> size) {
    assert(m_poster->is_main_thread());
    m_min_content_size = size;
    if (!m_initial_size_applied) {
        return; // the first frame still asks for the full content size
    }
    if (size) {
        gtk_widget_set_size_request(m_content, points(size->width), points(size->height));
    } else {
        gtk_widget_set_size_request(m_content, -1, -1);
    }
}

Rect GtkWin::frame() const {
    // GTK does not report where a toplevel sits on screen; the size is real.
    return Rect{Point{0, 0}, Size{static_cast<double>(gtk_widget_get_width(GTK_WIDGET(m_window))),
                                  static_cast<double>(gtk_widget_get_height(GTK_WIDGET(m_window)))}};
}

Size GtkWin::content_size() const {
    int width = gtk_widget_get_width(m_content);
    int height = gtk_widget_get_height(m_content);
    if (width <= 0 || height <= 0) {
        return m_content_size; // not laid out yet: what it will get
    }
    return Size{static_cast<double>(width), static_cast<double>(height)};
}

double GtkWin::backing_scale_factor() const {
    return gtk_widget_get_scale_factor(GTK_WIDGET(m_window));
}

bool GtkWin::is_miniaturized() const {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(m_window));
    if (surface == nullptr || !GDK_IS_TOPLEVEL(surface)) {
        return false;
    }
    return (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0;
}

bool GtkWin::is_always_on_top() const {
    // GTK 4 has no way to keep a window above others, so none is.
    return false;
}

void GtkWin::set_menu(std::shared_ptr<Menu> menu) {
    assert(m_poster->is_main_thread());
    m_own_menu = std::move(menu);
    if (m_own_menu && m_menu_observer == 0 && !m_closed) {
        m_menu_observer = m_app.add_menu_observer([this] { rebuild_own_menu_bar(); });
    } else if (!m_own_menu && m_menu_observer != 0) {
        m_app.remove_menu_observer(m_menu_observer);
        m_menu_observer = 0;
    }
    rebuild_own_menu_bar();
}

void GtkWin::rebuild_own_menu_bar() {
    if (m_closed) {
        return; // nothing is shown any more
    }
    if (m_own_menu_bar != nullptr) {
        gtk_box_remove(GTK_BOX(m_frame), m_own_menu_bar);
        m_own_menu_bar = nullptr;
    }
    auto bar = std::dynamic_pointer_cast<GtkMenuImpl>(m_own_menu);
    // The application's bar shows again when the window has none of its own.
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(m_window), !bar);
    if (!bar) {
        return;
    }
    GMenu* model = bar->build_bar_model();
    m_own_menu_bar = gtk_popover_menu_bar_new_from_model(G_MENU_MODEL(model));
    g_object_unref(model);
    gtk_box_prepend(GTK_BOX(m_frame), m_own_menu_bar);
}

void GtkWin::popup_menu(std::shared_ptr<Menu> menu, std::optional<Point> position) {
    assert(m_poster->is_main_thread());
    auto gtk_menu = std::dynamic_pointer_cast<GtkMenuImpl>(menu);
    if (!gtk_menu || m_closed) {
        return;
    }
    GMenu* model = gtk_menu->build_model();
    GtkWidget* popover = gtk_popover_menu_new_from_model(G_MENU_MODEL(model));
    g_object_unref(model);
    gtk_widget_set_parent(popover, m_content);
    gtk_popover_set_has_arrow(GTK_POPOVER(popover), FALSE);
    Point at = position.value_or(m_pointer.value_or(
        Point{gtk_widget_get_width(m_content) / 2.0, gtk_widget_get_height(m_content) / 2.0}));
    GdkRectangle target{static_cast<int>(at.x), static_cast<int>(at.y), 1, 1};
    gtk_popover_set_pointing_to(GTK_POPOVER(popover), &target);
    // The popover is done once closed; unparent it after the click that
    // closed it has finished activating its item.
    g_signal_connect(popover, "closed", G_CALLBACK(+[](GtkPopover* shown, gpointer) {
                         g_idle_add_full(
                             G_PRIORITY_DEFAULT,
                             +[](gpointer widget) -> gboolean {
                                 gtk_widget_unparent(GTK_WIDGET(widget));
                                 return G_SOURCE_REMOVE;
                             },
                             g_object_ref(shown), g_object_unref);
                     }),
                     nullptr);
    gtk_popover_popup(GTK_POPOVER(popover));
}

bool GtkWin::is_zoomed() const {
    return gtk_window_is_maximized(m_window);
}
bool GtkWin::is_full_screen() const {
    return gtk_window_is_fullscreen(m_window);
}
bool GtkWin::is_key() const {
    return gtk_window_is_active(m_window);
}

bool GtkWin::is_visible() const {
    return !m_closed && gtk_widget_get_visible(GTK_WIDGET(m_window)) && !is_miniaturized();
}

} // namespace tavrin::platform::gtk

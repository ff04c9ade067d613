#pragma once

// Window on GtkApplicationWindow (menu bar shown). Its child is a plain
// container, the content view, that the web view fills; all sizes the shell
// sees are the container's, so the menu bar and any title bar lie outside the
// content area.

#include "platform/window.hpp"

#include <cstdint>
#include <memory>

#include <gtk/gtk.h>

namespace tavrin::platform::gtk {

class GtkApp;
class MainThreadPoster;

class GtkWin final : public Window {
public:
    GtkWin(GtkApp& app, const WindowAttributes& attributes);
    ~GtkWin() override;

    // The shell window behind a native one, or null (the About dialog).
    static GtkWin* from_native(GtkWindow* window);

    // ^Window
    std::uint64_t id() const override { return m_id; }
    void set_delegate(WindowDelegate* delegate) override { m_delegate = delegate; }
    void center() override;
    void make_key_and_order_front() override;
    void perform_close() override;
    void miniaturize() override;
    void deminiaturize() override;
    void zoom() override;
    void toggle_full_screen() override;
    void close() override;
    void set_title(const std::string& title) override;
    std::string title() const override;
    void set_min_content_size(std::optional<Size> size) override;
    Rect frame() const override;
    Size content_size() const override;
    double backing_scale_factor() const override;
    bool is_miniaturized() const override;
    bool is_zoomed() const override;
    bool is_full_screen() const override;
    bool is_key() const override;
    bool is_visible() const override;
    std::uint64_t style_mask() const override { return m_style_mask; }
    bool is_always_on_top() const override;
    void set_menu(std::shared_ptr<Menu> menu) override;
    void popup_menu(std::shared_ptr<Menu> menu, std::optional<Point> position) override;

    GtkWindow* native() const { return m_window; }
    // The content view: the web view goes in here.
    GtkWidget* content() const { return m_content; }

private:
    static gboolean on_close_request(GtkWindow* window, gpointer self);
    static void on_active_changed(GObject* window, GParamSpec*, gpointer self);
    static gboolean on_first_frame(GtkWidget* widget, GdkFrameClock*, gpointer self);
    static void on_surface_state(GObject* surface, GParamSpec*, gpointer self);
    static void on_realize(GtkWidget* widget, gpointer self);
    static void on_pointer_motion(GtkEventControllerMotion* motion, double x, double y, gpointer self);
    void disconnect();
    void rebuild_own_menu_bar();

    std::shared_ptr<MainThreadPoster> m_poster;
    std::uint64_t m_id = 0;
    GtkWindow* m_window = nullptr;  // owned (one reference)
    GtkWidget* m_content = nullptr; // owned (one reference)
    WindowDelegate* m_delegate = nullptr;
    Size m_content_size;
    std::optional<Size> m_min_content_size;
    bool m_initial_size_applied = false;
    guint m_tick = 0;
    bool m_closed = false;
    bool m_was_minimized = false;
    GdkSurface* m_surface = nullptr; // watched for the minimised state
    std::uint64_t m_style_mask = 0;

    // The window's own menu, shown in place of the application's bar.
    GtkApp& m_app;
    GtkWidget* m_frame = nullptr; // owned; the window's child: own menu bar + content
    std::shared_ptr<Menu> m_own_menu;
    GtkWidget* m_own_menu_bar = nullptr;
    unsigned m_menu_observer = 0;
    // Where the pointer last was over the content, for context menus.
    std::optional<Point> m_pointer;
    GtkEventController* m_motion = nullptr;
};

} // namespace tavrin::platform::gtk

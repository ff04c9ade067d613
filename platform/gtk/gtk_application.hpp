#pragma once

// Application on GtkApplication: the GLib main loop, single instance by id,
// the application menu bar and its actions, the responder chain of the
// standard actions, the About dialog and the open panel.

#include "platform/application.hpp"
#include "platform/gtk/main_thread.hpp"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <gtk/gtk.h>

namespace tavrin::platform::gtk {

class GtkMenuImpl;

class GtkApp final : public Application {
public:
    GtkApp(std::string application_id, std::string application_name);
    ~GtkApp() override;

    // ^Application
    void set_delegate(ApplicationDelegate* delegate) override { m_delegate = delegate; }
    void set_activation_policy(ActivationPolicy policy) override { m_policy = policy; }
    void run() override;
    void stop() override;
    void terminate() override;
    void exit_process(int status) override;
    void activate_ignoring_other_apps() override;
    void hide() override;
    void hide_other_applications() override;
    void set_main_menu(std::shared_ptr<Menu> menu) override;
    void set_windows_menu(std::shared_ptr<Menu> menu) override { m_windows_menu = std::move(menu); }
    void set_help_menu(std::shared_ptr<Menu> menu) override { m_help_menu = std::move(menu); }
    void set_services_menu(std::shared_ptr<Menu> menu) override { m_services_menu = std::move(menu); }
    void order_front_about_panel(const AboutPanelOptions& options) override;
    void run_open_panel(const OpenPanelOptions& options,
                        std::function<void(std::optional<std::vector<std::string>>)> done) override;
    std::vector<Monitor> monitors() const override;
    std::optional<Point> cursor_position() const override;
    Theme theme() const override;
    std::optional<std::string> running_application_name() const override;
    bool post(std::function<void()> task) override;
    bool is_main_thread() const override { return m_poster->is_main_thread(); }

    GtkApplication* native() const { return m_app; }
    const std::shared_ptr<MainThreadPoster>& poster() const { return m_poster; }

    // A name no other application action has.
    std::string next_action_name();
    // Adds an application action and returns its detailed name ("app.<name>")
    // for menu models and accelerators.
    std::string add_action(GSimpleAction* action);
    // Sends a standard action along the responder chain: the focused web
    // view, the key window, the application. Unhandled actions do nothing.
    void perform_standard_action(StandardAction action);
    // The installed main menu changed (an item or submenu was added later):
    // rebuild the menu bar model.
    void main_menu_changed();

    // The window that receives keyboard input, or null.
    GtkWindow* key_window() const;

    // Called back whenever any menu changes, so a window showing a menu of
    // its own can rebuild it. The callback is removed with the id.
    unsigned add_menu_observer(std::function<void()> observer);
    void remove_menu_observer(unsigned id);

private:
    static void on_activate(GApplication* app, gpointer self);
    void rebuild_menubar();
    void close_key_window();

    GtkApplication* m_app = nullptr;
    ApplicationDelegate* m_delegate = nullptr;
    ActivationPolicy m_policy = ActivationPolicy::Regular;
    std::shared_ptr<MainThreadPoster> m_poster;
    std::string m_application_name;
    bool m_launched = false;
    bool m_holding = false;
    unsigned m_action_counter = 0;

    std::shared_ptr<Menu> m_main_menu;
    std::shared_ptr<Menu> m_windows_menu;
    std::shared_ptr<Menu> m_help_menu;
    std::shared_ptr<Menu> m_services_menu;
    GtkWindow* m_about = nullptr; // weak: cleared on destroy
    std::map<unsigned, std::function<void()>> m_menu_observers;
    unsigned m_next_observer = 0;
};

} // namespace tavrin::platform::gtk

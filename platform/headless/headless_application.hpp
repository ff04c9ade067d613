#pragma once

// The in-memory application: a FIFO of posted tasks run by its loop on the
// main thread, woken by a condition variable (no polling), plus the state a
// desktop application has: activation, hiding, installed menus, the About
// panel, the key window and the order of windows.

#include "platform/application.hpp"
#include "platform/geometry.hpp"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tavrin::platform::headless {

class HeadlessMenu;
class HeadlessMenuItem;
class HeadlessWindow;

struct Screen {
    Size size{1440, 900};
    double backing_scale_factor = 2.0;
    std::string name = "Headless Display";
    // The menu bar's strip along the top is not part of the work area.
    double menu_bar_height = 25;
};

class HeadlessApplication final : public Application {
public:
    HeadlessApplication(Screen screen, std::optional<std::string> running_application_name);
    ~HeadlessApplication() override;

    // ^Application
    void set_delegate(ApplicationDelegate* delegate) override { m_delegate = delegate; }
    void set_activation_policy(ActivationPolicy policy) override { m_activation_policy = policy; }
    void run() override;
    void stop() override { m_stop_requested = true; }
    void terminate() override;
    void exit_process(int status) override;
    void activate_ignoring_other_apps() override;
    void hide() override;
    void hide_other_applications() override { m_hid_other_applications = true; }
    void set_main_menu(std::shared_ptr<Menu> menu) override;
    void set_windows_menu(std::shared_ptr<Menu> menu) override;
    void set_help_menu(std::shared_ptr<Menu> menu) override;
    void set_services_menu(std::shared_ptr<Menu> menu) override;
    void order_front_about_panel(const AboutPanelOptions& options) override;
    void run_open_panel(const OpenPanelOptions& options,
                        std::function<void(std::optional<std::vector<std::string>>)> done) override;
    std::vector<Monitor> monitors() const override;
    std::optional<Point> cursor_position() const override { return m_cursor; }
    Theme theme() const override { return m_theme; }
    std::optional<std::string> running_application_name() const override { return m_running_name; }
    bool post(std::function<void()> task) override;
    bool is_main_thread() const override { return std::this_thread::get_id() == m_main_thread; }

    // --- The loop, for tests that pump it in-process instead of run(). ---

    // Sends did_finish_launching, once.
    void launch();
    // Runs the oldest queued task; false when there was none.
    bool run_one_task();
    void run_until_idle();
    // Runs tasks until `done` holds. When the queue is empty it sleeps until
    // another thread posts; it gives up (returning false) only if nothing
    // arrives for a long while, so a broken test fails instead of hanging.
    bool spin_until(const std::function<bool()>& done);
    // Called by run() whenever the queue is empty, before it sleeps: the place
    // where a scripted scenario takes its next step.
    void set_idle_hook(std::function<void()> hook) { m_idle_hook = std::move(hook); }
    // Receives the status of exit_process(). Without a hook the process exits.
    void set_exit_hook(std::function<void(int)> hook) { m_exit_hook = std::move(hook); }

    // What reached the pages of every web view so far (main thread), and the
    // counts as they stood when the last web view ended: anything counted
    // after that went to a page that no longer exists.
    struct Deliveries {
        std::size_t scripts = 0;
        std::size_t scheme_answers = 0;
        // Answers that came back after their web view had gone.
        std::size_t scheme_answers_dropped = 0;
    };
    Deliveries& deliveries() { return m_deliveries; }
    const Deliveries& deliveries() const { return m_deliveries; }
    std::optional<Deliveries> deliveries_when_last_web_view_ended() const { return m_deliveries_at_end; }
    void web_view_ended() { m_deliveries_at_end = m_deliveries; }
    // Sees every script evaluated in any web view, as it is evaluated.
    void set_script_observer(std::function<void(const std::string&)> observer) {
        m_script_observer = std::move(observer);
    }
    const std::function<void(const std::string&)>& script_observer() const { return m_script_observer; }

    // --- State for assertions. ---
    bool launched() const { return m_launched; }
    bool stop_requested() const { return m_stop_requested; }
    bool ended() const;
    std::optional<int> exit_status() const { return m_exit_status; }
    bool is_active() const { return m_active; }
    bool is_hidden() const { return m_hidden; }
    bool hid_other_applications() const { return m_hid_other_applications; }
    int activation_count() const { return m_activation_count; }
    std::optional<ActivationPolicy> activation_policy() const { return m_activation_policy; }
    std::shared_ptr<HeadlessMenu> main_menu() const { return m_main_menu; }
    std::shared_ptr<HeadlessMenu> windows_menu() const { return m_windows_menu; }
    std::shared_ptr<HeadlessMenu> help_menu() const { return m_help_menu; }
    std::shared_ptr<HeadlessMenu> services_menu() const { return m_services_menu; }
    // The open About panel, or null.
    HeadlessWindow* about_panel() const;
    std::optional<AboutPanelOptions> about_panel_options() const { return m_about_options; }
    HeadlessWindow* key_window() const { return m_key_window; }
    // Live shell windows (not the About panel), in creation order.
    const std::vector<HeadlessWindow*>& windows() const { return m_windows; }
    bool has_visible_windows() const;
    const Screen& screen() const { return m_screen; }

    // The system's side: where the pointer is and which appearance is chosen.
    void move_cursor(std::optional<Point> position) { m_cursor = position; }
    void set_theme(Theme theme) { m_theme = theme; }

    // --- The user's hands. All on the main thread. ---

    // Delivers a standard action along the responder chain: the key window's
    // web view, then the key window, then the application. Returns whether
    // anything handled it.
    bool send_action(StandardAction action);
    // Matches a key equivalent through the installed main menu (first match
    // in menu order) and chooses that item. Returns the matched item.
    std::shared_ptr<HeadlessMenuItem> press_key_equivalent(const std::string& key,
                                                           std::uint64_t modifier_mask);
    // Chooses the item found by following titles from the main menu, e.g.
    // {"File", "Close Window"}. Returns false when there is no such enabled item.
    bool choose_menu_item(const std::vector<std::string>& path);
    void choose(const HeadlessMenuItem& item);
    // A click on the Dock icon while the application runs.
    bool click_dock_icon();
    // The system asks the application to open URLs.
    void open_urls(const std::vector<std::string>& urls);
    // Answers the open panel that run_open_panel() showed; false if none is open.
    bool answer_open_panel(std::optional<std::vector<std::string>> paths);
    std::optional<OpenPanelOptions> open_panel_options() const { return m_open_panel_options; }

    // --- Window bookkeeping, called by HeadlessWindow. ---
    void window_created(HeadlessWindow& window);
    void window_destroyed(HeadlessWindow& window);
    void window_ordered_front(HeadlessWindow& window);
    void window_left_screen(HeadlessWindow& window);

private:
    void pick_next_key_window(HeadlessWindow* leaving);
    bool take_task(std::function<void()>& task);

    Screen m_screen;
    std::optional<std::string> m_running_name;
    std::optional<Point> m_cursor = Point{0, 0};
    Theme m_theme = Theme::Light;
    std::thread::id m_main_thread;
    ApplicationDelegate* m_delegate = nullptr;
    std::optional<ActivationPolicy> m_activation_policy;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_ended = false; // guarded by m_mutex

    std::function<void()> m_idle_hook;
    std::function<void(int)> m_exit_hook;
    Deliveries m_deliveries;
    std::optional<Deliveries> m_deliveries_at_end;
    std::function<void(const std::string&)> m_script_observer;
    bool m_launched = false;
    bool m_stop_requested = false;
    bool m_terminating = false;
    std::optional<int> m_exit_status;

    bool m_active = false;
    bool m_hidden = false;
    bool m_hid_other_applications = false;
    int m_activation_count = 0;

    std::shared_ptr<HeadlessMenu> m_main_menu;
    std::shared_ptr<HeadlessMenu> m_windows_menu;
    std::shared_ptr<HeadlessMenu> m_help_menu;
    std::shared_ptr<HeadlessMenu> m_services_menu;

    std::unique_ptr<HeadlessWindow> m_about_panel;
    std::optional<AboutPanelOptions> m_about_options;
    std::vector<HeadlessWindow*> m_windows;
    // Front to back; includes the About panel while it is open.
    std::vector<HeadlessWindow*> m_order;
    HeadlessWindow* m_key_window = nullptr;

    std::optional<OpenPanelOptions> m_open_panel_options;
    std::function<void(std::optional<std::vector<std::string>>)> m_open_panel_done;
};

} // namespace tavrin::platform::headless

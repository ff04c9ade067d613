#pragma once

// The process-wide application object: the system event loop, activation,
// the installed menus, the About panel and the one door into the main thread.

#include "platform/geometry.hpp"
#include "platform/menu.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::platform {

enum class ActivationPolicy { Regular, Accessory, Prohibited };

// Answers the system about the application. Called by the backend on the
// main thread, from inside Application::run().
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    // Exactly once per process, when launching has finished.
    virtual void did_finish_launching() = 0;
    // The user asked to reopen the application (Dock click, or a second
    // launch). The answer tells the system whether to do its standard reopen.
    virtual bool should_handle_reopen(bool has_visible_windows) = 0;
    // At most once, from terminate(), right before the process ends with 0.
    virtual void will_terminate() = 0;
    // The system asked the application to open these URLs.
    virtual void opened_urls(const std::vector<std::string>& urls) = 0;
};

struct AboutPanelOptions {
    std::optional<std::string> application_name;
    std::optional<std::string> application_version;
};

// A display attached to the system. Frames are in logical points with the
// origin at the top left of the whole desktop.
struct Monitor {
    std::string name;
    Rect frame;
    // The part of the frame that windows may use (without panels and docks).
    Rect work_area;
    double scale_factor = 1;
};

enum class Theme { Light, Dark };

struct OpenPanelOptions {
    bool allow_multiple = false;
    bool allow_directories = false;
};

class Application {
public:
    virtual ~Application() = default;

    // Caller: start-up, main thread, before run(). The delegate must outlive run().
    virtual void set_delegate(ApplicationDelegate* delegate) = 0;
    virtual void set_activation_policy(ActivationPolicy policy) = 0;

    // Caller: start-up, main thread. Runs the system loop: did_finish_launching
    // first, then native events and posted functions, sleeping in between.
    // Returns only after stop(); terminate() ends the process instead.
    virtual void run() = 0;
    // Caller: the shell's loop, main thread. run() returns once the current
    // event has been handled, without waiting for another event.
    virtual void stop() = 0;
    // Caller: the Quit action and the shell, main thread. Calls the delegate's
    // will_terminate, then ends the process with status 0 through exit_process.
    virtual void terminate() = 0;
    // Ends the process with `status`. Production backends never return; the
    // headless backend hands the status to its test hook and stops its loop.
    virtual void exit_process(int status) = 0;

    // Main thread only.
    virtual void activate_ignoring_other_apps() = 0;
    virtual void hide() = 0;
    virtual void hide_other_applications() = 0;

    // Main thread only. The menus passed as windows, help and services menus
    // are instances that hang in the installed main menu.
    virtual void set_main_menu(std::shared_ptr<Menu> menu) = 0;
    virtual void set_windows_menu(std::shared_ptr<Menu> menu) = 0;
    virtual void set_help_menu(std::shared_ptr<Menu> menu) = 0;
    virtual void set_services_menu(std::shared_ptr<Menu> menu) = 0;

    // Main thread only. Shows the standard About panel, itself a window that
    // can become key (so Close Window then closes only the panel).
    virtual void order_front_about_panel(const AboutPanelOptions& options) = 0;

    // Main thread only. Shows a modal chooser; `done` gets the chosen paths,
    // or nullopt on cancel, exactly once on the main thread.
    virtual void run_open_panel(const OpenPanelOptions& options,
                                std::function<void(std::optional<std::vector<std::string>>)> done) = 0;

    // Main thread only. The attached monitors, the primary one first; empty
    // when the system reports none.
    virtual std::vector<Monitor> monitors() const = 0;
    // Main thread only. The pointer in desktop coordinates (logical points,
    // origin top left), or nullopt when the system does not tell.
    virtual std::optional<Point> cursor_position() const = 0;
    // Main thread only. The appearance the user chose for applications.
    virtual Theme theme() const = 0;

    // The name under which the system knows the running application, if any.
    virtual std::optional<std::string> running_application_name() const = 0;

    // Any thread. Queues `task` to run on the main thread inside run() and
    // wakes the loop (no polling). Returns false once the loop has ended; the
    // task is then dropped.
    virtual bool post(std::function<void()> task) = 0;
    // Any thread: is the caller the thread that runs the loop?
    virtual bool is_main_thread() const = 0;
};

} // namespace tavrin::platform

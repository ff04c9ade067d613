#pragma once

// Start-up: from the bridge key to the running loop. run() is what the
// entry point calls; Shell splits it so in-process tests can pump the loop
// themselves.

#include "app/application.hpp"
#include "app/build_settings.hpp"
#include "platform/platform.hpp"

#include <atomic>
#include <memory>

namespace tavrin::app {

class Shell {
public:
    // Start-up steps 1 to 11. A failure ends the process as a start-up
    // failure (status 101 after its report); this never returns an error.
    static std::unique_ptr<Shell> start(const BuildSettings& settings, platform::Platform& platform);

    ~Shell();

    Application& application() { return *m_application; }
    EventLoop& loop() { return m_application->loop(); }

    // Step 12 without the platform's run call: the loop answers the system
    // from now on. run() calls the platform's run right after it.
    void begin();
    // What follows the platform's run call when the loop has stopped: the
    // exit sequence and the end of the process with the loop's code.
    void finish_after_run();

private:
    Shell() = default;

    std::unique_ptr<Application> m_application;
    // The menu-event handler reaches the loop through this; a handler that
    // outlives the shell finds it empty and drops the id.
    std::shared_ptr<std::atomic<EventLoop*>> m_menu_target;
};

// The entry point's one call. Does not return while the loop runs; the
// process ends from inside it (or, with a test exit hook, it returns once
// the process would have ended).
void run(const BuildSettings& settings, platform::Platform& platform);

} // namespace tavrin::app

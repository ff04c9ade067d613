#pragma once

// The process-wide menu-event handler: items made by pages post their id
// through it to the main event loop. It is set once at start-up.

#include <functional>
#include <string>

namespace tavrin::menu {

using MenuEventHandler = std::function<void(const std::string& id)>;

// Start-up sets it once per run; a later call replaces it (tests run the
// shell several times in one process).
void set_menu_event_handler(MenuEventHandler handler);

// Any thread. Hands the id to the handler; dropped when none is set.
void dispatch_menu_event(const std::string& id);

} // namespace tavrin::menu

/*
 * Holds the one handler in a mutex-guarded static slot; dispatch copies the shared pointer under
 * the lock and calls it after unlocking, so a replacement during a call leaves the running handler
 * alive.
 */
#include "menu/menu_event.hpp"

#include <memory>
#include <mutex>

namespace tavrin::menu {

namespace {

std::mutex& handler_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<MenuEventHandler>& handler_slot() {
    static std::shared_ptr<MenuEventHandler> handler;
    return handler;
}

} // namespace

void set_menu_event_handler(MenuEventHandler handler) {
    std::lock_guard lock(handler_mutex());
    // An empty function clears the slot.
    handler_slot() = handler ? std::make_shared<MenuEventHandler>(std::move(handler)) : nullptr;
}

void dispatch_menu_event(const std::string& id) {
    std::shared_ptr<MenuEventHandler> handler;
    {
        std::lock_guard lock(handler_mutex());
        handler = handler_slot();
    }
    if (handler && *handler)
        (*handler)(id);
}

} // namespace tavrin::menu

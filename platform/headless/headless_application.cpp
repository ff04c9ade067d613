/*
 * Simulates a desktop application with no toolkit. Work posted from any thread goes into a
 * mutex-guarded queue that run, run_until_idle and spin_until drain on the main thread, waking on
 * a condition variable. Once m_ended is set, the queue is cleared and post refuses new tasks.
 * Windows report their life through window_created, window_ordered_front, window_left_screen and
 * window_destroyed, which keep m_windows, the front-to-back m_order and the key window consistent.
 * Menu choices, key equivalents and standard actions are routed to item callbacks, the key window
 * or the application itself, and exit goes through an optional hook instead of ending the process.
 */
#include "platform/headless/headless_application.hpp"

#include "platform/headless/headless_menu.hpp"
#include "platform/headless/headless_web_view.hpp"
#include "platform/headless/headless_window.hpp"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdlib>

namespace tavrin::platform::headless {

namespace {

// True for the six editing actions that send_action hands to the key window's web view.
bool is_edit_action(StandardAction action) {
    switch (action) {
    case StandardAction::Undo:
    case StandardAction::Redo:
    case StandardAction::Cut:
    case StandardAction::Copy:
    case StandardAction::Paste:
    case StandardAction::SelectAll:
        return true;
    default:
        return false;
    }
}

// Callers must pass an edit action: every other value falls through to SelectAll.
EditCommand edit_command_for(StandardAction action) {
    switch (action) {
    case StandardAction::Undo:
        return EditCommand::Undo;
    case StandardAction::Redo:
        return EditCommand::Redo;
    case StandardAction::Cut:
        return EditCommand::Cut;
    case StandardAction::Copy:
        return EditCommand::Copy;
    case StandardAction::Paste:
        return EditCommand::Paste;
    default:
        return EditCommand::SelectAll;
    }
}

// Lower-cases only A to Z and leaves every other byte unchanged, so key comparison ignores case
// for ASCII letters only.
std::string lower_ascii(std::string text) {
    for (auto& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Depth-first in item order. An item with a submenu is searched through rather than matched
// itself. The first item whose lower-cased key equivalent equals key (lower-cased by the caller)
// and whose modifier mask matches exactly wins. Items with an empty key equivalent never match.
std::shared_ptr<HeadlessMenuItem> find_key_equivalent(const HeadlessMenu& menu, const std::string& key,
                                                      std::uint64_t mask) {
    for (const auto& item : menu.items()) {
        if (item->is_separator())
            continue;
        if (auto submenu = item->headless_submenu()) {
            if (auto found = find_key_equivalent(*submenu, key, mask))
                return found;
            continue;
        }
        const auto& attributes = item->attributes();
        // Disabled items still match here; choose then does nothing with them.
        if (!attributes.key_equivalent.empty() && lower_ascii(attributes.key_equivalent) == key &&
            attributes.modifier_mask == mask)
            return item;
    }
    return nullptr;
}

} // namespace

HeadlessApplication::HeadlessApplication(Screen screen, std::optional<std::string> running_application_name)
    : m_screen(screen), m_running_name(std::move(running_application_name)),
      m_main_thread(std::this_thread::get_id()) {}

// Ends the queue and drops pending tasks unrun before releasing the About panel.
HeadlessApplication::~HeadlessApplication() {
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        m_tasks.clear();
    }
    m_about_panel.reset();
}

bool HeadlessApplication::ended() const {
    std::lock_guard lock(m_mutex);
    return m_ended;
}

// Only the first call tells the delegate did_finish_launching; run calls it too.
void HeadlessApplication::launch() {
    assert(is_main_thread());
    if (m_launched)
        return;
    m_launched = true;
    if (m_delegate)
        m_delegate->did_finish_launching();
}

// Each pass runs one queued task if there is one. Otherwise the idle hook runs when set, so it is
// called over and over while the queue stays empty. Failing both, the thread sleeps until a post
// or the end. On leaving, the queue is ended and cleared, so later posts fail.
void HeadlessApplication::run() {
    assert(is_main_thread());
    launch();
    while (!m_stop_requested && !ended()) {
        if (run_one_task())
            continue;
        if (m_idle_hook) {
            m_idle_hook();
            continue;
        }
        std::unique_lock lock(m_mutex);
        // The predicate, checked under the lock, covers spurious wakeups and a post that landed
        // after take_task released the mutex.
        m_wake.wait(lock, [&] { return !m_tasks.empty() || m_ended; });
    }
    std::lock_guard lock(m_mutex);
    m_ended = true;
    m_tasks.clear();
}

// Moves the front task out under the lock so it runs without holding the mutex and may post
// further tasks.
bool HeadlessApplication::take_task(std::function<void()>& task) {
    std::lock_guard lock(m_mutex);
    if (m_tasks.empty())
        return false;
    task = std::move(m_tasks.front());
    m_tasks.pop_front();
    return true;
}

bool HeadlessApplication::run_one_task() {
    assert(is_main_thread());
    std::function<void()> task;
    if (!take_task(task))
        return false;
    task();
    return true;
}

// Runs queued tasks, including ones they post, until the queue is empty or a stop was requested;
// it never blocks.
void HeadlessApplication::run_until_idle() {
    while (!m_stop_requested && run_one_task()) {
    }
}

// Returns true as soon as done() holds. It gives up and returns done()'s last answer when twenty
// seconds pass with no task arriving, or once the queue has ended and is empty.
bool HeadlessApplication::spin_until(const std::function<bool()>& done) {
    // Long enough for any honest wait in a test; only a broken test reaches it.
    constexpr auto kGiveUpAfter = std::chrono::seconds(20);
    while (!done()) {
        if (run_one_task())
            continue;
        std::unique_lock lock(m_mutex);
        if (!m_wake.wait_for(lock, kGiveUpAfter, [&] { return !m_tasks.empty() || m_ended; }))
            return done();
        if (m_ended && m_tasks.empty())
            return done();
    }
    return true;
}

// Callable from any thread. The notify comes after unlocking, so the woken thread need not then
// wait for the mutex.
bool HeadlessApplication::post(std::function<void()> task) {
    {
        std::lock_guard lock(m_mutex);
        if (m_ended)
            return false;
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
    return true;
}

// Runs at most once: will_terminate, then exit_process(0).
void HeadlessApplication::terminate() {
    assert(is_main_thread());
    // No should-terminate answer exists: the application goes ahead at once.
    if (m_terminating)
        return;
    m_terminating = true;
    if (m_delegate)
        m_delegate->will_terminate();
    exit_process(0);
}

// Without a hook the process exits here. With one, the loop is stopped, the queue is ended and
// cleared, and every waiter is woken so run and spin_until return. The hook then receives the
// status.
void HeadlessApplication::exit_process(int status) {
    if (!m_exit_hook)
        std::exit(status);
    m_exit_status = status;
    m_stop_requested = true;
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        m_tasks.clear();
    }
    m_wake.notify_all();
    m_exit_hook(status);
}

// Counts every call. When no window is key, the frontmost focusable, visible window in m_order
// becomes key.
void HeadlessApplication::activate_ignoring_other_apps() {
    ++m_activation_count;
    m_active = true;
    m_hidden = false;
    if (!m_key_window)
        pick_next_key_window(nullptr);
}

// Clears the key window but leaves m_order as it is.
void HeadlessApplication::hide() {
    m_hidden = true;
    m_active = false;
    m_key_window = nullptr;
}

// A menu from another backend casts to null and so clears the main menu.
void HeadlessApplication::set_main_menu(std::shared_ptr<Menu> menu) {
    m_main_menu = std::dynamic_pointer_cast<HeadlessMenu>(menu);
}

void HeadlessApplication::set_windows_menu(std::shared_ptr<Menu> menu) {
    m_windows_menu = std::dynamic_pointer_cast<HeadlessMenu>(menu);
}

void HeadlessApplication::set_help_menu(std::shared_ptr<Menu> menu) {
    m_help_menu = std::dynamic_pointer_cast<HeadlessMenu>(menu);
}

void HeadlessApplication::set_services_menu(std::shared_ptr<Menu> menu) {
    m_services_menu = std::dynamic_pointer_cast<HeadlessMenu>(menu);
}

// Options are stored on every call. The panel is built only when absent or closed, at 284 by 178
// with an empty title, titled and closable, and centred then.
void HeadlessApplication::order_front_about_panel(const AboutPanelOptions& options) {
    m_about_options = options;
    if (!m_about_panel || m_about_panel->is_closed()) {
        // A closed panel may still be on the call stack that closed it; it is
        // only replaced here, on the next request.
        WindowAttributes attributes;
        attributes.content_size = {284, 178};
        attributes.style_mask = kStyleTitled | kStyleClosable;
        attributes.title = "";
        m_about_panel = std::make_unique<HeadlessWindow>(*this, attributes, HeadlessWindow::Kind::Panel);
        m_about_panel->center();
    }
    m_about_panel->make_key_and_order_front();
}

// Null once the panel has closed, even though it is still held.
HeadlessWindow* HeadlessApplication::about_panel() const {
    return m_about_panel && !m_about_panel->is_closed() ? m_about_panel.get() : nullptr;
}

// Keeps the callback until answer_open_panel supplies the result.
void HeadlessApplication::run_open_panel(const OpenPanelOptions& options,
                                         std::function<void(std::optional<std::vector<std::string>>)> done) {
    if (m_open_panel_done) {
        // One modal panel at a time: a second request is cancelled at once.
        done(std::nullopt);
        return;
    }
    m_open_panel_options = options;
    m_open_panel_done = std::move(done);
}

// Moves the callback out and clears the state before calling it, so done may open another panel.
// False when no panel is pending.
bool HeadlessApplication::answer_open_panel(std::optional<std::vector<std::string>> paths) {
    if (!m_open_panel_done)
        return false;
    auto done = std::move(m_open_panel_done);
    m_open_panel_done = nullptr;
    m_open_panel_options.reset();
    done(std::move(paths));
    return true;
}

// Minimised windows stay in m_order, so this asks each one whether it is visible.
bool HeadlessApplication::has_visible_windows() const {
    return std::any_of(m_order.begin(), m_order.end(), [](HeadlessWindow* w) { return w->is_visible(); });
}

// Returns whether the action was handled. It returns false for None, for an edit action with no
// key web view, and for a window action with no key window. The same holds when the window's style
// lacks the needed flag (closable, miniaturizable, resizable), for full screen on a panel, and for
// any action not listed.
bool HeadlessApplication::send_action(StandardAction action) {
    assert(is_main_thread());
    if (action == StandardAction::None)
        return false;
    if (is_edit_action(action)) {
        // Only a web view answers edit actions; the About panel has none.
        if (m_key_window && m_key_window->web_view()) {
            m_key_window->web_view()->perform_edit_command(edit_command_for(action));
            return true;
        }
        return false;
    }
    switch (action) {
    case StandardAction::PerformClose:
    case StandardAction::Miniaturize:
    case StandardAction::Zoom:
    case StandardAction::ToggleFullScreen: {
        HeadlessWindow* window = m_key_window;
        if (!window)
            return false;
        const auto style = window->attributes().style_mask;
        if (action == StandardAction::PerformClose) {
            if (!(style & kStyleClosable))
                return false;
            window->perform_close();
        } else if (action == StandardAction::Miniaturize) {
            if (!(style & kStyleMiniaturizable))
                return false;
            window->miniaturize();
        } else if (action == StandardAction::Zoom) {
            if (!(style & kStyleResizable))
                return false;
            window->zoom();
        } else {
            if (window->is_panel())
                return false;
            window->toggle_full_screen();
        }
        return true;
    }
    case StandardAction::Hide:
        hide();
        return true;
    case StandardAction::HideOthers:
        hide_other_applications();
        return true;
    case StandardAction::Terminate:
        terminate();
        return true;
    default:
        return false;
    }
}

// Disabled items and separators do nothing. An item's own callback takes precedence over its
// standard action.
void HeadlessApplication::choose(const HeadlessMenuItem& item) {
    if (!item.enabled() || item.is_separator())
        return;
    const auto& attributes = item.attributes();
    if (attributes.on_activate) {
        // The item may be released by its own action; keep the callable alive.
        auto activate = attributes.on_activate;
        activate();
        return;
    }
    send_action(attributes.action);
}

// Returns the matched item even when choose ignored it for being disabled.
std::shared_ptr<HeadlessMenuItem> HeadlessApplication::press_key_equivalent(const std::string& key,
                                                                            std::uint64_t modifier_mask) {
    if (!m_main_menu)
        return nullptr;
    auto item = find_key_equivalent(*m_main_menu, lower_ascii(key), modifier_mask);
    if (item)
        choose(*item);
    return item;
}

// One monitor covering the whole screen, with the menu bar height taken off the top of the work
// area. For example, a 1440 by 900 screen with a 25-point bar gives a work area at (0, 25) sized
// 1440 by 875.
std::vector<Monitor> HeadlessApplication::monitors() const {
    Monitor monitor;
    monitor.name = m_screen.name;
    monitor.frame = {{0, 0}, m_screen.size};
    monitor.work_area = {{0, m_screen.menu_bar_height},
                         {m_screen.size.width, m_screen.size.height - m_screen.menu_bar_height}};
    monitor.scale_factor = m_screen.backing_scale_factor;
    return {monitor};
}

// Walks titles from the main menu, each matching the first non-separator item with that exact
// title, which must be enabled. The last element is chosen, and every earlier one needs a submenu.
// An empty path, a missing or disabled item, or a path running past an item without a submenu
// returns false.
bool HeadlessApplication::choose_menu_item(const std::vector<std::string>& path) {
    std::shared_ptr<HeadlessMenu> menu = m_main_menu;
    for (std::size_t i = 0; i < path.size() && menu; ++i) {
        std::shared_ptr<HeadlessMenuItem> match;
        for (const auto& item : menu->items()) {
            if (!item->is_separator() && item->title() == path[i]) {
                match = item;
                break;
            }
        }
        if (!match || !match->enabled())
            return false;
        if (i + 1 == path.size()) {
            choose(*match);
            return true;
        }
        menu = match->headless_submenu();
    }
    return false;
}

// The delegate may veto. Otherwise, with nothing visible, the first minimised window in creation
// order is restored, and then the application activates.
bool HeadlessApplication::click_dock_icon() {
    const bool visible = has_visible_windows();
    bool answer = true;
    if (m_delegate)
        answer = m_delegate->should_handle_reopen(visible);
    if (!answer)
        return false;
    // Standard reopen: with nothing on screen, bring back a minimised window.
    if (!visible) {
        for (auto* window : m_windows) {
            if (window->is_miniaturized()) {
                window->deminiaturize();
                break;
            }
        }
    }
    activate_ignoring_other_apps();
    return true;
}

void HeadlessApplication::open_urls(const std::vector<std::string>& urls) {
    if (m_delegate)
        m_delegate->opened_urls(urls);
}

// Panels are kept out of m_windows, so dock reopen never restores one.
void HeadlessApplication::window_created(HeadlessWindow& window) {
    if (!window.is_panel())
        m_windows.push_back(&window);
}

// Removes every reference so no list or key pointer is left dangling.
void HeadlessApplication::window_destroyed(HeadlessWindow& window) {
    std::erase(m_windows, &window);
    std::erase(m_order, &window);
    if (m_key_window == &window)
        m_key_window = nullptr;
}

// Moves the window to the front of m_order; it becomes key only when focusable and visible.
void HeadlessApplication::window_ordered_front(HeadlessWindow& window) {
    std::erase(m_order, &window);
    m_order.insert(m_order.begin(), &window);
    if (window.focusable() && window.is_visible())
        m_key_window = &window;
}

// Drops the window from the order, re-adds it at the back when still ordered in or minimised, then
// hands key status on if it had it.
void HeadlessApplication::window_left_screen(HeadlessWindow& window) {
    std::erase(m_order, &window);
    if (window.is_ordered_in() || window.is_miniaturized())
        m_order.push_back(&window); // minimised windows keep their place behind the rest
    pick_next_key_window(&window);
}

// Does nothing unless leaving is the key window. Key status then passes to the first other
// focusable, visible window in front-to-back order, or to none.
void HeadlessApplication::pick_next_key_window(HeadlessWindow* leaving) {
    if (m_key_window != leaving)
        return;
    m_key_window = nullptr;
    for (auto* window : m_order) {
        if (window != leaving && window->focusable() && window->is_visible()) {
            m_key_window = window;
            return;
        }
    }
}

} // namespace tavrin::platform::headless

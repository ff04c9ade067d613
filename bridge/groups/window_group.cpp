/*
 * Answers the window group's commands. Commands about the application or the monitors are handled
 * inline in WindowGroup::handle. Any other name is looked up in a static table of per-window
 * queries, which run only after the target window has been found: either the caller's own window
 * or the one named by `label`. Each query receives a Query that bundles the shell, the window and
 * the arguments, and returns JSON or an error. Positions go through top_left_frame and
 * physical_position and sizes through physical_size, all scaled by the window's backing scale
 * factor.
 */
#include "bridge/groups/window_group.hpp"

#include "bridge/groups/arguments.hpp"
#include "bridge/groups/geometry_json.hpp"
#include "bridge/groups/shell_access.hpp"

#include <functional>
#include <map>

namespace tavrin::bridge::groups {

namespace {

using Json = nlohmann::json;
using platform::Window;

// Holds references only; a Query lives for one call inside handle and must not outlive the window
// it names.
struct Query {
    ShellAccess& shell;
    Window& window;
    const Arguments& args;
};

using QueryFn = std::function<base::Result<Json>(Query&)>;

bool has_style(const Window& window, std::uint64_t bit) {
    // A flag counts as present when its bit is set anywhere in the style mask.
    return (window.style_mask() & bit) != 0;
}

// The frame's inner part: the content sits at the bottom of the frame, under
// the title bar.
platform::Point inner_origin(const Window& window, const platform::Rect& frame) {
    // The frame height minus the content height is taken as the title bar, clamped at 0 so the
    // content never starts above the frame. For a frame at y 100 with a 28-point gap, the content
    // starts at y 128.
    const double title_bar = frame.size.height - window.content_size().height;
    return {frame.origin.x, frame.origin.y + (title_bar > 0 ? title_bar : 0)};
}

Json monitor_or_null(const std::optional<platform::Monitor>& monitor) {
    // A missing monitor is answered as JSON null rather than as an error.
    return monitor ? monitor_json(*monitor) : Json();
}

const std::map<std::string_view, QueryFn>& queries() {
    // Built on the first call and shared by every WindowGroup. Its keys view string literals that
    // live for the whole program, and handle looks them up directly with command_name.
    static const std::map<std::string_view, QueryFn> table = {
        {"scale_factor",
         [](Query& q) -> base::Result<Json> { return Json(q.window.backing_scale_factor()); }},
        {"inner_position",
         [](Query& q) -> base::Result<Json> {
             // The frame is first put into top-left desktop coordinates using the monitor list,
             // then moved down past the title bar.
             const auto frame = top_left_frame(q.window, q.shell.platform().application().monitors());
             return physical_position(inner_origin(q.window, frame), q.window.backing_scale_factor());
         }},
        {"outer_position",
         [](Query& q) -> base::Result<Json> {
             const auto frame = top_left_frame(q.window, q.shell.platform().application().monitors());
             return physical_position(frame.origin, q.window.backing_scale_factor());
         }},
        {"inner_size",
         [](Query& q) -> base::Result<Json> {
             return physical_size(q.window.content_size(), q.window.backing_scale_factor());
         }},
        {"outer_size",
         [](Query& q) -> base::Result<Json> {
             // Uses the whole frame, title bar included, unlike inner_size, which uses the content
             // size.
             return physical_size(q.window.frame().size, q.window.backing_scale_factor());
         }},
        {"is_fullscreen", [](Query& q) -> base::Result<Json> { return Json(q.window.is_full_screen()); }},
        {"is_minimized", [](Query& q) -> base::Result<Json> { return Json(q.window.is_miniaturized()); }},
        {"is_maximized", [](Query& q) -> base::Result<Json> { return Json(q.window.is_zoomed()); }},
        {"is_focused", [](Query& q) -> base::Result<Json> { return Json(q.window.is_key()); }},
        {"is_decorated",
         [](Query& q) -> base::Result<Json> { return Json(has_style(q.window, platform::kStyleTitled)); }},
        {"is_resizable",
         [](Query& q) -> base::Result<Json> { return Json(has_style(q.window, platform::kStyleResizable)); }},
        // The zoom button follows resizability.
        {"is_maximizable",
         [](Query& q) -> base::Result<Json> { return Json(has_style(q.window, platform::kStyleResizable)); }},
        {"is_minimizable",
         [](Query& q) -> base::Result<Json> {
             return Json(has_style(q.window, platform::kStyleMiniaturizable));
         }},
        {"is_closable",
         [](Query& q) -> base::Result<Json> { return Json(has_style(q.window, platform::kStyleClosable)); }},
        {"is_visible", [](Query& q) -> base::Result<Json> { return Json(q.window.is_visible()); }},
        // The shell never disables a window.
        {"is_enabled", [](Query&) -> base::Result<Json> { return Json(true); }},
        {"is_always_on_top",
         [](Query& q) -> base::Result<Json> { return Json(q.window.is_always_on_top()); }},
        {"title", [](Query& q) -> base::Result<Json> { return Json(q.window.title()); }},
        {"current_monitor",
         [](Query& q) -> base::Result<Json> {
             // Picks the monitor under the window's centre. A frame at (100, 50) sized 800 by 600
             // is tested at (500, 350). If no monitor holds the centre, the first monitor is used;
             // the answer is null only when there are no monitors.
             const auto monitors = q.shell.platform().application().monitors();
             const auto frame = top_left_frame(q.window, monitors);
             const platform::Point centre{frame.origin.x + frame.size.width / 2,
                                          frame.origin.y + frame.size.height / 2};
             auto found = monitor_at(monitors, centre);
             if (!found && !monitors.empty())
                 found = monitors.front();
             return monitor_or_null(found);
         }},
        {"internal_toggle_maximize",
         [](Query& q) -> base::Result<Json> {
             // Only a window the user could maximise by its zoom button.
             if (has_style(q.window, platform::kStyleResizable))
                 q.window.zoom();
             // Answers null whether or not zoom ran, so a request on a non-resizable window is
             // quietly ignored.
             return Json();
         }},
    };
    return table;
}

// x and y are physical pixels, and each monitor's logical frame is scaled by its own factor before
// the test. At factor 2, a monitor at x 1440 that is 1440 wide covers x from 2880 up to, but not
// including, 5760. Edges are half-open, so a point on a shared border belongs to the monitor that
// starts there. No match gives null.
base::Result<Json> monitor_from_point(ShellAccess& shell, const Arguments& args) {
    auto x = args.number("x");
    // A missing or invalid x is answered before y is read, so only the first bad argument is
    // reported.
    if (!x)
        return std::move(x).error();
    auto y = args.number("y");
    if (!y)
        return std::move(y).error();
    for (const auto& monitor : shell.platform().application().monitors()) {
        const double scale = monitor.scale_factor;
        const auto& f = monitor.frame;
        const double left = f.origin.x * scale;
        const double top = f.origin.y * scale;
        if (x.value() >= left && x.value() < left + f.size.width * scale && y.value() >= top &&
            y.value() < top + f.size.height * scale)
            return monitor_json(monitor);
    }
    return Json();
}

// Scales by the factor of the monitor under the cursor. If no monitor holds it, the first
// monitor's factor is used, and 1.0 when there are none. A platform that gives no cursor position
// yields an error.
base::Result<Json> cursor_position(ShellAccess& shell) {
    auto& application = shell.platform().application();
    const auto position = application.cursor_position();
    if (!position)
        return base::Error{"window", "the cursor position is not available on this display"};
    const auto monitors = application.monitors();
    auto monitor = monitor_at(monitors, *position);
    const double scale =
        monitor ? monitor->scale_factor : (monitors.empty() ? 1.0 : monitors.front().scale_factor);
    return physical_position(*position, scale);
}

} // namespace

std::string window_not_found_text(const std::string& label) {
    return "window not found: " + label;
}

// For example, "activity_name" gives "`activity_name` is not supported on this platform".
std::string not_supported_text(std::string_view command) {
    return "`" + std::string(command) + "` is not supported on this platform";
}

bool WindowGroup::handle(std::string_view command_name, Invocation&& invocation) {
    const Arguments args(invocation.arguments, command_name);
    base::Result<Json> result = Json();

    if (command_name == "get_all_windows") {
        result = Json(m_shell.window_labels());
    } else if (command_name == "primary_monitor") {
        const auto monitors = m_shell.platform().application().monitors();
        // The first monitor in the platform's list is answered as the primary one; an empty list
        // gives null.
        result = monitors.empty() ? Json() : monitor_json(monitors.front());
    } else if (command_name == "available_monitors") {
        Json list = Json::array();
        for (const auto& monitor : m_shell.platform().application().monitors())
            list.push_back(monitor_json(monitor));
        result = std::move(list);
    } else if (command_name == "monitor_from_point") {
        result = monitor_from_point(m_shell, args);
    } else if (command_name == "cursor_position") {
        result = cursor_position(m_shell);
    } else if (command_name == "theme") {
        const bool dark = m_shell.platform().application().theme() == platform::Theme::Dark;
        result = Json(dark ? "dark" : "light");
    } else if (command_name == "activity_name" || command_name == "scene_identifier") {
        // These two names are recognised but always answered with the not-supported error.
        result = base::Error{"window", not_supported_text(command_name)};
    } else {
        // The query table is consulted only after the fixed names; a name in neither returns false
        // and leaves the call unhandled.
        const auto query = queries().find(command_name);
        if (query == queries().end())
            return false;
        auto label = args.optional_string("label");
        // A label of the wrong type is answered with the argument error rather than falling back
        // to the caller's window.
        if (!label) {
            result = std::move(label).error();
        } else {
            const std::string name = label.value().value_or(invocation.window_label);
            Window* window = m_shell.find_window(name);
            if (!window) {
                // A stale or unknown label is reported by name, so the caller can tell which
                // window was missing.
                result = base::Error{"window", window_not_found_text(name)};
            } else {
                Query q{m_shell, *window, args};
                result = query->second(q);
            }
        }
    }
    // Every branch that reaches here has set result, so the reply is answered exactly once,
    // whether with a value or with an error.
    answer(std::move(invocation.reply), std::move(result));
    return true;
}

} // namespace tavrin::bridge::groups

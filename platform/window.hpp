#pragma once

// Native top-level windows. The shell owns each one through a unique_ptr and
// keeps it in its window table; destroying the object releases the native
// window without asking or telling its delegate anything.

#include "platform/geometry.hpp"
#include "platform/menu.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::platform {

// Style bits with the platform's own values.
enum StyleMask : std::uint64_t {
    kStyleTitled = 1u << 0,
    kStyleClosable = 1u << 1,
    kStyleMiniaturizable = 1u << 2,
    kStyleResizable = 1u << 3,
    kStyleFullSizeContentView = 1u << 15,
};

// A decoded window icon: straight RGBA, 4 bytes per pixel, rows top-down.
struct WindowIcon {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct WindowAttributes {
    Size content_size;
    std::optional<Size> min_content_size;
    std::optional<Size> max_content_size;
    std::uint64_t style_mask = kStyleTitled | kStyleClosable | kStyleMiniaturizable | kStyleResizable;
    std::string title;
    // Answers "can become key" and "can become main".
    bool focusable = true;
    bool has_shadow = true;
    bool transparent = false;
    bool movable_by_background = false;
    bool visible_on_all_spaces = false;
    bool always_on_top = false;
    std::optional<WindowIcon> icon;
};

// Answers the system about one window. Called by the backend on the main
// thread only; the delegate must outlive the window or be detached with
// Window::set_delegate(nullptr) first.
class WindowDelegate {
public:
    virtual ~WindowDelegate() = default;

    // The system (close button, performClose) asks whether the window may
    // close. The backend closes the window only on true; the shell answers
    // false and queues a close request of its own.
    virtual bool should_close() = 0;
    // Sent once, when the native window is closing (after Window::close()).
    virtual void will_close() = 0;

    // Informational; the shell may ignore them.
    virtual void did_resize(Size /*content_size*/) {}
    virtual void did_move(Point /*origin*/) {}
    virtual void did_change_key(bool /*is_key*/) {}
    virtual void did_change_miniaturized(bool /*is_miniaturized*/) {}
};

class Window {
public:
    virtual ~Window() = default;

    // Every method: caller is the shell, main thread only.

    // A process-unique id of the native window, stable for its life.
    virtual std::uint64_t id() const = 0;
    virtual void set_delegate(WindowDelegate* delegate) = 0;

    // Centre on the main screen (the frame may exceed the screen; nothing shrinks it).
    virtual void center() = 0;
    virtual void make_key_and_order_front() = 0;
    // What the close button does: asks the delegate's should_close and closes
    // only on yes.
    virtual void perform_close() = 0;
    virtual void miniaturize() = 0;
    virtual void deminiaturize() = 0;
    virtual void zoom() = 0;
    virtual void toggle_full_screen() = 0;
    // Release and close now, without asking: the delegate's will_close follows
    // exactly once. Idempotent.
    virtual void close() = 0;

    virtual void set_title(const std::string& title) = 0;
    virtual std::string title() const = 0;
    virtual void set_min_content_size(std::optional<Size> size) = 0;

    // Frame in screen points, origin bottom-left as the platform reports it.
    virtual Rect frame() const = 0;
    virtual Size content_size() const = 0;
    virtual double backing_scale_factor() const = 0;
    virtual bool is_miniaturized() const = 0;
    virtual bool is_zoomed() const = 0;
    virtual bool is_full_screen() const = 0;
    virtual bool is_key() const = 0;
    // A minimised window is not visible.
    virtual bool is_visible() const = 0;
    // The style bits the window was created with (StyleMask).
    virtual std::uint64_t style_mask() const = 0;
    virtual bool is_always_on_top() const = 0;

    // The window's own menu (null removes it). Where the platform draws one
    // menu bar per application the menu takes that bar's place.
    virtual void set_menu(std::shared_ptr<Menu> menu) = 0;
    // Shows `menu` as a context menu over the window's content, at `position`
    // (content coordinates, logical points, origin top left) or at the
    // pointer when nullopt. Returns at once; a chosen item activates as usual.
    virtual void popup_menu(std::shared_ptr<Menu> menu, std::optional<Point> position) = 0;
};

} // namespace tavrin::platform

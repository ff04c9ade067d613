#pragma once

// An in-memory top-level window with the states the shell depends on: frame,
// key, ordered in, minimised, zoomed and full screen. The About panel is one
// of these too, without a delegate.

#include "platform/window.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::platform::headless {

class HeadlessApplication;
class HeadlessWebView;

class HeadlessWindow final : public Window {
public:
    // A panel (the About panel) belongs to the application, not to the shell.
    enum class Kind { Window, Panel };

    HeadlessWindow(HeadlessApplication& application, const WindowAttributes& attributes,
                   Kind kind = Kind::Window);
    ~HeadlessWindow() override;

    HeadlessWindow(const HeadlessWindow&) = delete;
    HeadlessWindow& operator=(const HeadlessWindow&) = delete;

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
    void set_title(const std::string& title) override { m_title = title; }
    std::string title() const override { return m_title; }
    void set_min_content_size(std::optional<Size> size) override;
    Rect frame() const override { return m_frame; }
    Size content_size() const override;
    double backing_scale_factor() const override;
    bool is_miniaturized() const override { return m_miniaturized; }
    bool is_zoomed() const override { return m_zoomed; }
    bool is_full_screen() const override { return m_full_screen; }
    bool is_key() const override;
    bool is_visible() const override;
    std::uint64_t style_mask() const override { return m_attributes.style_mask; }
    bool is_always_on_top() const override { return m_attributes.always_on_top; }
    void set_menu(std::shared_ptr<Menu> menu) override { m_menu = std::move(menu); }
    void popup_menu(std::shared_ptr<Menu> menu, std::optional<Point> position) override;

    // Test hands and inspection.
    // The close button in the title bar: what a click does.
    void click_close_button() { perform_close(); }
    // The user drags an edge to ask for this content size; the minimum holds.
    void resize_by_user(Size content_size);
    bool is_closed() const { return m_closed; }
    bool is_panel() const { return m_kind == Kind::Panel; }
    bool is_ordered_in() const { return m_ordered_in; }
    bool focusable() const { return m_attributes.focusable; }
    const WindowAttributes& attributes() const { return m_attributes; }
    std::optional<Size> min_content_size() const { return m_attributes.min_content_size; }
    // Frame size that holds the given content size under this style.
    Size frame_size_for_content(Size content) const;
    Size min_frame_size() const;
    int will_close_count() const { return m_will_close_count; }

    // The window's own menu, and the context menus shown over it, in order.
    std::shared_ptr<Menu> menu() const { return m_menu; }
    struct Popup {
        std::shared_ptr<Menu> menu;
        std::optional<Point> position;
    };
    const std::vector<Popup>& popups() const { return m_popups; }

    HeadlessWebView* web_view() const { return m_web_view; }
    void attach_web_view(HeadlessWebView* web_view) { m_web_view = web_view; }

private:
    void set_content_size(Size size);

    HeadlessApplication& m_application;
    WindowAttributes m_attributes;
    Kind m_kind;
    std::uint64_t m_id;
    WindowDelegate* m_delegate = nullptr;
    HeadlessWebView* m_web_view = nullptr;
    std::string m_title;
    Rect m_frame;
    std::optional<Rect> m_frame_before_zoom;
    std::optional<Rect> m_frame_before_full_screen;
    std::shared_ptr<Menu> m_menu;
    std::vector<Popup> m_popups;
    bool m_ordered_in = false;
    bool m_miniaturized = false;
    bool m_zoomed = false;
    bool m_full_screen = false;
    bool m_closed = false;
    int m_will_close_count = 0;
};

} // namespace tavrin::platform::headless

/*
 * Keeps a top-level window entirely in memory. Its frame, state flags, menus and popups live in
 * fields that the Window methods change directly. The application is told when the window is
 * created, brought to the front, leaves the screen or is destroyed, and it answers the questions
 * about key window, screen and hidden state. The frame is the content size plus the title-bar
 * height when the style is titled without a full-size content view. Zoom and full screen each save
 * the previous frame so that the next toggle can restore it, and delegate callbacks fire only
 * after the state has changed.
 */
#include "platform/headless/headless_window.hpp"

#include "platform/headless/headless_application.hpp"
#include "platform/headless/headless_web_view.hpp"

#include <algorithm>
#include <atomic>

namespace tavrin::platform::headless {

namespace {

// Height of a standard title bar; a full-size content view covers it.
constexpr double kTitleBarHeight = 28;

// Pre-increment makes the first id 1. The atomic gives distinct ids even when windows are built on
// several threads.
std::uint64_t next_window_id() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

} // namespace

HeadlessWindow::HeadlessWindow(HeadlessApplication& application, const WindowAttributes& attributes,
                               Kind kind)
    : m_application(application), m_attributes(attributes), m_kind(kind), m_id(next_window_id()),
      m_title(attributes.title) {
    // Minimum is applied first and maximum last, so the maximum wins when they conflict: content
    // width 500 with min 400 and max 300 gives 300.
    Size content = attributes.content_size;
    if (attributes.min_content_size) {
        content.width = std::max(content.width, attributes.min_content_size->width);
        content.height = std::max(content.height, attributes.min_content_size->height);
    }
    if (attributes.max_content_size) {
        content.width = std::min(content.width, attributes.max_content_size->width);
        content.height = std::min(content.height, attributes.max_content_size->height);
    }
    // Origin starts at (0, 0) until center() or zoom moves it.
    m_frame = {{0, 0}, frame_size_for_content(content)};
    m_application.window_created(*this);
}

HeadlessWindow::~HeadlessWindow() {
    // The attached web view is told first, while the application still knows this window.
    if (m_web_view)
        m_web_view->window_destroyed();
    m_application.window_destroyed(*this);
}

void HeadlessWindow::popup_menu(std::shared_ptr<Menu> menu, std::optional<Point> position) {
    // Recorded only: the test chooses an item of it with its own hands.
    m_popups.push_back({std::move(menu), position});
}

Size HeadlessWindow::frame_size_for_content(Size content) const {
    const auto style = m_attributes.style_mask;
    // Example: titled without a full-size content view, content 800x600 gives frame 800x628; with
    // kStyleFullSizeContentView it stays 800x600.
    const bool has_title_bar = (style & kStyleTitled) && !(style & kStyleFullSizeContentView);
    return {content.width, content.height + (has_title_bar ? kTitleBarHeight : 0)};
}

Size HeadlessWindow::content_size() const {
    const auto style = m_attributes.style_mask;
    const bool has_title_bar = (style & kStyleTitled) && !(style & kStyleFullSizeContentView);
    // Inverse of frame_size_for_content, under the same style test.
    return {m_frame.size.width, m_frame.size.height - (has_title_bar ? kTitleBarHeight : 0)};
}

Size HeadlessWindow::min_frame_size() const {
    // With no minimum this is the frame for 0x0 content, which is 0x28 when titled.
    return frame_size_for_content(m_attributes.min_content_size.value_or(Size{0, 0}));
}

double HeadlessWindow::backing_scale_factor() const {
    return m_application.screen().backing_scale_factor;
}

bool HeadlessWindow::is_key() const {
    return m_application.key_window() == this;
}

bool HeadlessWindow::is_visible() const {
    // All four conditions must hold, so hiding the application makes every window invisible.
    return m_ordered_in && !m_miniaturized && !m_closed && !m_application.is_hidden();
}

void HeadlessWindow::center() {
    // Centred on the main screen; a window larger than the screen keeps its
    // size and simply overhangs.
    const Size screen = m_application.screen().size;
    // Example: screen 1440x900 and frame 1600x628 give origin (-80, 136).
    m_frame.origin = {(screen.width - m_frame.size.width) / 2, (screen.height - m_frame.size.height) / 2};
}

void HeadlessWindow::make_key_and_order_front() {
    if (m_closed)
        return;
    m_ordered_in = true;
    m_application.window_ordered_front(*this);
}

void HeadlessWindow::perform_close() {
    // Without the closable style the request is ignored. Without a delegate nothing can veto it.
    if (m_closed || !(m_attributes.style_mask & kStyleClosable))
        return;
    if (m_delegate && !m_delegate->should_close())
        return;
    close();
}

void HeadlessWindow::miniaturize() {
    // A second miniaturize is a no-op, so the delegate is not notified twice.
    if (m_closed || m_miniaturized || !(m_attributes.style_mask & kStyleMiniaturizable))
        return;
    m_miniaturized = true;
    m_application.window_left_screen(*this);
    if (m_delegate)
        m_delegate->did_change_miniaturized(true);
}

void HeadlessWindow::deminiaturize() {
    if (m_closed || !m_miniaturized)
        return;
    m_miniaturized = false;
    // Restoring brings the window to the front through the application, just as
    // make_key_and_order_front does.
    m_application.window_ordered_front(*this);
    if (m_delegate)
        m_delegate->did_change_miniaturized(false);
}

void HeadlessWindow::zoom() {
    // Zoom is ignored while in full screen, so the saved full-screen frame stays valid.
    if (m_closed || m_full_screen)
        return;
    // Second zoom: restores the frame saved by the first.
    if (m_zoomed && m_frame_before_zoom) {
        m_frame = *m_frame_before_zoom;
        m_zoomed = false;
    } else {
        m_frame_before_zoom = m_frame;
        const Size screen = m_application.screen().size;
        // Fills the screen but never drops below the minimum frame. With screen 1440x900 and min
        // content 1600x700 titled, the frame is 1600x900.
        m_frame = {{0, 0},
                   {std::max(screen.width, min_frame_size().width),
                    std::max(screen.height, min_frame_size().height)}};
        m_zoomed = true;
    }
    if (m_delegate)
        m_delegate->did_resize(content_size());
}

void HeadlessWindow::toggle_full_screen() {
    if (m_closed)
        return;
    if (m_full_screen) {
        // With nothing saved, the current frame is kept.
        m_frame = m_frame_before_full_screen.value_or(m_frame);
        m_full_screen = false;
    } else {
        m_frame_before_full_screen = m_frame;
        // The full-screen frame is exactly the screen size and ignores the minimum.
        m_frame = {{0, 0}, m_application.screen().size};
        m_full_screen = true;
    }
    if (m_delegate)
        m_delegate->did_resize(content_size());
}

void HeadlessWindow::close() {
    if (m_closed)
        return;
    // Flags are cleared before anyone is notified, so the delegate already sees a closed,
    // invisible window.
    m_closed = true;
    m_ordered_in = false;
    m_miniaturized = false;
    m_application.window_left_screen(*this);
    // Counting lets tests check that will_close ran exactly once.
    ++m_will_close_count;
    if (auto* delegate = m_delegate)
        delegate->will_close();
}

void HeadlessWindow::set_min_content_size(std::optional<Size> size) {
    m_attributes.min_content_size = size;
    // Clearing the minimum leaves the frame as it is.
    if (!size)
        return;
    // A frame smaller than the new minimum grows to it.
    const Size min_frame = min_frame_size();
    // Compares whole frame sizes, so the title-bar height is included on both sides.
    m_frame.size.width = std::max(m_frame.size.width, min_frame.width);
    m_frame.size.height = std::max(m_frame.size.height, min_frame.height);
}

void HeadlessWindow::resize_by_user(Size requested) {
    if (m_closed || !(m_attributes.style_mask & kStyleResizable))
        return;
    // A user resize gets the same min/max clamping as a programmatic one.
    set_content_size(requested);
}

void HeadlessWindow::set_content_size(Size size) {
    if (m_attributes.min_content_size) {
        size.width = std::max(size.width, m_attributes.min_content_size->width);
        size.height = std::max(size.height, m_attributes.min_content_size->height);
    }
    if (m_attributes.max_content_size) {
        size.width = std::min(size.width, m_attributes.max_content_size->width);
        size.height = std::min(size.height, m_attributes.max_content_size->height);
    }
    m_frame.size = frame_size_for_content(size);
    // Any explicit resize drops the zoomed state, so the next zoom saves this frame instead of
    // restoring an older one.
    m_zoomed = false;
    if (m_delegate)
        m_delegate->did_resize(content_size());
}

} // namespace tavrin::platform::headless

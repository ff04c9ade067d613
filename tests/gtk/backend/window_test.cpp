// The window on GTK: the content area, not the window, is 1280 by 800, and the
// user cannot shrink it below 960 by 600; closing goes through the delegate.

#include "tests/gtk/backend/harness.hpp"
#include "tests/gtk/backend/x11_window.hpp"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

namespace tavrin::gtk_tests {
namespace {

platform::Size allocated(GtkWidget* widget) {
    return {static_cast<double>(gtk_widget_get_width(widget)),
            static_cast<double>(gtk_widget_get_height(widget))};
}

TEST(GtkWindow, ContentIsTheRequestedSizeAndStopsAtTheMinimum) {
    auto bar = install_bar();
    auto page = open_page(default_configuration());
    ASSERT_TRUE(page);
    GtkWindow* window = page->gtk_window().native();
    GtkWidget* content = page->gtk_window().content();
    GtkWidget* web_view = GTK_WIDGET(page->native());
    ASSERT_TRUE(is_x11(content)) << "these checks read X11 hints";

    // The menu bar sits outside the content area: the web view gets it all.
    EXPECT_EQ(allocated(content), (platform::Size{1280, 800}));
    EXPECT_EQ(allocated(web_view), (platform::Size{1280, 800}));
    EXPECT_EQ(page->window->content_size(), (platform::Size{1280, 800}));
    const int window_height = gtk_widget_get_height(GTK_WIDGET(window));
    EXPECT_GT(window_height, 800);
    const int chrome = window_height - 800;

    // The minimum the window manager is given holds a 960 by 600 content
    // area, and there is no maximum.
    settle(page->native());
    MinimumHint hints = normal_hints(window);
    ASSERT_TRUE(hints.present);
    EXPECT_EQ(hints.width, 960);
    EXPECT_EQ(hints.height, 600 + chrome);
    EXPECT_FALSE(hints.has_maximum);

    // Without a window manager nothing enforces the hints, so shrink it as a
    // manager would and see the content follow down to exactly the minimum.
    resize_x_window(window, hints.width, hints.height);
    spin_until([&] { return gtk_widget_get_width(content) < 1280; });
    EXPECT_EQ(allocated(content), (platform::Size{960, 600}));
    EXPECT_EQ(allocated(web_view), (platform::Size{960, 600}));
}

TEST(GtkWindow, PageTitleNeverChangesTheWindowTitle) {
    auto page = open_page(default_configuration());
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->load(dashboard().url("/dashboard")));
    EXPECT_TRUE(wait_for_title(*page->web_view, "Test dashboard"));
    ASSERT_TRUE(eval_json(page->native(), "document.title = 'Changed by the page'; 1"));
    EXPECT_TRUE(wait_for_title(*page->web_view, "Changed by the page"));
    settle(page->native());
    EXPECT_EQ(page->window->title(), "Tavrin One");
    EXPECT_STREQ(gtk_window_get_title(page->gtk_window().native()), "Tavrin One");
}

class RecordingDelegate final : public platform::WindowDelegate {
public:
    explicit RecordingDelegate(bool allow) : m_allow(allow) {}
    bool should_close() override {
        ++asked;
        return m_allow;
    }
    void will_close() override { ++closed; }
    int asked = 0;
    int closed = 0;

private:
    bool m_allow;
};

TEST(GtkWindow, CloseRequestIsAskedAndOnlyTheShellReleasesTheWindow) {
    struct Row {
        const char* name;
        bool delegate_allows;
        int expected_closed;
    };
    const Row rows[] = {
        {"shell queues the request and keeps the window", false, 0},
        {"shell agrees at once", true, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto page = open_page(default_configuration());
        ASSERT_TRUE(page);
        RecordingDelegate delegate(row.delegate_allows);
        page->window->set_delegate(&delegate);
        // What the title bar's close button does.
        gtk_window_close(page->gtk_window().native());
        settle(page->native());
        EXPECT_EQ(delegate.asked, 1);
        EXPECT_EQ(delegate.closed, row.expected_closed);
        EXPECT_EQ(gtk_widget_get_visible(GTK_WIDGET(page->gtk_window().native())), row.expected_closed == 0);

        // The shell's later release: will_close follows exactly once.
        page->window->close();
        page->window->close();
        EXPECT_EQ(delegate.closed, 1);
        page->window->set_delegate(nullptr);
    }
}

} // namespace
} // namespace tavrin::gtk_tests

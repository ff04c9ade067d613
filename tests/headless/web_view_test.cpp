// How the shell's web view treats pages: navigation decisions, scripts run
// before and after the first commit, and the reload after a crash.

#include "shell_harness.hpp"

#include <gtest/gtest.h>

namespace tavrin::testing {
namespace {

using platform::NavigationPolicy;

TEST(WebView, NavigationDecisions) {
    struct Row {
        const char* url;
        bool is_download;
        bool is_main_frame;
        NavigationPolicy expected;
    };
    // Only downloads are cancelled. Every other request is allowed, whatever its URL or frame,
    // even text that is not a URL.
    const Row rows[] = {
        {"https://dashboard.test/dashboard", false, true, NavigationPolicy::Allow},
        {"https://elsewhere.example/page", false, true, NavigationPolicy::Allow},
        {"shell://localhost/index.html", false, true, NavigationPolicy::Allow},
        {"https://elsewhere.example/frame", false, false, NavigationPolicy::Allow},
        {"not a url at all", false, true, NavigationPolicy::Allow},
        {"https://dashboard.test/report.pdf", true, true, NavigationPolicy::Cancel},
        {"garbage", true, false, NavigationPolicy::Cancel},
    };
    ShellHarness shell;
    shell.start_and_launch();
    HeadlessWebView* view = shell.main_web_view();
    ASSERT_TRUE(view);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        // Each row is handed to the web view's navigation handler as the URL, whether it is a
        // download, and whether it is the main frame.
        EXPECT_EQ(view->ask_navigation({row.url, row.is_download, row.is_main_frame}), row.expected);
    }
}

TEST(WebView, ScriptsRunInOrderAtTheFirstCommitThenAtOnce) {
    ShellHarness shell;
    shell.start_and_launch();
    HeadlessWebView* view = shell.main_web_view();
    auto* controller = shell.application().web_view("main");
    ASSERT_TRUE(view && controller);

    // Scripts run before the first commit are held rather than evaluated.
    controller->run_script("first()");
    controller->run_script("second()");
    EXPECT_TRUE(view->evaluated_scripts().empty());

    // The first commit releases the held scripts in the order they were submitted.
    view->commit_load();
    EXPECT_EQ(view->evaluated_scripts(), (std::vector<std::string>{"first()", "second()"}));

    controller->run_script("third()");
    // A script run after the first commit is evaluated at once. A later commit does not replay
    // anything, so "third()" appears only once.
    view->commit_load();
    EXPECT_EQ(view->evaluated_scripts(), (std::vector<std::string>{"first()", "second()", "third()"}));
}

TEST(WebView, AfterTheContentProcessEndsThePageReloadsWithEveryScript) {
    ShellHarness shell;
    shell.start_and_launch();
    HeadlessWebView* view = shell.main_web_view();
    ASSERT_TRUE(view);
    view->commit_load();
    view->finish_load();

    // Ending the content process triggers exactly one reload.
    view->end_content_process();
    EXPECT_EQ(view->reload_count(), 1);
    view->commit_load();
    ASSERT_EQ(view->documents().size(), 2u);
    // After the reload commits, the new document carries the same injected scripts as the first
    // one, and the page stays on the dashboard URL.
    EXPECT_EQ(view->documents()[0], view->documents()[1]);
    EXPECT_EQ(view->url(), kTestDashboardUrl);
}

} // namespace
} // namespace tavrin::testing

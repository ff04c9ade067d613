// The window builder against a stand-in application on the headless backend.

#include "platform/headless/headless_platform.hpp"
#include "window/create_main_window.hpp"
#include "window/main_window_spec.hpp"
#include "window/window_builder.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace tavrin::window {
namespace {

using platform::headless::HeadlessOptions;
using platform::headless::HeadlessPlatform;

// Records every host call the builder makes in `log` and keeps whatever register_window hands
// over, so tests can check both the order of calls and that nothing was kept after a failure.
class FakeHost final : public WindowHost {
public:
    explicit FakeHost(HeadlessPlatform& headless) : m_platform(headless) {}

    platform::Platform& platform() override { return m_platform; }
    // A label counts as used when it was registered during the test or preset in taken_windows,
    // which lets a row fake a clash without building a real window.
    bool has_window(const std::string& label) const override {
        return windows.contains(label) || taken_windows.contains(label);
    }
    bool has_web_view(const std::string& label) const override {
        return web_views.contains(label) || taken_web_views.contains(label);
    }
    std::optional<IconPixels> default_window_icon() const override { return icon; }
    webview::WebViewDescription describe_web_view(const std::string& window_label, const std::string& label,
                                                  std::string url) override {
        webview::WebViewDescription description;
        description.window_label = window_label;
        description.label = label;
        description.url = std::move(url);
        // Two fixed scripts let the main-window test check that these come before the program's
        // own script.
        description.shell_scripts = {"shell-1", "shell-2"};
        return description;
    }
    webview::WebViewHooks web_view_hooks(const std::string&, const std::string&,
                                         const std::string&) override {
        webview::WebViewHooks hooks;
        // Both handlers do nothing; they exist so a HeadlessOptions row that refuses the "ipc"
        // scheme makes web view creation fail.
        hooks.scheme_handlers["ipc"] = [](platform::SchemeRequest, platform::SchemeResponder) {};
        hooks.scheme_handlers["shell"] = [](platform::SchemeRequest, platform::SchemeResponder) {};
        return hooks;
    }
    void attach_window(platform::Window&, const std::string& label) override {
        log.push_back("attach " + label);
    }
    void detach_window(platform::Window&) override { log.push_back("detach"); }
    // Takes ownership of the window and its controller; the failure test reads `windows` to prove
    // that nothing got this far.
    void register_window(const std::string& label, std::unique_ptr<platform::Window> window,
                         std::unique_ptr<webview::WebViewController> web_view) override {
        log.push_back("register " + label);
        windows[label] = std::move(window);
        web_views[label] = std::move(web_view);
    }
    // Ends the whole test process, since the override is declared not to return.
    [[noreturn]] void fatal_error(const std::string&, base::SourceLocation) override { std::abort(); }
    void announce_created(const std::string& kind, const std::string& label) override {
        log.push_back("created " + kind + " " + label);
    }

    // Labels a row marks as already used, checked alongside the maps below by has_window and
    // has_web_view.
    std::set<std::string> taken_windows;
    std::set<std::string> taken_web_views;
    std::optional<IconPixels> icon;
    std::map<std::string, std::unique_ptr<platform::Window>> windows;
    std::map<std::string, std::unique_ptr<webview::WebViewController>> web_views;
    std::vector<std::string> log;

private:
    HeadlessPlatform& m_platform;
};

// A 32×32 icon at four bytes per pixel: 32 * 32 * 4 = 4096 bytes, all set to the same value.
const std::vector<std::uint8_t> kIconPixels(32 * 32 * 4, 0x7f);

TEST(WindowBuilder, BuildFailuresCarryTheirTextsAndLeaveNoWindow) {
    struct Row {
        const char* cause;
        std::string label;
        std::set<std::string> taken_windows;
        std::set<std::string> taken_web_views;
        HeadlessOptions options;
        std::optional<IconPixels> icon;
        std::string error; // the whole text, or its beginning when it ends in ": "
    };
    // Options for the two rows where the headless backend itself fails: no window at all, or a web
    // view engine that refuses the "ipc" scheme.
    HeadlessOptions no_window;
    no_window.fail_window_creation = true;
    HeadlessOptions refused_ipc;
    refused_ipc.refused_schemes = {"ipc"};
    const Row rows[] = {
        {"window label taken", "main", {"main"}, {}, {}, {}, "a window with label `main` already exists"},
        {"web view label taken", "main", {}, {"main"}, {}, {}, "a webview with label `main` already exists"},
        {"both taken: the web view is checked first",
         "main",
         {"main"},
         {"main"},
         {},
         {},
         "a webview with label `main` already exists"},
        {"label breaks the rule",
         "main window",
         {},
         {},
         {},
         {},
         "runtime error: Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`."},
        {"the platform makes no window",
         "main",
         {},
         {},
         no_window,
         {},
         "runtime error: failed to create window"},
        {"the engine refuses a scheme",
         "main",
         {},
         {},
         refused_ipc,
         {},
         "runtime error: failed to create webview: "},
        {"icon bytes do not fit its size",
         "main",
         {},
         {},
         {},
         IconPixels{kIconPixels.data(), 100, 32, 32},
         "invalid icon: "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.cause);
        // Each row gets a fresh platform and host, with the platform declared first because the
        // host holds a reference to it.
        HeadlessPlatform headless(row.options);
        FakeHost host(headless);
        host.taken_windows = row.taken_windows;
        host.taken_web_views = row.taken_web_views;
        host.icon = row.icon;
        // build() must fail before anything is registered, whichever check trips.
        auto built = WindowBuilder(host, row.label, "https://dashboard.test/dashboard").build();
        ASSERT_FALSE(built);
        // A row whose expected text ends in ": " only fixes the prefix, since the text after it is
        // not set by the test.
        if (row.error.ends_with(": "))
            EXPECT_TRUE(built.error().message.starts_with(row.error)) << built.error().message;
        else
            EXPECT_EQ(built.error().message, row.error);
        // A failure may leave platform windows behind, but each must be closed and none handed to
        // the host.
        EXPECT_TRUE(host.windows.empty());
        for (auto* window : headless.app().windows())
            EXPECT_TRUE(window->is_closed());
    }
}

TEST(WindowBuilder, MainWindowIsBuiltRegisteredAndAnnouncedInOrder) {
    HeadlessPlatform headless;
    FakeHost host(headless);
    // The byte count matches 32×32×4 here, unlike the failing row that declares 100 bytes for the
    // same size.
    host.icon = IconPixels{kIconPixels.data(), kIconPixels.size(), 32, 32};
    // "banner()" is passed as the program's own script and must come after the host's two shell
    // scripts.
    ASSERT_TRUE(create_main_window(host, {"https://dashboard.test/dashboard", "banner()"}));

    // The window is attached before it is registered, and the web view is announced before its
    // window.
    EXPECT_EQ(host.log, (std::vector<std::string>{"attach main", "register main", "created webview main",
                                                  "created window main"}));
    // The headless backend finds the window by its title, so this also checks the main window's
    // title.
    auto* window = headless.window_titled("Tavrin One");
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->is_key());
    EXPECT_EQ(window->attributes().style_mask, MainWindowSpec{}.style_mask());
    ASSERT_TRUE(window->attributes().icon);
    EXPECT_EQ(window->attributes().icon->rgba, kIconPixels);
    ASSERT_TRUE(window->web_view());
    const auto& scripts = window->web_view()->configuration().user_scripts;
    // Three scripts: the two from describe_web_view, in order, then "banner()".
    ASSERT_EQ(scripts.size(), 3u);
    EXPECT_EQ(scripts[0].source, "shell-1");
    EXPECT_EQ(scripts[1].source, "shell-2");
    EXPECT_EQ(scripts[2].source, "banner()");
    EXPECT_TRUE(headless.app().is_active());
}

TEST(MainWindowSpec, StyleMaskIsTitledClosableMiniaturizableResizableFullSizeContent) {
    // Pins the combined mask value so that a change to the spec's flags shows up here.
    EXPECT_EQ(MainWindowSpec{}.style_mask(), 32783u);
}

} // namespace
} // namespace tavrin::window

// Start-up and launch on the headless backend: what exists before the loop
// runs, the ready event and the setup hook, and the main window it builds.

#include "bridge/channel.hpp"
#include "shell_harness.hpp"
#include "webview/scripts/page_scripts.hpp"

#include <gtest/gtest.h>
#include <string_view>

namespace tavrin::testing {
namespace {

// The characters a bridge key may contain.
constexpr std::string_view kZ85Alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

// A valid key is exactly 20 characters long and every character is in the alphabet above. An empty
// or longer string fails.
bool is_bridge_key(const std::string& key) {
    return key.size() == 20 && key.find_first_not_of(kZ85Alphabet) == std::string::npos;
}

// start() alone builds the menu bar, the command groups and the shared state, but it does not
// launch. So no window exists yet and the app is not marked launched.
TEST(Startup, BeforeTheLoopRunsTheMenuBarAndAllGroupsExistButNoWindow) {
    ShellHarness shell;
    shell.start();

    EXPECT_TRUE(shell.platform.app().main_menu());
    EXPECT_TRUE(shell.platform.app().windows().empty());
    EXPECT_FALSE(shell.platform.app().launched());

    std::vector<std::string> identifiers;
    for (const auto& group : shell.application().groups().groups())
        identifiers.emplace_back(group->identifier());
    // The groups must appear in exactly this registration order, including the internal
    // "__channel__" group last.
    EXPECT_EQ(identifiers, (std::vector<std::string>{"path", "event", "window", "webview", "app", "resources",
                                                     "image", "menu", "__channel__"}));
    EXPECT_TRUE(shell.application().state<bridge::ChannelPayloadQueue>());
    EXPECT_EQ(shell.application().state<bridge::ChannelPayloadQueue>()->size(), 0u);
    EXPECT_TRUE(shell.application().current_menu());
    EXPECT_EQ(shell.platform.app().activation_policy(), platform::ActivationPolicy::Regular);
}

// Two separate start-ups must each make a well-formed key, and the two keys must differ. A fixed
// or reused key would fail this test.
TEST(Startup, TwoRunsMakeTwoDifferentBridgeKeys) {
    ShellHarness first;
    first.start();
    ShellHarness second;
    second.start();
    const auto& a = first.application().bridge_key();
    const auto& b = second.application().bridge_key();
    EXPECT_TRUE(is_bridge_key(a)) << a;
    EXPECT_TRUE(is_bridge_key(b)) << b;
    EXPECT_NE(a, b);
}

// After launch the app has been activated at least once and the setup hook has run exactly once.
// The hook is marked as taken so it cannot run again.
TEST(Startup, LaunchActivatesThenTheSetupHookOpensTheMainWindowOnce) {
    ShellHarness shell;
    shell.start_and_launch();

    EXPECT_GE(shell.platform.app().activation_count(), 1);
    EXPECT_TRUE(shell.platform.app().is_active());
    ASSERT_TRUE(shell.main_window());
    EXPECT_EQ(shell.application().setup_hook_runs(), 1);
    EXPECT_TRUE(shell.application().setup_hook_taken());

    // A second launch notification must neither deliver ready again nor rerun the hook.
    shell.shell->loop().did_finish_launching();
    shell.platform.app().run_until_idle();
    EXPECT_EQ(shell.application().setup_hook_runs(), 1);
    EXPECT_EQ(shell.count(RunEvent::Kind::Ready), 1u);
    EXPECT_EQ(shell.platform.app().windows().size(), 1u);
}

TEST(Startup, MainWindowHasItsFixedAttributes) {
    ShellHarness shell;
    shell.start_and_launch();
    HeadlessWindow* window = shell.main_window();
    ASSERT_TRUE(window);

    EXPECT_EQ(window->title(), "Tavrin One");
    EXPECT_EQ(window->content_size(), (platform::Size{1280, 800}));
    EXPECT_EQ(window->min_content_size(), (platform::Size{960, 600}));
    // The style mask value is fixed and checked as a single number.
    EXPECT_EQ(window->attributes().style_mask, 32783u);
    EXPECT_TRUE(window->focusable());
    EXPECT_TRUE(window->is_visible());
    EXPECT_TRUE(window->is_key());
    EXPECT_FALSE(window->is_zoomed());
    EXPECT_FALSE(window->is_full_screen());
    ASSERT_TRUE(window->attributes().icon);
    EXPECT_EQ(window->attributes().icon->width, 32u);
    // 4096 bytes of RGBA data at 32 pixels wide is consistent with a 32 × 32 icon at four bytes
    // per pixel.
    EXPECT_EQ(window->attributes().icon->rgba.size(), 4096u);

    // Centred on the default 1440 x 900 screen.
    EXPECT_EQ(window->frame().origin, (platform::Point{80, 50}));
    // Logical points: twice as many pixels at a backing scale factor of 2.
    EXPECT_EQ(window->content_size().width * window->backing_scale_factor(), 2560);
    EXPECT_EQ(window->content_size().height * window->backing_scale_factor(), 1600);

    EXPECT_TRUE(shell.application().window("main"));
    EXPECT_TRUE(shell.application().web_view("main"));
    using Announcement = std::pair<std::string, std::string>;
    // The web view is announced before its window, both under the label "main".
    EXPECT_EQ(shell.application().announcements(),
              (std::vector<Announcement>{{"webview", "main"}, {"window", "main"}}));
}

TEST(Startup, WebViewLoadsTheDashboardWithTheScriptsInOrderAndTheBannerLast) {
    ShellHarness shell;
    shell.start_and_launch();
    HeadlessWebView* view = shell.main_web_view();
    ASSERT_TRUE(view);

    EXPECT_EQ(view->loaded_urls(), std::vector<std::string>{kTestDashboardUrl});
    const auto& configuration = view->configuration();
    EXPECT_EQ(configuration.message_handler_name, "ipc");
    EXPECT_TRUE(configuration.scheme_handlers.contains("ipc"));
    EXPECT_TRUE(configuration.scheme_handlers.contains("shell"));

    const auto& scripts = configuration.user_scripts;
    // At least six scripts are needed so that indices 0 to 4 and the last one all exist. With
    // exactly six, the group range below is empty.
    ASSERT_GE(scripts.size(), 6u);
    for (const auto& script : scripts) {
        EXPECT_TRUE(script.main_frame_only);
        EXPECT_EQ(script.injection_time, platform::ScriptInjectionTime::DocumentStart);
    }
    EXPECT_EQ(scripts[0].source, webview::IpcEntryScript);
    EXPECT_EQ(scripts[1].source, webview::ShellMarkerScript);
    // The transport carries this launch's key (escaped as a script literal).
    auto transport = webview::render_bridge_transport_script(shell.application().bridge_key());
    ASSERT_TRUE(transport);
    EXPECT_EQ(scripts[2].source, transport.value());
    EXPECT_EQ(scripts[4].source, webview::BridgeCoreScript);
    EXPECT_EQ(scripts.back().source, webview::OfflineBannerScript);
    // The banner's length is fixed as well as its text.
    EXPECT_EQ(scripts.back().source.size(), 978u);
    // The command groups' scripts in registration order, between core and banner.
    std::vector<std::string> groups;
    // The scripts from index 5 up to, but not including, the last are the command groups' scripts.
    // Index 3 is not checked.
    for (auto it = scripts.begin() + 5; it != scripts.end() - 1; ++it)
        groups.push_back(it->source);
    std::vector<std::string> expected;
    for (auto name : {"path", "event", "window", "webview"}) {
        // A group without a script of its own adds nothing, so only the groups that have one are
        // expected, in this order.
        if (auto script = webview::command_group_script(name))
            expected.emplace_back(*script);
    }
    EXPECT_EQ(groups, expected);
}

TEST(Startup, OnAScreenSmallerThanTheWindowItKeepsItsSizeAndIsStillCentred) {
    HeadlessOptions options;
    options.screen.size = {1024, 700};
    ShellHarness shell(options);
    shell.start_and_launch();
    HeadlessWindow* window = shell.main_window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->content_size(), (platform::Size{1280, 800}));
    // Centring still applies when the screen is smaller, so the origin goes negative: (1024 −
    // 1280) / 2 = −128 and (700 − 800) / 2 = −50.
    EXPECT_EQ(window->frame().origin, (platform::Point{-128, -50}));
}

TEST(Startup, DraggingAnEdgeInwardStopsAtTheMinimumAndThereIsNoMaximum) {
    ShellHarness shell;
    shell.start_and_launch();
    HeadlessWindow* window = shell.main_window();
    ASSERT_TRUE(window);
    // Asking for 500 × 300 is raised to the 960 × 600 minimum in both dimensions. The much larger
    // size below is taken as asked.
    window->resize_by_user({500, 300});
    EXPECT_EQ(window->content_size(), (platform::Size{960, 600}));
    window->resize_by_user({5000, 3000});
    EXPECT_EQ(window->content_size(), (platform::Size{5000, 3000}));
}

} // namespace
} // namespace tavrin::testing

// The life cycle on the headless backend: the four ways to close the window,
// Quit, the About panel, reopen, hiding, and posting from other threads.

#include "menu/menu_event.hpp"
#include "shell_harness.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace tavrin::testing {
namespace {

using platform::kModifierCommand;
using platform::kModifierControl;

// Each entry pairs a trace label with an action that asks the shell to close its main window.
// Every way runs on a fresh harness, so no state carries over from one way to the next.
struct CloseWay {
    const char* name;
    std::function<void(ShellHarness&)> close;
};

// Each of the four ways must produce the same tail: one CloseRequested, one Destroyed, one
// ExitRequested and one Exit. The exit sequence must run once, loop control must be Exit with
// status 0, and no window or web view may remain under "main".
TEST(Lifecycle, EveryWayOfClosingTheWindowEndsWithStatusZeroAfterOneExitSequence) {
    const CloseWay ways[] = {
        {"close button", [](ShellHarness& s) { s.main_window()->click_close_button(); }},
        {"File > Close Window",
         [](ShellHarness& s) {
             s.platform.app().choose_menu_item({"File", "Close Window"});
         }},
        {"Window > Close Window",
         [](ShellHarness& s) {
             s.platform.app().choose_menu_item({"Window", "Close Window"});
         }},
        {"Command-W", [](ShellHarness& s) { s.platform.app().press_key_equivalent("w", kModifierCommand); }},
    };
    // A new ShellHarness is built on each pass, so counts such as exit_sequences_run start from
    // zero for every way.
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ShellHarness shell;
        shell.start_and_launch();
        ASSERT_TRUE(shell.main_window());

        way.close(shell);
        // The close only requests the exit. The loop must run until it stops, and finish() then
        // collects the status; skipping either step leaves exit_statuses empty.
        ASSERT_TRUE(shell.run_until_stopped());
        shell.finish();

        EXPECT_EQ(shell.count(RunEvent::WindowEventKind::CloseRequested), 1u);
        EXPECT_EQ(shell.count(RunEvent::WindowEventKind::Destroyed), 1u);
        EXPECT_EQ(shell.count(RunEvent::Kind::ExitRequested), 1u);
        EXPECT_EQ(shell.count(RunEvent::Kind::Exit), 1u);
        EXPECT_EQ(shell.shell->loop().exit_sequences_run(), 1);
        // LoopControl is compared as a whole, so a wrong kind or a nonzero status both fail here.
        EXPECT_EQ(shell.shell->loop().control(), (app::LoopControl{app::LoopControl::Kind::Exit, 0}));
        EXPECT_EQ(shell.exit_statuses, std::vector<int>{0});
        EXPECT_FALSE(shell.main_window());
        EXPECT_FALSE(shell.application().window("main"));
        EXPECT_FALSE(shell.application().web_view("main"));
        // The exit event is the last the application sees: the handler is dropped.
        ASSERT_FALSE(shell.events.empty());
        EXPECT_EQ(shell.events.back().kind, RunEvent::Kind::Exit);
    }
}

// Quit takes a different path from closing. The window stays miniaturized and never closes, and no
// CloseRequested or ExitRequested is recorded, yet status 0 and one Exit event still appear.
TEST(Lifecycle, QuitWhileMinimisedEndsAtOnceWithoutACloseRequest) {
    ShellHarness shell;
    shell.start_and_launch();
    HeadlessWindow* window = shell.main_window();
    ASSERT_TRUE(window);
    // Command-M miniaturizes the main window, which is the state this test quits from.
    shell.platform.app().press_key_equivalent("m", kModifierCommand);
    ASSERT_TRUE(window->is_miniaturized());

    // There is no run_until_stopped here: exit_statuses already holds 0 when the menu choice
    // returns, unlike on the close path.
    ASSERT_TRUE(shell.platform.app().choose_menu_item({"Tavrin One", "Quit Tavrin One"}));

    EXPECT_EQ(shell.exit_statuses, std::vector<int>{0});
    EXPECT_EQ(shell.count(RunEvent::Kind::Exit), 1u);
    EXPECT_EQ(shell.count(RunEvent::WindowEventKind::CloseRequested), 0u);
    EXPECT_EQ(shell.count(RunEvent::Kind::ExitRequested), 0u);
    EXPECT_TRUE(window->is_miniaturized());
    EXPECT_FALSE(window->is_closed());
}

// Command-Q runs the exit sequence once with no close request, and the status is recorded by the
// time press_key_equivalent returns.
TEST(Lifecycle, CommandQTerminatesThroughTheSystemWithStatusZero) {
    ShellHarness shell;
    shell.start_and_launch();
    ASSERT_TRUE(shell.platform.app().press_key_equivalent("q", kModifierCommand));
    EXPECT_EQ(shell.exit_statuses, std::vector<int>{0});
    EXPECT_EQ(shell.shell->loop().exit_sequences_run(), 1);
    EXPECT_EQ(shell.count(RunEvent::WindowEventKind::CloseRequested), 0u);
}

// While the About panel is key, both File > Close Window and Command-W act on the panel alone. The
// panel goes away, the main window becomes key again, and no stop or exit status follows.
TEST(Lifecycle, CloseWindowWhileTheAboutPanelIsKeyClosesOnlyThePanel) {
    const CloseWay ways[] = {
        {"File > Close Window",
         [](ShellHarness& s) {
             s.platform.app().choose_menu_item({"File", "Close Window"});
         }},
        {"Command-W", [](ShellHarness& s) { s.platform.app().press_key_equivalent("w", kModifierCommand); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ShellHarness shell;
        shell.start_and_launch();
        ASSERT_TRUE(shell.platform.app().choose_menu_item({"Tavrin One", "About Tavrin One"}));
        auto* panel = shell.platform.app().about_panel();
        ASSERT_TRUE(panel);
        EXPECT_TRUE(panel->is_key());
        // The panel options must carry the application's name and version, checked here as "Tavrin
        // One" and "0.1.0".
        auto options = shell.platform.app().about_panel_options();
        ASSERT_TRUE(options);
        EXPECT_EQ(options->application_name, "Tavrin One");
        EXPECT_EQ(options->application_version, "0.1.0");

        way.close(shell);
        // Closing the panel may post work, so the app runs until idle before its state is checked.
        shell.platform.app().run_until_idle();

        EXPECT_FALSE(shell.platform.app().about_panel());
        ASSERT_TRUE(shell.main_window());
        EXPECT_TRUE(shell.main_window()->is_key());
        EXPECT_EQ(shell.count(RunEvent::WindowEventKind::CloseRequested), 0u);
        EXPECT_FALSE(shell.platform.app().stop_requested());
        EXPECT_TRUE(shell.exit_statuses.empty());
    }
}

// With the only window miniaturized, a Dock click returns false and leaves the window as it was.
// The shell still receives one Reopen event, with has_visible_windows false.
TEST(Lifecycle, DockClickWithTheWindowMinimisedChangesNothing) {
    ShellHarness shell;
    shell.start_and_launch();
    HeadlessWindow* window = shell.main_window();
    ASSERT_TRUE(window);
    window->miniaturize();

    EXPECT_FALSE(shell.platform.app().click_dock_icon());
    shell.platform.app().run_until_idle();

    EXPECT_TRUE(window->is_miniaturized());
    EXPECT_EQ(shell.platform.app().windows().size(), 1u);
    ASSERT_EQ(shell.count(RunEvent::Kind::Reopen), 1u);
    // The Reopen count was asserted to be 1 just above, so this iterator is never end() when it is
    // dereferenced.
    auto reopen = std::find_if(shell.events.begin(), shell.events.end(),
                               [](const RunEvent& e) { return e.kind == RunEvent::Kind::Reopen; });
    EXPECT_FALSE(reopen->has_visible_windows);

    // Restoring it from the Dock brings it back.
    window->deminiaturize();
    EXPECT_TRUE(window->is_visible());
    // The same click now returns true because a visible window exists.
    EXPECT_TRUE(shell.platform.app().click_dock_icon());
}

// Command-C and Command-Shift-Z reach the web view as Copy and Redo. Command-Control-F toggles
// full screen on and then off, Window > Zoom zooms, and Command-H hides the app without closing
// the window or exiting.
TEST(Lifecycle, StandardActionsReachTheFirstResponderThatHandlesThem) {
    ShellHarness shell;
    shell.start_and_launch();
    HeadlessWindow* window = shell.main_window();
    HeadlessWebView* view = shell.main_web_view();
    ASSERT_TRUE(window && view);
    auto& app = shell.platform.app();

    app.press_key_equivalent("c", kModifierCommand);
    app.press_key_equivalent("z", kModifierCommand | platform::kModifierShift);
    // Only the two edit commands appear, in the order the keys were pressed.
    EXPECT_EQ(view->edit_commands(),
              (std::vector<platform::EditCommand>{platform::EditCommand::Copy, platform::EditCommand::Redo}));

    app.press_key_equivalent("f", kModifierCommand | kModifierControl);
    EXPECT_TRUE(window->is_full_screen());
    app.press_key_equivalent("f", kModifierCommand | kModifierControl);
    EXPECT_FALSE(window->is_full_screen());
    app.choose_menu_item({"Window", "Zoom"});
    EXPECT_TRUE(window->is_zoomed());

    // Edit actions with the About panel key reach nobody and change nothing.
    app.choose_menu_item({"Tavrin One", "About Tavrin One"});
    app.press_key_equivalent("v", kModifierCommand);
    // The count is still two, because the Command-V sent while the About panel was key never
    // reached the view.
    EXPECT_EQ(view->edit_commands().size(), 2u);

    app.press_key_equivalent("h", kModifierCommand);
    // is_hidden is already true here. run_until_idle then lets queued work run before the checks
    // that the window stayed open and no exit was recorded.
    EXPECT_TRUE(app.is_hidden());
    app.run_until_idle();
    EXPECT_FALSE(window->is_closed());
    EXPECT_TRUE(shell.exit_statuses.empty());
    // No item of the default bar ever produces a menu event.
    EXPECT_EQ(shell.count(RunEvent::Kind::Menu), 0u);
}

// Appends its name to a shared log when close() is called, so a test can read the order in which
// resource tables release their entries.
class LoggedResource final : public bridge::Resource {
public:
    LoggedResource(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void close() override { m_log.push_back(m_name); }

private:
    // Held by reference, so the vector passed in must stay alive for as long as close() might be
    // called.
    std::vector<std::string>& m_log;
    std::string m_name;
};

// One logged resource goes into each of the three tables. After Quit the log reads application,
// window, web view. After a close only the application entry is logged.
TEST(Lifecycle, TheExitSequenceReleasesPageObjectsApplicationFirstThenWindowsThenWebViews) {
    struct Way {
        const char* name;
        std::function<void(ShellHarness&)> end;
    };
    const Way ways[] = {
        {"quit", [](ShellHarness& s) { s.platform.app().press_key_equivalent("q", kModifierCommand); }},
        {"close",
         [](ShellHarness& s) {
             s.main_window()->click_close_button();
             // The close way drives the loop to a stop and collects the status itself, so both
             // ways reach the checks below in the same state.
             s.run_until_stopped();
             s.finish();
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ShellHarness shell;
        shell.start_and_launch();
        std::vector<std::string> released;
        auto& app = shell.application();
        // Both per-label tables must exist before anything is added to them, and each add must
        // return true.
        ASSERT_TRUE(app.window_resources("main") && app.web_view_resources("main"));
        // Added in the reverse of the expected release order.
        ASSERT_TRUE(
            app.web_view_resources("main")->add(std::make_shared<LoggedResource>(released, "webview")));
        ASSERT_TRUE(app.window_resources("main")->add(std::make_shared<LoggedResource>(released, "window")));
        ASSERT_TRUE(app.resources().add(std::make_shared<LoggedResource>(released, "application")));

        way.end(shell);
        EXPECT_EQ(shell.exit_statuses, std::vector<int>{0});
        // Comparing against a string_view compares contents, not the pointer to the label.
        if (std::string_view(way.name) == "quit")
            EXPECT_EQ(released, (std::vector<std::string>{"application", "window", "webview"}));
        else // the window and its web view went with the window itself
            EXPECT_EQ(released, (std::vector<std::string>{"application"}));
    }
}

// dispatch_menu_event runs on a second thread, which is joined before the main thread spins.
// spin_until must then see one Menu event carrying the posted id.
TEST(Lifecycle, MenuIdsPostedFromAnotherThreadWakeTheLoop) {
    ShellHarness shell;
    shell.start_and_launch();
    std::thread poster([] { menu::dispatch_menu_event("page-item-7"); });
    poster.join();
    ASSERT_TRUE(shell.platform.app().spin_until([&] { return shell.count(RunEvent::Kind::Menu) == 1; }));
    // spin_until succeeded only once a Menu event was counted, so find_if never returns end()
    // here.
    auto menu_event = std::find_if(shell.events.begin(), shell.events.end(),
                                   [](const RunEvent& e) { return e.kind == RunEvent::Kind::Menu; });
    EXPECT_EQ(menu_event->menu_id, "page-item-7");
}

// A task posted through the loop from a worker thread must run on the main thread. The flags can
// be plain bools because the task writes them on the main thread and they are read there after
// spin_until.
TEST(Lifecycle, WorkPostedFromAnotherThreadRunsOnTheMainThread) {
    ShellHarness shell;
    shell.start_and_launch();
    bool ran_on_main = false;
    bool done = false;
    // The worker only posts the task; it never touches the flags itself.
    std::thread worker([&] {
        shell.shell->loop().post([&] {
            ran_on_main = shell.platform.app().is_main_thread();
            done = true;
        });
    });
    worker.join();
    ASSERT_TRUE(shell.platform.app().spin_until([&] { return done; }));
    EXPECT_TRUE(ran_on_main);
}

} // namespace
} // namespace tavrin::testing

// What reaches pages without being asked for: the close request of their
// window, file drags, emitted events, application events and the ids of
// chosen menu items; and how long listeners live.

#include "page_calls.hpp"

#include <gtest/gtest.h>

namespace tavrin::testing {
namespace {

using Json = nlohmann::json;

class GroupEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        shell.start_and_launch();
        view = shell.main_web_view();
        ASSERT_TRUE(view);
        view->commit_load();
    }

    // call returns an empty optional when no answer arrives. That case records a failure here, and
    // a default Answer is returned so the test can go on reading fields.
    Answer must_call(const std::string& command, const Json& args, const std::string& page = kLocalPage) {
        auto answer = call(shell, command, args, page);
        EXPECT_TRUE(answer.has_value()) << command;
        return answer.value_or(Answer{});
    }
    // Runs the application loop until nothing is queued, so event deliveries scheduled by a call
    // or a platform action have been evaluated before the checks.
    void settle() { shell.platform.app().run_until_idle(); }

    ShellHarness shell;
    HeadlessWebView* view = nullptr;
};

// One case of the close-request test. held says whether the close is kept back and delivered to
// the page instead of closing the window.
struct CloseRow {
    const char* scenario;
    const char* page;  // who listens
    // A null target means no "target" key is sent with the listen call.
    Json target;       // the listener's target (null: none)
    const char* after; // "", "navigate" or "unlisten"
    bool held;
};

TEST_F(GroupEventsTest, OnlyALiveListenerOfThePageHoldsTheCloseAndHearsIt) {
    const CloseRow rows[] = {
        {"a local page listens", kLocalPage, nullptr, "", true},
        {"a local page listens for its own window", kLocalPage, "main", "", true},
        {"a listener for another label", kLocalPage, "other", "", false},
        {"the dashboard is refused the listener", kDashboardPage, nullptr, "", false},
        {"the page navigated away", kLocalPage, nullptr, "navigate", false},
        {"the page removed its listener", kLocalPage, nullptr, "unlisten", false},
    };
    // Each row gets its own harness because the rows that do not hold the close stop the
    // application, which a shared shell could not survive.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.scenario);
        ShellHarness fresh;
        fresh.start_and_launch();
        HeadlessWebView* page = fresh.main_web_view();
        ASSERT_TRUE(page);
        page->commit_load();
        // Handler 40 is the callback id the page registers. callback_values later picks out the
        // scripts that call it.
        Json args = {{"event", "shell://close-requested"}, {"handler", 40}};
        if (!row.target.is_null())
            args["target"] = row.target;
        auto listened = call(fresh, "plugin:event|listen", args, row.page);
        ASSERT_TRUE(listened);
        // Committing a new document drops the listeners of the old one, so the close is no longer
        // held.
        if (std::string_view(row.after) == "navigate")
            page->commit_load("shell://localhost/other.html");
        if (std::string_view(row.after) == "unlisten") {
            // The eventId to remove is the value the listen call answered.
            ASSERT_TRUE(call(fresh, "plugin:event|unlisten",
                             {{"event", "shell://close-requested"}, {"eventId", listened->value}})
                            ->ok);
        }
        // Counting now makes callback_values look only at scripts that follow the close click.
        const std::size_t before = page->evaluated_scripts().size();

        fresh.main_window()->click_close_button();
        fresh.platform.app().run_until_idle();

        // A held close leaves the window open and the app running. The listener hears exactly one
        // event carrying the id the listen call answered and a null payload.
        if (row.held) {
            ASSERT_NE(fresh.main_window(), nullptr);
            EXPECT_FALSE(fresh.main_window()->is_closed());
            EXPECT_FALSE(fresh.platform.app().stop_requested());
            const auto heard = callback_values(*page, 40, before);
            ASSERT_EQ(heard.size(), 1u);
            EXPECT_EQ(
                heard[0],
                (Json{{"event", "shell://close-requested"}, {"id", listened->value}, {"payload", nullptr}}));
        } else {
            // Otherwise the close goes through: the run loop stops and exactly one Destroyed
            // window event is recorded.
            EXPECT_TRUE(fresh.run_until_stopped());
            EXPECT_EQ(fresh.count(RunEvent::WindowEventKind::Destroyed), 1u);
        }
    }
}

TEST_F(GroupEventsTest, AHeldCloseGoesThroughOnceThePageLetsGo) {
    // The first close click is held by this listener, so the window is still there afterwards.
    auto listened = must_call("plugin:event|listen", {{"event", "shell://close-requested"}, {"handler", 40}});
    shell.main_window()->click_close_button();
    settle();
    ASSERT_NE(shell.main_window(), nullptr);
    // The page's answer: it stops listening, and the user's next close closes.
    ASSERT_TRUE(must_call("plugin:event|unlisten",
                          {{"event", "shell://close-requested"}, {"eventId", listened.value}})
                    .ok);
    shell.main_window()->click_close_button();
    ASSERT_TRUE(shell.run_until_stopped());
    // Finishing after the second click must leave a single exit status of 0.
    shell.finish();
    EXPECT_EQ(shell.exit_statuses, std::vector<int>{0});
}

TEST_F(GroupEventsTest, FileDragsReachTheListenersOfTheWebView) {
    // Each drag event kind has its own handler id, from 51 to 54, so a delivery to the wrong
    // listener shows up as a callback on another id.
    const std::pair<const char*, std::uint32_t> listeners[] = {{"shell://drag-enter", 51},
                                                               {"shell://drag-over", 52},
                                                               {"shell://drag-drop", 53},
                                                               {"shell://drag-leave", 54}};
    for (const auto& [event, handler] : listeners)
        ASSERT_TRUE(must_call("plugin:event|listen", {{"event", event}, {"handler", handler}}).ok);

    struct DragRow {
        platform::DragEventKind kind;
        std::uint32_t handler;
        Json payload;
    };
    const DragRow rows[] = {
        {platform::DragEventKind::Enter,
         51,
         {{"paths", {"/tmp/a.txt", "/tmp/b c.png"}}, {"position", {{"x", 10.0}, {"y", 20.0}}}}},
        {platform::DragEventKind::Over, 52, {{"position", {{"x", 11.0}, {"y", 21.0}}}}},
        {platform::DragEventKind::Drop,
         53,
         {{"paths", {"/tmp/a.txt", "/tmp/b c.png"}}, {"position", {{"x", 12.0}, {"y", 22.0}}}}},
        {platform::DragEventKind::Leave, 54, nullptr},
    };
    // step moves the position by one point per row: Enter at (10, 20), Over at (11, 21), Drop at
    // (12, 22) and Leave at (13, 23). Leave's expected payload is null, so its position is not
    // delivered.
    double step = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.handler);
        const std::size_t before = view->evaluated_scripts().size();
        platform::DragEvent event;
        event.kind = row.kind;
        // Only Enter and Drop carry paths. The expected payloads for Over and Leave have no
        // "paths" key to match.
        if (row.kind == platform::DragEventKind::Enter || row.kind == platform::DragEventKind::Drop)
            event.paths = {"/tmp/a.txt", "/tmp/b c.png"};
        event.position = {10 + step, 20 + step};
        step += 1;
        view->drag(event);
        settle();
        const auto heard = callback_values(*view, row.handler, before);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0]["payload"], row.payload);
        // No other listener heard it.
        for (const auto& [other, handler] : listeners) {
            if (handler != row.handler) {
                EXPECT_TRUE(callback_values(*view, handler, before).empty()) << other;
            }
        }
    }
}

TEST_F(GroupEventsTest, EmittedEventsReachTheListenersTheirTargetNames) {
    // Four listeners: 61 has no target, 62 targets "other", 63 targets the main window by kind and
    // label, and 64 listens for a different event.
    ASSERT_TRUE(must_call("plugin:event|listen", {{"event", "note"}, {"handler", 61}}).ok);
    ASSERT_TRUE(
        must_call("plugin:event|listen", {{"event", "note"}, {"handler", 62}, {"target", "other"}}).ok);
    ASSERT_TRUE(
        must_call("plugin:event|listen",
                  {{"event", "note"}, {"handler", 63}, {"target", {{"kind", "Window"}, {"label", "main"}}}})
            .ok);
    ASSERT_TRUE(must_call("plugin:event|listen", {{"event", "else"}, {"handler", 64}}).ok);

    struct EmitRow {
        const char* scenario;
        const char* command;
        Json args;
        std::vector<std::uint32_t> reached;
    };
    // emit reaches every "note" listener whatever its target. emit_to "main" reaches 61
    // (untargeted) and 63. emit_to "other" reaches only 62. The "Any" kind reaches all three. 64
    // is never reached.
    const EmitRow rows[] = {
        {"to everyone", "plugin:event|emit", {{"event", "note"}, {"payload", 1}}, {61, 62, 63}},
        {"to main",
         "plugin:event|emit_to",
         {{"event", "note"}, {"target", "main"}, {"payload", 2}},
         {61, 63}},
        {"to another label",
         "plugin:event|emit_to",
         {{"event", "note"}, {"target", "other"}, {"payload", 3}},
         {62}},
        {"to any, by kind",
         "plugin:event|emit_to",
         {{"event", "note"}, {"target", {{"kind", "Any"}}}, {"payload", 4}},
         {61, 62, 63}},
        {"an event nobody listens for", "plugin:event|emit", {{"event", "silence"}}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.scenario);
        const std::size_t before = view->evaluated_scripts().size();
        ASSERT_TRUE(must_call(row.command, row.args).ok);
        settle();
        // Every handler is checked on every row, so a listener that should stay silent must get
        // zero deliveries and a reached one exactly one.
        for (std::uint32_t handler : {61u, 62u, 63u, 64u}) {
            const bool expected =
                std::find(row.reached.begin(), row.reached.end(), handler) != row.reached.end();
            const auto heard = callback_values(*view, handler, before);
            EXPECT_EQ(heard.size(), expected ? 1u : 0u) << handler;
            if (expected && heard.size() == 1) {
                // A row without a payload expects null, through the default value of value().
                EXPECT_EQ(heard[0]["payload"], row.args.value("payload", Json()));
            }
        }
    }
}

TEST_F(GroupEventsTest, CreatedWindowsAndWebViewsAreAnnounced) {
    ASSERT_TRUE(must_call("plugin:event|listen", {{"event", "shell://webview-created"}, {"handler", 71}}).ok);
    ASSERT_TRUE(must_call("plugin:event|listen", {{"event", "shell://window-created"}, {"handler", 72}}).ok);
    // These announcements come from the application directly, not through a page command, and
    // still reach page listeners.
    shell.application().announce_created("window", "second");
    shell.application().announce_created("webview", "second");
    settle();
    // Without a starting count, callback_values reads every script evaluated so far.
    const auto webviews = callback_values(*view, 71);
    const auto windows = callback_values(*view, 72);
    ASSERT_EQ(webviews.size(), 1u);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(webviews[0]["payload"], (Json{{"label", "second"}}));
    EXPECT_EQ(windows[0]["payload"], (Json{{"label", "second"}}));
}

TEST_F(GroupEventsTest, ApplicationEventsReachTheRegisteredChannel) {
    // Application listeners take a channel string rather than a number. Deliveries come back as
    // {index, message}, with the index counting messages on that channel.
    ASSERT_TRUE(
        must_call("plugin:app|register_listener", {{"event", "reopen"}, {"handler", "__SHELL_CHANNEL__:81"}})
            .ok);
    ASSERT_TRUE(
        must_call("plugin:app|register_listener", {{"event", "opened"}, {"handler", "__SHELL_CHANNEL__:82"}})
            .ok);
    shell.platform.app().click_dock_icon();
    // The string that is not a URL is dropped, so the "opened" channel gets a single message
    // listing only the valid URL.
    shell.platform.app().open_urls({"https://example.test/a", "not a url"});
    settle();
    EXPECT_EQ(callback_values(*view, 81),
              (std::vector<Json>{{{"index", 0}, {"message", {{"hasVisibleWindows", true}}}}}));
    EXPECT_EQ(callback_values(*view, 82),
              (std::vector<Json>{{{"index", 0}, {"message", {{"urls", {"https://example.test/a"}}}}}}));
    // A new document has new callbacks: the old channels hear nothing more.
    view->commit_load("shell://localhost/next.html");
    // This count is taken after the new document commits, so only the second dock click can add
    // scripts for channel 81.
    const std::size_t before = view->evaluated_scripts().size();
    shell.platform.app().click_dock_icon();
    settle();
    EXPECT_TRUE(callback_values(*view, 81, before).empty());
}

TEST_F(GroupEventsTest, APageMenuSetAsTheAppMenuDeliversItsItemIdsToItsChannel) {
    // The menu's handler channel 91 receives the ids of its chosen items. It holds an "Actions"
    // submenu with a plain item, a check item and the predefined Copy item.
    const Answer menu =
        must_call("plugin:menu|new", {{"kind", "Menu"},
                                      {"handler", "__SHELL_CHANNEL__:91"},
                                      {"options",
                                       {{"items",
                                         {{{"kind", "Submenu"},
                                           {"text", "Actions"},
                                           {"items",
                                            {{{"kind", "MenuItem"}, {"text", "Say hi"}, {"id", "hi"}},
                                             {{"kind", "CheckMenuItem"}, {"text", "Loud"}, {"id", "loud"}},
                                             {{"kind", "Predefined"}, {"item", "Copy"}}}}}}}}}});
    ASSERT_TRUE(menu.ok) << menu.value.dump();
    ASSERT_TRUE(must_call("plugin:menu|set_as_app_menu", {{"rid", menu.value["rid"]}, {"kind", "Menu"}}).ok);

    auto& app = shell.platform.app();
    // Items are chosen by their path of titles from the top of the app menu.
    ASSERT_TRUE(app.choose_menu_item({"Actions", "Say hi"}));
    ASSERT_TRUE(app.choose_menu_item({"Actions", "Loud"}));
    // A standard item does its action and sends no id.
    ASSERT_TRUE(app.choose_menu_item({"Actions", "Copy"}));
    settle();
    // Messages on channel 91 are indexed in the order they were sent: "hi" is 0 and "loud" is 1.
    EXPECT_EQ(callback_values(*view, 91),
              (std::vector<Json>{{{"index", 0}, {"message", "hi"}}, {{"index", 1}, {"message", "loud"}}}));
    // The check item flipped its mark when chosen.
    const Answer loud =
        must_call("plugin:menu|get", {{"rid", menu.value["rid"]}, {"kind", "Menu"}, {"id", "loud"}});
    EXPECT_EQ(
        must_call("plugin:menu|is_checked", {{"rid", loud.value["rid"]}, {"kind", "CheckMenuItem"}}).value,
        true);

    // Giving the menu back removes it from the table; the id is then unknown.
    const auto rid = menu.value["rid"].get<std::uint32_t>();
    // The menu lives in the main web view's resource table, so closing its rid shrinks that table
    // by exactly one.
    const std::size_t held = shell.application().web_view_resources("main")->size();
    EXPECT_TRUE(must_call("plugin:resources|close", {{"rid", rid}}).ok);
    EXPECT_EQ(shell.application().web_view_resources("main")->size(), held - 1);
    // Closing the same rid again fails with the invalid-id message, since it is no longer in the
    // table.
    const Answer again = must_call("plugin:resources|close", {{"rid", rid}});
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.value, "The resource id " + std::to_string(rid) + " is invalid.");
}

TEST_F(GroupEventsTest, ItemsOfTheStandardBarNeverSendAMenuEvent) {
    // create_default builds the standard bar, which is then made the app menu.
    const Answer bar = must_call("plugin:menu|create_default", Json::object());
    ASSERT_TRUE(bar.ok);
    ASSERT_TRUE(must_call("plugin:menu|set_as_app_menu", {{"rid", bar.value["rid"]}, {"kind", "Menu"}}).ok);
    // Baseline count of menu run events. Choosing standard items must leave it unchanged.
    const std::size_t menu_events = shell.count(RunEvent::Kind::Menu);
    for (const std::vector<std::string>& path : std::vector<std::vector<std::string>>{
             {"Edit", "Copy"}, {"Edit", "Select All"}, {"View", "Toggle Full Screen"}, {"Window", "Zoom"}}) {
        SCOPED_TRACE(path.back());
        EXPECT_TRUE(shell.platform.app().choose_menu_item(path));
    }
    settle();
    EXPECT_EQ(shell.count(RunEvent::Kind::Menu), menu_events);
}

TEST_F(GroupEventsTest, ResourcesAreClosedFromTheCallersOwnTables) {
    // A 1 by 1 image with a single opaque black pixel. The answer is the bare rid as a number.
    const Answer image =
        must_call("plugin:image|new", {{"rgba", {0, 0, 0, 255}}, {"width", 1}, {"height", 1}});
    ASSERT_TRUE(image.ok);
    // The image lives in the calling web view's table.
    auto* table = shell.application().web_view_resources("main");
    ASSERT_NE(table, nullptr);
    EXPECT_NE(table->get(image.value.get<std::uint32_t>()), nullptr);
    // A page of the dashboard cannot give it back for the local page.
    EXPECT_FALSE(must_call("plugin:resources|close", {{"rid", image.value}}, kDashboardPage).ok);
    EXPECT_NE(table->get(image.value.get<std::uint32_t>()), nullptr);
}

} // namespace
} // namespace tavrin::testing

// Every command the permission table grants, called from a local page of the
// main window through the real dispatch, with the answer each must give; the
// same calls from the dashboard are refused; bad arguments answer an error
// and never crash.

#include "page_calls.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin::testing {
namespace {

using Json = nlohmann::json;

// SetUp points HOME here before the shell starts, so the expected directories in the path rows
// begin with /home/tester.
constexpr const char* kHome = "/home/tester";

// The headless screen: 1440 by 900 points at scale 2, with a 25-point
// menu-bar strip outside the work area.
const char* kMonitor = R"({"name": "Headless Display", "size": {"width": 2880, "height": 1800},
    "position": {"x": 0, "y": 0}, "scaleFactor": 2.0,
    "workArea": {"size": {"width": 2880, "height": 1750}, "position": {"x": 0, "y": 50}}})";

// Replaces every string "$name" in the value by the saved value of that name.
Json substitute(const Json& value, const std::map<std::string, Json>& saved) {
    // A string is replaced only when it equals a saved name exactly. "$image" becomes the saved
    // rid, while "x$image" or "$unknown" stay as they are.
    if (value.is_string()) {
        const auto text = value.get<std::string>();
        if (auto found = saved.find(text); found != saved.end())
            return found->second;
        return value;
    }
    // Objects and arrays are copied and each element is rewritten recursively. Names are therefore
    // also replaced inside nested menu item lists.
    if (value.is_structured()) {
        Json copy = value;
        for (auto& [key, element] : copy.items())
            element = substitute(element, saved);
        return copy;
    }
    // Numbers, booleans and null pass through unchanged.
    return value;
}

// Reads the whole file as bytes. A file that cannot be opened yields an empty vector.
std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CommandGroupsTest : public ::testing::Test {
protected:
    // HOME must be set before start_and_launch, because the application resolves its directories
    // when it starts. The previous value is kept for TearDown.
    void SetUp() override {
        const char* home = std::getenv("HOME");
        m_old_home = home ? std::optional<std::string>(home) : std::nullopt;
        setenv("HOME", kHome, 1);
        shell.start_and_launch();
        ASSERT_TRUE(shell.main_web_view());
        shell.main_web_view()->commit_load();
    }
    // Puts HOME back, or removes it if it was unset before the test, so later tests in the process
    // see the original environment.
    void TearDown() override {
        if (m_old_home)
            setenv("HOME", m_old_home->c_str(), 1);
        else
            unsetenv("HOME");
    }

    // An empty optional from call is a failure of its own. The default Answer keeps the row loop
    // going so the remaining rows still report.
    Answer must_call(const std::string& command, const Json& args, const std::string& page = kLocalPage) {
        auto answer = call(shell, command, args, page);
        EXPECT_TRUE(answer.has_value()) << command;
        return answer.value_or(Answer{});
    }

    ShellHarness shell;

private:
    // nullopt records that HOME was unset, as distinct from set to an empty string.
    std::optional<std::string> m_old_home;
};

// One granted command, its arguments and its answer. `expected` is JSON
// text, or one of: "~uint" (any unsigned number), "~node" (a menu object
// {rid, id, kind}), "~bytes:N" (N raw bytes).
struct GrantedCall {
    // The command's full name, as the permission table lists it.
    const char* command;
    // JSON text. It may name earlier answers as "$name" or "$name.rid".
    const char* args;
    bool ok;
    // Besides the forms named above, "~" checks only the ok flag; the row loop handles it before
    // check_answer.
    const char* expected;
    const char* save_as = nullptr; // keeps the answer for later rows as "$name"
};

// Picks the check from the form of expected. Only the plain JSON case also requires the answer not
// to be raw bytes.
void check_answer(const GrantedCall& row, const Answer& answer) {
    EXPECT_EQ(answer.ok, row.ok) << answer.value.dump();
    const std::string expected = row.expected;
    if (expected == "~uint") {
        EXPECT_TRUE(answer.value.is_number_unsigned()) << answer.value.dump();
    } else if (expected == "~node") {
        ASSERT_TRUE(answer.value.is_object()) << answer.value.dump();
        EXPECT_TRUE(answer.value["rid"].is_number_unsigned());
        EXPECT_TRUE(answer.value["id"].is_string());
        EXPECT_TRUE(answer.value["kind"].is_string());
    } else if (expected.starts_with("~bytes:")) {
        EXPECT_TRUE(answer.raw);
        // substr(7) skips the seven characters of "~bytes:", so "~bytes:4096" expects 4096 bytes:
        // a 32 by 32 image at four bytes per pixel.
        EXPECT_EQ(answer.bytes.size(), std::stoul(expected.substr(7)));
    } else {
        EXPECT_FALSE(answer.raw);
        EXPECT_EQ(answer.value, Json::parse(expected));
    }
}

TEST_F(CommandGroupsTest, EveryGrantedCommandAnswersALocalPageOfMain) {
    std::map<std::string, Json> saved;
    // The PNG is saved as a JSON array of byte values, which is how from_bytes receives it in its
    // row.
    saved["$png"] = Json(read_file(std::string(TAVRIN_SOURCE_DIR) + "/resources/icons/32x32.png"));
    saved["$png_path"] = std::string(TAVRIN_SOURCE_DIR) + "/resources/icons/32x32.png";
    // The JSON text of the error string that every tray row expects.
    const std::string tray = "\"plugin tray not found\"";
    // available_monitors answers a list, here the single headless monitor.
    const std::string all_monitors = std::string("[") + kMonitor + "]";

    // In order: later rows use what earlier ones saved.
    const GrantedCall rows[] = {
        // path
        {"plugin:path|resolve_directory", R"({"directory": "appData"})", true,
         R"("/home/tester/.local/share/com.tavrinone.desktop")"},
        {"plugin:path|resolve_directory", R"({"directory": "appConfig"})", true,
         R"("/home/tester/.config/com.tavrinone.desktop")"},
        {"plugin:path|resolve_directory", R"({"directory": "appLocalData"})", true,
         R"("/home/tester/.local/share/com.tavrinone.desktop")"},
        {"plugin:path|resolve_directory", R"({"directory": "appCache"})", true,
         R"("/home/tester/.cache/com.tavrinone.desktop")"},
        {"plugin:path|resolve_directory", R"({"directory": "appLog"})", true,
         R"("/home/tester/.local/state/com.tavrinone.desktop/logs")"},
        {"plugin:path|resolve_directory", R"({"directory": "download", "path": "a/../b.txt"})", true,
         R"("/home/tester/Downloads/b.txt")"},
        {"plugin:path|resolve_directory", R"({"directory": "temp"})", true, R"("/tmp")"},
        {"plugin:path|resolve", R"({"paths": ["/a", "b", "../c/"]})", true, R"("/a/c")"},
        {"plugin:path|normalize", R"({"path": "/a//b/./c/.."})", true, R"("/a/b")"},
        {"plugin:path|join", R"({"paths": ["a", "b/", "../c"]})", true, R"("a/c")"},
        {"plugin:path|dirname", R"({"path": "/a/b/c"})", true, R"("/a/b")"},
        {"plugin:path|extname", R"({"path": "/a/b.tar.gz"})", true, R"(".gz")"},
        {"plugin:path|basename", R"({"path": "/a/b.txt", "ext": ".txt"})", true, R"("b")"},
        {"plugin:path|is_absolute", R"({"path": "/a"})", true, "true"},
        {"plugin:path|is_absolute", R"({"path": "a/b"})", true, "false"},
        // event
        {"plugin:event|listen", R"({"event": "custom", "handler": 5})", true, "~uint", "$listener"},
        {"plugin:event|emit", R"({"event": "custom", "payload": 1})", true, "null"},
        {"plugin:event|emit_to", R"({"target": "main", "event": "custom", "payload": 2})", true, "null"},
        {"plugin:event|unlisten", R"({"event": "custom", "eventId": "$listener"})", true, "null"},
        // window: its content fills the frame (full-size content view), centred
        // on the 1440 by 900 screen, so both origins are at (80, 50) points
        {"plugin:window|get_all_windows", "{}", true, R"(["main"])"},
        {"plugin:window|scale_factor", "{}", true, "2.0"},
        {"plugin:window|inner_position", "{}", true, R"({"x": 160, "y": 100})"},
        {"plugin:window|outer_position", "{}", true, R"({"x": 160, "y": 100})"},
        {"plugin:window|inner_size", "{}", true, R"({"width": 2560, "height": 1600})"},
        {"plugin:window|outer_size", "{}", true, R"({"width": 2560, "height": 1600})"},
        {"plugin:window|is_fullscreen", "{}", true, "false"},
        {"plugin:window|is_minimized", "{}", true, "false"},
        {"plugin:window|is_maximized", "{}", true, "false"},
        {"plugin:window|is_focused", "{}", true, "true"},
        {"plugin:window|is_decorated", "{}", true, "true"},
        {"plugin:window|is_resizable", "{}", true, "true"},
        {"plugin:window|is_maximizable", "{}", true, "true"},
        {"plugin:window|is_minimizable", "{}", true, "true"},
        {"plugin:window|is_closable", "{}", true, "true"},
        {"plugin:window|is_visible", "{}", true, "true"},
        {"plugin:window|is_enabled", "{}", true, "true"},
        {"plugin:window|title", R"({"label": "main"})", true, R"("Tavrin One")"},
        {"plugin:window|current_monitor", "{}", true, kMonitor},
        {"plugin:window|primary_monitor", "{}", true, kMonitor},
        {"plugin:window|monitor_from_point", R"({"x": 2000, "y": 1000})", true, kMonitor},
        {"plugin:window|monitor_from_point", R"({"x": 2880, "y": 10})", true, "null"},
        {"plugin:window|available_monitors", "{}", true, all_monitors.c_str()},
        {"plugin:window|cursor_position", "{}", true, R"({"x": 0, "y": 0})"},
        {"plugin:window|theme", "{}", true, R"("light")"},
        {"plugin:window|is_always_on_top", "{}", true, "false"},
        {"plugin:window|activity_name", "{}", false,
         R"("`activity_name` is not supported on this platform")"},
        {"plugin:window|scene_identifier", "{}", false,
         R"("`scene_identifier` is not supported on this platform")"},
        {"plugin:window|internal_toggle_maximize", "{}", true, "null"},
        {"plugin:window|is_maximized", "{}", true, "true"},
        {"plugin:window|internal_toggle_maximize", "{}", true, "null"},
        {"plugin:window|is_maximized", "{}", true, "false"},
        // webview
        {"plugin:webview|get_all_webviews", "{}", true, R"([{"label": "main", "windowLabel": "main"}])"},
        {"plugin:webview|webview_position", "{}", true, R"({"x": 0, "y": 0})"},
        {"plugin:webview|webview_size", "{}", true, R"({"width": 2560, "height": 1600})"},
        {"plugin:webview|internal_toggle_devtools", "{}", true, "null"},
        // app
        {"plugin:app|version", "{}", true, R"("0.1.0")"},
        {"plugin:app|name", "{}", true, R"("Tavrin One")"},
        {"plugin:app|framework_version", "{}", true, R"("0.1.0")"},
        {"plugin:app|identifier", "{}", true, R"("com.tavrinone.desktop")"},
        {"plugin:app|bundle_type", "{}", true, "null"},
        {"plugin:app|supports_multiple_windows", "{}", true, "true"},
        {"plugin:app|register_listener", R"({"event": "reopen", "handler": "__SHELL_CHANNEL__:77"})", true,
         "~uint", "$app_listener"},
        {"plugin:app|remove_listener", R"({"event": "reopen", "id": "$app_listener"})", true, "null"},
        // image
        {"plugin:image|new",
         R"({"rgba": [1,2,3,4, 5,6,7,8, 9,10,11,12, 13,14,15,16], "width": 2, "height": 2})", true, "~uint",
         "$image"},
        {"plugin:image|size", R"({"rid": "$image"})", true, R"({"width": 2, "height": 2})"},
        {"plugin:image|rgba", R"({"rid": "$image"})", true, "~bytes:16"},
        {"plugin:image|from_bytes", R"({"bytes": "$png"})", true, "~uint", "$png_image"},
        {"plugin:image|size", R"({"rid": "$png_image"})", true, R"({"width": 32, "height": 32})"},
        {"plugin:image|from_path", R"({"path": "$png_path"})", true, "~uint", "$file_image"},
        {"plugin:image|rgba", R"({"rid": "$file_image"})", true, "~bytes:4096"},
        // resources
        {"plugin:resources|close", R"({"rid": "$file_image"})", true, "null"},
        {"plugin:image|size", R"({"rid": "$file_image"})", false, "~"},
        // menu
        {"plugin:menu|new",
         R"({"kind": "Menu", "options": {"items": [{"kind": "Submenu", "text": "Actions", "id": "actions",
             "items": [{"kind": "MenuItem", "text": "Say hi", "id": "hi"}]}]}})",
         true, "~node", "$menu"},
        {"plugin:menu|new", R"({"kind": "MenuItem", "options": {"text": "&Hello", "id": "hello"}})", true,
         "~node", "$item"},
        {"plugin:menu|new", R"({"kind": "CheckMenuItem", "options": {"text": "Check", "checked": false}})",
         true, "~node", "$check"},
        {"plugin:menu|new", R"({"kind": "IconMenuItem", "options": {"text": "Icon"}})", true, "~node",
         "$icon_item"},
        {"plugin:menu|new", R"({"kind": "Submenu", "options": {"text": "Help"}})", true, "~node", "$submenu"},
        {"plugin:menu|append",
         R"({"rid": "$menu.rid", "kind": "Menu", "items": [{"rid": "$submenu.rid", "kind": "Submenu"}]})",
         true, "null"},
        {"plugin:menu|prepend",
         R"({"rid": "$submenu.rid", "kind": "Submenu", "items": [{"rid": "$item.rid", "kind": "MenuItem"}]})",
         true, "null"},
        {"plugin:menu|insert",
         R"({"rid": "$submenu.rid", "kind": "Submenu", "position": 1, "items": [{"rid": "$check.rid", "kind": "CheckMenuItem"}, {"kind": "Predefined", "item": "Separator"}]})",
         true, "null"},
        {"plugin:menu|items", R"({"rid": "$submenu.rid", "kind": "Submenu"})", true, "~"},
        {"plugin:menu|get", R"({"rid": "$menu.rid", "kind": "Menu", "id": "hi"})", true, "~node"},
        {"plugin:menu|get", R"({"rid": "$menu.rid", "kind": "Menu", "id": "nothing"})", true, "null"},
        {"plugin:menu|remove",
         R"({"rid": "$submenu.rid", "kind": "Submenu", "item": {"rid": "$check.rid", "kind": "CheckMenuItem"}})",
         true, "null"},
        {"plugin:menu|remove_at", R"({"rid": "$submenu.rid", "kind": "Submenu", "position": 1})", true,
         "~node"},
        {"plugin:menu|remove_at", R"({"rid": "$submenu.rid", "kind": "Submenu", "position": 7})", true,
         "null"},
        {"plugin:menu|text", R"({"rid": "$item.rid", "kind": "MenuItem"})", true, R"("&Hello")"},
        {"plugin:menu|set_text", R"({"rid": "$item.rid", "kind": "MenuItem", "text": "Bye"})", true, "null"},
        {"plugin:menu|text", R"({"rid": "$item.rid", "kind": "MenuItem"})", true, R"("Bye")"},
        {"plugin:menu|is_enabled", R"({"rid": "$item.rid", "kind": "MenuItem"})", true, "true"},
        {"plugin:menu|set_enabled", R"({"rid": "$item.rid", "kind": "MenuItem", "enabled": false})", true,
         "null"},
        {"plugin:menu|is_enabled", R"({"rid": "$item.rid", "kind": "MenuItem"})", true, "false"},
        {"plugin:menu|set_accelerator",
         R"({"rid": "$item.rid", "kind": "MenuItem", "accelerator": "CmdOrCtrl+Shift+K"})", true, "null"},
        {"plugin:menu|is_checked", R"({"rid": "$check.rid", "kind": "CheckMenuItem"})", true, "false"},
        {"plugin:menu|set_checked", R"({"rid": "$check.rid", "kind": "CheckMenuItem", "checked": true})",
         true, "null"},
        {"plugin:menu|is_checked", R"({"rid": "$check.rid", "kind": "CheckMenuItem"})", true, "true"},
        {"plugin:menu|set_icon", R"({"rid": "$icon_item.rid", "kind": "IconMenuItem", "icon": "$image"})",
         true, "null"},
        {"plugin:menu|set_icon", R"({"rid": "$icon_item.rid", "kind": "IconMenuItem", "icon": null})", true,
         "null"},
        {"plugin:menu|popup", R"({"rid": "$menu.rid", "kind": "Menu", "at": {"x": 10, "y": 20}})", true,
         "null"},
        {"plugin:menu|set_as_window_menu", R"({"rid": "$menu.rid", "kind": "Menu"})", true, "null"},
        {"plugin:menu|set_as_windows_menu_for_nsapp", R"({"rid": "$submenu.rid", "kind": "Submenu"})", true,
         "null"},
        {"plugin:menu|set_as_help_menu_for_nsapp", R"({"rid": "$submenu.rid", "kind": "Submenu"})", true,
         "null"},
        {"plugin:menu|create_default", "{}", true, "~node", "$default"},
        {"plugin:menu|set_as_app_menu", R"({"rid": "$menu.rid", "kind": "Menu"})", true, "null"},
        // tray: granted, but no group serves it
        {"plugin:tray|new", "{}", false, tray.c_str()},
        {"plugin:tray|get_by_id", "{}", false, tray.c_str()},
        {"plugin:tray|remove_by_id", "{}", false, tray.c_str()},
        {"plugin:tray|set_icon", "{}", false, tray.c_str()},
        {"plugin:tray|set_menu", "{}", false, tray.c_str()},
        {"plugin:tray|set_tooltip", "{}", false, tray.c_str()},
        {"plugin:tray|set_title", "{}", false, tray.c_str()},
        {"plugin:tray|set_visible", "{}", false, tray.c_str()},
        {"plugin:tray|set_temp_dir_path", "{}", false, tray.c_str()},
        {"plugin:tray|set_icon_as_template", "{}", false, tray.c_str()},
        {"plugin:tray|set_icon_with_as_template", "{}", false, tray.c_str()},
        {"plugin:tray|set_show_menu_on_left_click", "{}", false, tray.c_str()},
    };

    // Collects the command names used by the rows, so they can be compared with the permission
    // table after the loop.
    std::set<std::string> covered;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.command) + " " + row.args);
        covered.insert(row.command);
        // "$x.rid" names the rid of a saved menu object.
        std::map<std::string, Json> names = saved;
        for (const auto& [name, value] : saved) {
            if (value.is_object() && value.contains("rid"))
                names[name + ".rid"] = value["rid"];
        }
        // The arguments are parsed, then substituted. {"rid": "$image"} becomes {"rid": <the rid
        // image|new answered>}.
        const Answer answer = must_call(row.command, substitute(Json::parse(row.args), names));
        // "~" rows check only success or failure: the item list, whose contents are checked
        // through the platform below, and the size of the closed image, which must fail.
        if (std::string_view(row.expected) == "~")
            EXPECT_EQ(answer.ok, row.ok) << answer.value.dump();
        else
            check_answer(row, answer);
        // The answer is saved whether or not the call succeeded. Every row that saves expects
        // success.
        if (row.save_as)
            saved[row.save_as] = answer.value;
    }

    // Every granted command has a row.
    std::size_t granted = 0;
    // Each granted command must have a row. Comparing the count with covered.size() also rejects
    // rows for commands the table does not grant; covered is a set, so repeated commands count
    // once.
    for (const auto& [command, grants] : shell.application().context().permissions.allowed) {
        ++granted;
        EXPECT_TRUE(covered.contains(command)) << command;
    }
    EXPECT_EQ(granted, covered.size());

    // What the rows did shows on the platform.
    auto& app = shell.platform.app();
    // The last set_as_app_menu call made $menu the app menu. After the append it holds the Actions
    // submenu and the Help submenu.
    ASSERT_TRUE(app.main_menu());
    ASSERT_EQ(app.main_menu()->items().size(), 2u); // Actions, Help
    EXPECT_EQ(app.main_menu()->items()[0]->title(), "Actions");
    const auto help = app.main_menu()->items()[1]->headless_submenu();
    ASSERT_TRUE(help);
    // Help went from [Bye, check, separator] after the prepend and insert, to [Bye, separator]
    // after the remove, to [Bye] after remove_at 1. remove_at 7 changed nothing.
    ASSERT_EQ(help->items().size(), 1u); // Bye (the check item and separator went)
    EXPECT_EQ(help->items()[0]->title(), "Bye");
    EXPECT_FALSE(help->items()[0]->enabled());
    // "CmdOrCtrl+Shift+K" is stored as key "k" with the command and shift modifiers.
    EXPECT_EQ(help->items()[0]->attributes().key_equivalent, "k");
    EXPECT_EQ(help->items()[0]->attributes().modifier_mask,
              platform::kModifierCommand | platform::kModifierShift);
    // Both nsapp calls named the same submenu, so the help menu and the windows menu are the same
    // object.
    EXPECT_EQ(app.help_menu(), help);
    EXPECT_EQ(app.windows_menu(), help);
    // The single popup call shows up at the point (10, 20) it gave.
    ASSERT_EQ(shell.main_window()->popups().size(), 1u);
    EXPECT_EQ(shell.main_window()->popups()[0].position, (platform::Point{10, 20}));
    // set_as_window_menu gave the window $menu, the same object later set as the app menu.
    EXPECT_EQ(shell.main_window()->menu(), app.main_menu());
}

TEST_F(CommandGroupsTest, TheDashboardIsRefusedEveryGrantedCommand) {
    // The arguments are always empty here, yet the answer is the ACL refusal. The refusal is
    // checked before any arguments are read.
    for (const auto& [command, grants] : shell.application().context().permissions.allowed) {
        SCOPED_TRACE(command);
        const Answer answer = must_call(command, Json::object(), kDashboardPage);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.value, "Command " + command + " not allowed by ACL");
    }
}

struct BadCall {
    const char* scenario;
    const char* command;
    const char* args; // JSON text
    const char* error;
};

TEST_F(CommandGroupsTest, BadArgumentsAnswerAClearErrorAndNeverCrash) {
    // The FIFO name carries the process id, so parallel runs in the same temp directory do not
    // collide.
    const std::string fifo =
        (std::filesystem::temp_directory_path() / ("h9-groups-fifo-" + std::to_string(getpid()))).string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The rows keep c_str() pointers into fifo_args and not_png, so these strings must outlive the
    // rows array.
    const std::string fifo_args = Json{{"path", fifo}}.dump();
    const std::string not_png = Json{{"path", std::string(TAVRIN_SOURCE_DIR) + "/README.md"}}.dump();

    // Each error is checked as a prefix. Rows ending in ": " leave out the detail that follows,
    // which comes from the system or the decoder.
    const BadCall rows[] = {
        {"missing key", "plugin:path|join", "{}",
         "invalid args `paths` for command `join`: command join missing required key paths"},
        {"wrong type", "plugin:path|join", R"({"paths": "a"})",
         "invalid args `paths` for command `join`: expected an array of strings, found string"},
        {"wrong element", "plugin:path|resolve", R"({"paths": ["a", 1]})",
         "invalid args `paths` for command `resolve`: expected an array of strings, found an element of type "
         "number"},
        {"arguments not an object", "plugin:path|dirname", R"([1, 2])",
         "invalid args `path` for command `dirname`: command dirname missing required key path"},
        {"unknown directory", "plugin:path|resolve_directory", R"({"directory": "nowhere"})",
         "invalid args `directory` for command `resolve_directory`: unknown directory `nowhere`; expected "
         "one of "
         "appConfig, appData, appLocalData, appCache, appLog, home, config, data, localData, cache, font, "
         "desktop, "
         "document, download, picture, audio, video, public, template, temp"},
        {"bad event name", "plugin:event|listen", R"({"event": "a b", "handler": 1})",
         "invalid args `event` for command `listen`: Event name must include only alphanumeric characters, "
         "`-`, "
         "`/`, `:` and `_`."},
        {"handler not a u32", "plugin:event|listen", R"({"event": "a", "handler": -1})",
         "invalid args `handler` for command `listen`: expected an integer from 0 to 4294967295"},
        {"emit_to without target", "plugin:event|emit_to", R"({"event": "a"})",
         "invalid args `target` for command `emit_to`: command emit_to missing required key target"},
        {"bad target", "plugin:event|emit_to", R"({"event": "a", "target": 3})",
         "invalid args `target` for command `emit_to`: expected a label, {\"kind\": \"Any\"} or {\"kind\": "
         "..., "
         "\"label\": ...}"},
        {"label not text", "plugin:window|title", R"({"label": 5})",
         "invalid args `label` for command `title`: expected a string, found number"},
        {"no such window", "plugin:window|inner_size", R"({"label": "other"})", "window not found: other"},
        {"no such web view", "plugin:webview|webview_size", R"({"label": "other"})",
         "webview not found: other"},
        {"point not numbers", "plugin:window|monitor_from_point", R"({"x": "1", "y": 2})",
         "invalid args `x` for command `monitor_from_point`: expected a number, found string"},
        {"unknown app event", "plugin:app|register_listener",
         R"({"event": "boom", "handler": "__SHELL_CHANNEL__:1"})",
         "invalid args `event` for command `register_listener`: unknown application event `boom`; expected "
         "reopen, "
         "opened, exit-requested or exit"},
        {"handler not a channel", "plugin:app|register_listener", R"({"event": "reopen", "handler": "7"})",
         "invalid args `handler` for command `register_listener`: expected a channel "
         "(\"__SHELL_CHANNEL__:<id>\")"},
        {"remove unknown listener", "plugin:app|remove_listener", R"({"event": "reopen", "id": 999})",
         "invalid args `id` for command `remove_listener`: no `reopen` listener with id 999"},
        {"rgba of the wrong size", "plugin:image|new", R"({"rgba": [1, 2, 3], "width": 1, "height": 1})",
         "image: 3 bytes of RGBA do not make a 1 by 1 image (it needs 4)"},
        {"zero width", "plugin:image|new", R"({"rgba": [], "width": 0, "height": 1})",
         "image: width and height must be from 1 to 16384"},
        {"byte out of range", "plugin:image|new", R"({"rgba": [256, 0, 0, 0], "width": 1, "height": 1})",
         "invalid args `rgba` for command `new`: expected an array of integers from 0 to 255"},
        {"not a PNG", "plugin:image|from_bytes", R"({"bytes": [1, 2, 3]})",
         "image: the data is not a PNG image"},
        {"a PNG cut short", "plugin:image|from_bytes",
         R"({"bytes": [137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 73, 72, 68, 82]})",
         "image: the PNG data cannot be read: "},
        {"relative path", "plugin:image|from_path", R"({"path": "icons/32x32.png"})",
         "image: the path must be absolute: icons/32x32.png"},
        {"missing file", "plugin:image|from_path", R"({"path": "/nonexistent/x.png"})",
         "image: cannot open /nonexistent/x.png: No such file or directory"},
        {"a FIFO is not read (it would block)", "plugin:image|from_path", fifo_args.c_str(),
         "image: not a regular file: "},
        {"a text file", "plugin:image|from_path", not_png.c_str(), "image: the data is not a PNG image"},
        {"unknown resource", "plugin:resources|close", R"({"rid": 12345})",
         "The resource id 12345 is invalid."},
        {"unknown image", "plugin:image|size", R"({"rid": 12345})", "The resource id 12345 is invalid."},
        {"unknown menu kind", "plugin:menu|new", R"({"kind": "Tray"})",
         "invalid args `kind` for command `new`: unknown kind `Tray`"},
        {"item without text", "plugin:menu|new", R"({"kind": "MenuItem", "options": {}})",
         "invalid args `options` for command `new`: a MenuItem needs a `text`"},
        {"bad accelerator key", "plugin:menu|new",
         R"({"kind": "MenuItem", "options": {"text": "x", "accelerator": "Ctrl+F13"}})",
         "invalid args `options` for command `new`: unsupported key `F13` in accelerator `Ctrl+F13`: use one "
         "letter "
         "or digit"},
        {"bad accelerator modifier", "plugin:menu|new",
         R"({"kind": "MenuItem", "options": {"text": "x", "accelerator": "Hyper+A"}})",
         "invalid args `options` for command `new`: unknown modifier `Hyper` in accelerator `Hyper+A`"},
        {"unknown predefined item", "plugin:menu|new",
         R"({"kind": "Predefined", "options": {"item": "Teleport"}})",
         "invalid args `options` for command `new`: unknown predefined item `Teleport`"},
        {"a menu inside a menu", "plugin:menu|new",
         R"({"kind": "Menu", "options": {"items": [{"kind": "Menu"}]}})",
         "invalid args `options` for command `new`: a Menu cannot be an item of another menu"},
        {"unknown menu resource", "plugin:menu|text", R"({"rid": 12345, "kind": "MenuItem"})",
         "The resource id 12345 is invalid."},
        {"missing rid", "plugin:menu|items", R"({"kind": "Menu"})",
         "invalid args `rid` for command `items`: command items missing required key rid"},
        {"handler not a channel", "plugin:menu|new", R"({"kind": "Menu", "handler": 3})",
         "invalid args `handler` for command `new`: expected a string, found number"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.scenario);
        // The args go through Json::parse unchanged. The "arguments not an object" row therefore
        // sends an array, which is reported as a missing key.
        const Answer answer = must_call(row.command, Json::parse(row.args));
        EXPECT_FALSE(answer.ok);
        ASSERT_TRUE(answer.value.is_string()) << answer.value.dump();
        const std::string text = answer.value.get<std::string>();
        // Prefix match, as described for the rows.
        EXPECT_TRUE(text.starts_with(row.error)) << text;
    }
    // Removes the FIFO made at the start of the test.
    unlink(fifo.c_str());
}

// One row makes an object of make_kind, then calls command on its rid while claiming claimed_kind.
struct KindMismatch {
    const char* scenario;
    const char* command;
    const char* extra; // JSON object text merged into {rid, kind}
    const char* make_kind;
    const char* make_options;
    const char* claimed_kind;
    const char* error_suffix; // after "The resource id <rid> is not a "
};

TEST_F(CommandGroupsTest, MenuCommandsCheckTheKindOfTheirObject) {
    const KindMismatch rows[] = {
        {"claimed kind differs", "plugin:menu|text", "{}", "MenuItem", R"({"text": "a"})", "Submenu",
         "Submenu."},
        {"checked state of a plain item", "plugin:menu|is_checked", "{}", "MenuItem", R"({"text": "a"})",
         "MenuItem", "CheckMenuItem."},
        {"icon of a check item", "plugin:menu|set_icon", R"({"icon": null})", "CheckMenuItem",
         R"({"text": "a"})", "CheckMenuItem", "IconMenuItem."},
        {"items of an item", "plugin:menu|items", "{}", "MenuItem", R"({"text": "a"})", "MenuItem",
         "Menu or Submenu."},
        {"text of a menu", "plugin:menu|text", "{}", "Menu", "{}", "Menu", "Submenu or item."},
        {"a submenu as the app menu", "plugin:menu|set_as_app_menu", "{}", "Submenu", R"({"text": "a"})",
         "Submenu", "Menu."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.scenario);
        const Answer made = must_call("plugin:menu|new",
                                      {{"kind", row.make_kind}, {"options", Json::parse(row.make_options)}});
        ASSERT_TRUE(made.ok) << made.value.dump();
        // The rid comes from the answer of menu|new, which is why that call must succeed first.
        const auto rid = made.value["rid"].get<std::uint32_t>();
        // rid and kind are set after parsing, so they override anything extra might contain.
        Json args = Json::parse(row.extra);
        args["rid"] = rid;
        args["kind"] = row.claimed_kind;
        const Answer answer = must_call(row.command, args);
        EXPECT_FALSE(answer.ok);
        // For rid 9 and suffix "Submenu." the expected text is "The resource id 9 is not a
        // Submenu."
        EXPECT_EQ(answer.value, "The resource id " + std::to_string(rid) + " is not a " + row.error_suffix);
    }
}

TEST_F(CommandGroupsTest, RawBytesGivenToAJsonCommandReportTheMissingKey) {
    HeadlessWebView* view = shell.main_web_view();
    platform::SchemeRequest request;
    request.method = "POST";
    request.url = "ipc://localhost/" + percent_encode_command("plugin:path|join");
    // The octet-stream content type makes the body raw bytes rather than JSON arguments.
    request.headers = {{"Content-Type", "application/octet-stream"},
                       {"Origin", kLocalPage},
                       {std::string(bridge::wire::CallbackHeader), "1"},
                       {std::string(bridge::wire::ErrorCallbackHeader), "2"},
                       {std::string(bridge::wire::KeyHeader), shell.application().bridge_key()}};
    // Three raw bytes that are not JSON. join receives no readable arguments, so the answer names
    // its missing key.
    request.body = {1, 2, 3};
    std::optional<platform::SchemeResponse> response;
    ASSERT_TRUE(view->send_scheme_request("ipc", request, [&](platform::SchemeResponse r) { response = r; }));
    ASSERT_TRUE(shell.platform.app().spin_until([&] { return response.has_value(); }));
    // Only the error text in the body is checked, not the status or the outcome header.
    EXPECT_EQ(Json::parse(std::string(response->body.begin(), response->body.end())),
              "invalid args `paths` for command `join`: command join missing required key paths");
}

TEST_F(CommandGroupsTest, FromBytesTakesARawPngBody) {
    HeadlessWebView* view = shell.main_web_view();
    platform::SchemeRequest request;
    request.method = "POST";
    request.url = "ipc://localhost/" + percent_encode_command("plugin:image|from_bytes");
    request.headers = {{"Content-Type", "application/octet-stream"},
                       {"Origin", kLocalPage},
                       {std::string(bridge::wire::CallbackHeader), "1"},
                       {std::string(bridge::wire::ErrorCallbackHeader), "2"},
                       {std::string(bridge::wire::KeyHeader), shell.application().bridge_key()}};
    // The file's bytes go out as the raw request body, unlike the from_bytes row above, which
    // sends a JSON array.
    request.body = read_file(std::string(TAVRIN_SOURCE_DIR) + "/resources/icons/32x32.png");
    std::optional<platform::SchemeResponse> response;
    ASSERT_TRUE(view->send_scheme_request("ipc", request, [&](platform::SchemeResponse r) { response = r; }));
    ASSERT_TRUE(shell.platform.app().spin_until([&] { return response.has_value(); }));
    // A successful answer's body is the bare rid.
    const Json rid = Json::parse(std::string(response->body.begin(), response->body.end()));
    ASSERT_TRUE(rid.is_number_unsigned()) << rid.dump();
    // Reading the size through a normal JSON call shows that the image is in the table that later
    // calls from this page use.
    const Answer size = must_call("plugin:image|size", {{"rid", rid}});
    EXPECT_EQ(size.value, (Json{{"width", 32}, {"height", 32}}));
}

} // namespace
} // namespace tavrin::testing

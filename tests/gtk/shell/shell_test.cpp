// The whole shell on the GTK backend: the real start-up, menu bar, main
// window, injected scripts, bridge and local origin, against the loopback
// dashboard. The tests run inside the ready event, as the setup hook does;
// the site-data tests start the shell again in child processes, because a
// restart is a new process.

#include "app/application.hpp"
#include "app/build_settings.hpp"
#include "app/shell.hpp"
#include "tests/gtk/backend/harness.hpp"
#include "tests/gtk/backend/shell_under_test.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <glib/gstdio.h>
#include <gtk/gtk.h>

namespace tavrin::gtk_tests {
namespace {

constexpr const char* k_shell_id = "com.tavrinone.shelltest.desktop";
constexpr const char* k_restart_id = "com.tavrinone.restart.desktop";

app::Application* g_app = nullptr;
support::TestDashboard* g_dashboard = nullptr;
// The has-visible-windows flag of each reopen event the shell reported.
std::vector<bool> g_reopens;

WebKitWebView* main_view() {
    auto* controller = g_app->web_view("main");
    return controller != nullptr ? dynamic_cast<platform::gtk::GtkWebViewImpl&>(controller->native()).native()
                                 : nullptr;
}

std::string json_string(const std::string& text) {
    return nlohmann::json(text).dump();
}

bool load_main(const std::string& url) {
    g_app->web_view("main")->load_url(url);
    return spin_until([&] {
        return webkit_web_view_get_uri(main_view()) == url && !webkit_web_view_is_loading(main_view());
    });
}

TEST(Shell, MainWindowShowsTheDashboardWithItsMenuBar) {
    platform::Window* window = g_app->window("main");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), "Tavrin One");
    EXPECT_EQ(window->content_size(), (platform::Size{1280, 800}));
    ASSERT_TRUE(spin_until([] { return !webkit_web_view_is_loading(main_view()); }));
    EXPECT_EQ(webkit_web_view_get_uri(main_view()), g_dashboard->url("/dashboard"));
    EXPECT_TRUE(wait_for_title(g_app->web_view("main")->native(), "Test dashboard"));
    EXPECT_EQ(window->title(), "Tavrin One");

    GMenuModel* bar = gtk_application_get_menubar(gtk_app());
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(g_menu_model_get_n_items(bar), 6);
    char* first = nullptr;
    ASSERT_TRUE(g_menu_model_get_item_attribute(bar, 0, G_MENU_ATTRIBUTE_LABEL, "s", &first));
    EXPECT_STREQ(first, "Tavrin One");
    g_free(first);
    for (const char* accelerator :
         {"<Control>q", "<Control>w", "<Control>m", "<Control><Super>f", "<Control>c"}) {
        SCOPED_TRACE(accelerator);
        char** actions = gtk_application_get_actions_for_accel(gtk_app(), accelerator);
        EXPECT_NE(actions[0], nullptr);
        g_strfreev(actions);
    }
}

TEST(Shell, ScriptsRunBeforeTheFirstCommitRunInOrderAtIt) {
    // Queued in the ready event, before the dashboard had committed.
    ASSERT_TRUE(spin_until([] { return !webkit_web_view_is_loading(main_view()); }));
    EXPECT_EQ(eval_json(main_view(), "window.__queued"), "[1,2,3]");
}

// Sends plugin:window|title over the custom scheme with `key`; the outcome
// lands in window[slot] as {header, body}.
std::string scheme_call(const std::string& key, const std::string& slot) {
    return "fetch('ipc://localhost/plugin%3Awindow%7Ctitle', {method: 'POST', headers: {'Content-Type': "
           "'application/json', 'Shell-Invoke-Key': " +
           json_string(key) +
           ", 'Shell-Callback': '1', 'Shell-Error': '2'}, body: '{}'})"
           ".then(r => r.text().then(t => window." +
           slot + " = {header: r.headers.get('Shell-Response'), body: t}));";
}

// Sends it over the script message with `key`; the reply lands in window[slot].
std::string message_call(const std::string& key, const std::string& slot) {
    return "(() => { const I = window.__SHELL_INTERNALS__;"
           "const ok = I.transformCallback(v => window." +
           slot + " = {ok: v}, true);" + "const err = I.transformCallback(v => window." + slot +
           " = {error: v}, true);"
           "window.ipc.postMessage(JSON.stringify({cmd: 'plugin:window|title', callback: ok, error: err, "
           "payload: {}, invokeKey: " +
           json_string(key) + "})); })();";
}

TEST(Shell, DashboardIsRefusedOverBothTransportsAndAWrongKeyGetsNoReply) {
    ASSERT_TRUE(load_main(g_dashboard->url("/dashboard")));
    const std::string key = g_app->bridge_key();
    ASSERT_EQ(key.size(), 20u);
    std::string wrong = key;
    wrong[7] = wrong[7] == 'a' ? 'b' : 'a';

    // The wrong-key calls go first: when the right ones have their answers,
    // the wrong ones, handled before them, have had every chance to get one.
    std::string script = "window.__wrongScheme = null; window.__wrongMessage = null;" +
                         scheme_call(wrong, "__wrongScheme") + message_call(wrong, "__wrongMessage") +
                         scheme_call(key, "__scheme") + message_call(key, "__message") + "1";
    ASSERT_TRUE(eval_json(main_view(), script));

    const std::string refusal = json_string("Command plugin:window|title not allowed by ACL");
    EXPECT_TRUE(eval_until(main_view(), "window.__scheme",
                           R"({"header":"error","body":)" + json_string(refusal) + "}"));
    EXPECT_TRUE(eval_until(main_view(), "window.__message", R"({"error":)" + refusal + "}"));
    settle(main_view());
    EXPECT_EQ(eval_json(main_view(), "[window.__wrongScheme, window.__wrongMessage]"), "[null,null]");
}

TEST(Shell, CrossOriginFrameNeverReachesTheBridge) {
    ASSERT_TRUE(load_main(g_dashboard->url("/frames")));
    ASSERT_TRUE(eval_until(main_view(), "window.__frameReport !== null", "true"));
    // The frame got none of the shell's scripts.
    EXPECT_EQ(eval_json(main_view(), "[window.__frameReport.shellMarker, window.__frameReport.webkit]"),
              R"(["undefined","undefined"])");

    // Hand the frame a complete call with this launch's key and callbacks
    // registered in the top page, then make the same call from the top page
    // as a control: its reply comes, the frame's never does.
    const std::string key = g_app->bridge_key();
    std::string script = "(() => { const I = window.__SHELL_INTERNALS__; window.__fromFrame = null;"
                         "const ok = I.transformCallback(v => window.__fromFrame = v, true);"
                         "const err = I.transformCallback(v => window.__fromFrame = v, true);"
                         "document.getElementById('cross').contentWindow.postMessage(JSON.stringify({cmd: "
                         "'plugin:window|title', "
                         "callback: ok, error: err, payload: {}, invokeKey: " +
                         json_string(key) + "}), '*'); })(); 1";
    ASSERT_TRUE(eval_json(main_view(), script));
    ASSERT_TRUE(eval_until(main_view(), "window.__relayReport !== undefined", "true"));
    EXPECT_EQ(eval_json(main_view(),
                        "[window.__relayReport.relayed.messageHandlers, window.__relayReport.relayed.ipc]"),
              R"(["TypeError","TypeError"])");

    ASSERT_TRUE(eval_json(main_view(), message_call(key, "__control") + "1"));
    ASSERT_TRUE(eval_until(main_view(), "window.__control !== undefined", "true"));
    settle(main_view());
    EXPECT_EQ(eval_json(main_view(), "window.__fromFrame"), "null");
}

struct Screen {
    int width = 0;
    int height = 0;
    std::string rgb;
};

// The whole X screen as the user sees it.
std::optional<Screen> screenshot() {
    char* dir = g_dir_make_tmp("tavrin-shot-XXXXXX", nullptr);
    std::string png = std::string(dir) + "/screen.png";
    std::string ppm = std::string(dir) + "/screen.ppm";
    g_free(dir);
    std::string command = "import -window root " + png + " && convert " + png + " -depth 8 " + ppm;
    int status = 0;
    if (!g_spawn_command_line_sync(("sh -c '" + command + "'").c_str(), nullptr, nullptr, &status, nullptr) ||
        !g_spawn_check_wait_status(status, nullptr)) {
        return std::nullopt;
    }
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int max = 0;
    Screen screen;
    in >> magic >> screen.width >> screen.height >> max;
    in.get();
    screen.rgb.resize(static_cast<std::size_t>(screen.width) * static_cast<std::size_t>(screen.height) * 3);
    in.read(screen.rgb.data(), static_cast<std::streamsize>(screen.rgb.size()));
    std::remove(png.c_str());
    std::remove(ppm.c_str());
    g_rmdir(std::filesystem::path(png).parent_path().c_str());
    if (magic != "P6" || max != 255 || !in) {
        return std::nullopt;
    }
    return screen;
}

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// Bounding box of the pixels of exactly this colour.
Box box_of(const Screen& screen, unsigned char r, unsigned char g, unsigned char b) {
    Box box{screen.width, screen.height, -1, -1};
    for (int y = 0; y < screen.height; ++y) {
        for (int x = 0; x < screen.width; ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(
                &screen.rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(screen.width) +
                             static_cast<std::size_t>(x)) *
                            3]);
            if (p[0] == r && p[1] == g && p[2] == b) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box;
}

TEST(Shell, LocalOriginRendersTheSplashPageOnScreen) {
    ASSERT_TRUE(load_main("shell://localhost/"));
    EXPECT_TRUE(wait_for_title(g_app->web_view("main")->native(), "Tavrin One"));
    EXPECT_EQ(eval_json(main_view(), "getComputedStyle(document.body).backgroundColor"),
              R"js("rgb(30, 19, 16)")js");
    EXPECT_EQ(eval_json(main_view(), "document.querySelector('.sub').textContent"), R"("Loading…")");

    // On screen: the content area, and only it, in the splash colour #1E1310.
    // The page may take a frame or two to reach the screen.
    Box box;
    for (int attempt = 0; attempt < 20 && box.width() != 1280; ++attempt) {
        settle(main_view());
        auto screen = screenshot();
        ASSERT_TRUE(screen) << "import or convert failed";
        box = box_of(*screen, 0x1E, 0x13, 0x10);
    }
    EXPECT_EQ(box.width(), 1280);
    EXPECT_EQ(box.height(), 800);
}

TEST(Shell, ContentProcessCrashReloadsWithTheScriptsRunAgain) {
    ASSERT_TRUE(load_main(g_dashboard->url("/dashboard")));
    ASSERT_TRUE(eval_json(main_view(), "window.__beforeCrash = true; 1"));
    const auto loads = g_dashboard->request_count("/dashboard");
    webkit_web_view_terminate_web_process(main_view());
    ASSERT_TRUE(spin_until([&] { return g_dashboard->request_count("/dashboard") > loads; }));
    EXPECT_TRUE(eval_until(main_view(),
                           "[window.__beforeCrash === undefined, typeof window.__SHELL_INTERNALS__, "
                           "window.isDesktopShell]",
                           R"([true,"object",true])"));
}

TEST(Shell, ASecondLaunchIsTheReopenAndOpensNoSecondWindow) {
    const guint windows = g_list_length(gtk_application_get_windows(gtk_app()));
    std::string self = g_file_read_link("/proc/self/exe", nullptr);
    std::string url = g_dashboard->url("/dashboard");
    const char* argv[] = {self.c_str(), "--second-launch", url.c_str(), nullptr};
    GPid pid = 0;
    ASSERT_TRUE(g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                              nullptr, &pid, nullptr));
    // The second process asks this one to activate and waits for the answer,
    // so this loop must keep running while it does.
    int child_status = -1;
    g_child_watch_add(
        pid,
        +[](GPid child, int status, gpointer out) {
            *static_cast<int*>(out) = g_spawn_check_wait_status(status, nullptr) ? 0 : 1;
            g_spawn_close_pid(child);
        },
        &child_status);
    ASSERT_TRUE(spin_until([&] { return child_status != -1 && !g_reopens.empty(); }));
    EXPECT_EQ(child_status, 0);
    EXPECT_EQ(g_reopens, std::vector<bool>{true});
    EXPECT_EQ(g_list_length(gtk_application_get_windows(gtk_app())), windows);
    EXPECT_NE(g_app->window("main"), nullptr);
}

ChildRun run_phase(const std::string& phase, const std::string& via, const std::string& value) {
    return run_this_program({"--phase", phase, "--via", via, "--origin", g_dashboard->origin(), "--cert",
                             g_dashboard->certificate().certificate_path, "--value", value});
}

TEST(Shell, SiteDataSurvivesARestartAfterQuitAndAfterClosingTheWindow) {
    struct Row {
        const char* via;
        const char* value;
    };
    const Row rows[] = {
        {"quit", "after-quit"},
        {"close", "after-close"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.via);
        ChildRun writer = run_phase("write", row.via, row.value);
        ASSERT_EQ(writer.status, 0) << writer.err;
        ChildRun reader = run_phase("read", "quit", row.value);
        ASSERT_EQ(reader.status, 0) << reader.err;
        auto stored = nlohmann::json::parse(reader.out, nullptr, false);
        ASSERT_FALSE(stored.is_discarded()) << reader.out << reader.err;
        EXPECT_EQ(stored.value("local", ""), row.value);
        EXPECT_NE(stored.value("cookie", "").find(std::string("tavrin_test=") + row.value), std::string::npos)
            << stored.dump();
    }
}

// ---- child side ----

// One run of the shell that writes or reads the dashboard's site data and
// then ends the way it is told: Quit (Ctrl+Q) or closing the window (Ctrl+W).
int child_main(int argc, char** argv) {
    const std::string phase = argument(argc, argv, "--phase");
    const std::string via = argument(argc, argv, "--via");
    const std::string value = argument(argc, argv, "--value");
    auto platform = make_shell_platform(k_restart_id, read_certificate(argument(argc, argv, "--cert")));
    const std::string url = argument(argc, argv, "--origin") +
                            (phase == "write" ? "/storage/write?v=" + value : std::string("/storage/read"));
    run_shell(
        *platform, k_restart_id, url, [&](app::Application& application, const bridge::RunEvent& event) {
            if (event.kind != bridge::RunEvent::Kind::Ready) {
                return;
            }
            auto* controller = application.web_view("main");
            WebKitWebView* view = dynamic_cast<platform::gtk::GtkWebViewImpl&>(controller->native()).native();
            if (phase == "write") {
                if (!eval_until(view, "window.__written", json_string(value))) {
                    std::_Exit(3);
                }
            } else {
                if (!eval_until(view, "window.__stored !== undefined", "true")) {
                    std::_Exit(3);
                }
                std::printf("%s", eval_json(view, "window.__stored").value_or("").c_str());
                std::fflush(stdout);
            }
            press(via == "close" ? "<Control>w" : "<Control>q");
        });
    return 4; // the shell ends the process itself
}

// Starts the shell while another instance with the same id runs: the system
// hands the launch to that one, and this process ends.
int second_launch_main(const std::string& url) {
    auto platform = make_shell_platform(k_shell_id, "");
    app::BuildSettings settings;
    settings.dashboard_url = url;
    settings.identifier = k_shell_id;
    app::run(settings, *platform);
    return 0;
}

} // namespace
} // namespace tavrin::gtk_tests

int main(int argc, char** argv) {
    using namespace tavrin;
    using namespace tavrin::gtk_tests;
    if (argc > 1 && std::string(argv[1]) == "--phase") {
        return child_main(argc, argv);
    }
    if (argc > 2 && std::string(argv[1]) == "--second-launch") {
        return second_launch_main(argv[2]);
    }
    ShellTestProgram program;
    program.identifier = k_shell_id;
    program.on_started = [](support::TestDashboard& dashboard, app::Application& application) {
        g_dashboard = &dashboard;
        g_app = &application;
        return true;
    };
    program.on_event = [](app::Application& application, const bridge::RunEvent& event) {
        if (event.kind == bridge::RunEvent::Kind::Reopen) {
            g_reopens.push_back(event.has_visible_windows);
        }
        if (event.kind != bridge::RunEvent::Kind::Ready) {
            return;
        }
        // Before the dashboard's first commit: these wait for it.
        for (int i = 1; i <= 3; ++i) {
            application.web_view("main")->run_script("window.__queued = (window.__queued || []).concat(" +
                                                     std::to_string(i) + ");");
        }
    };
    return run_tests_in_shell(argc, argv, program);
}

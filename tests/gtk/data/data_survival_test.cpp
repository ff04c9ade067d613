// The dashboard's site data across a restart of the real shell (GTK, the
// real engine, the loopback dashboard). One run writes a cookie from script,
// a cookie from the server's Set-Cookie and a localStorage value, then ends
// in one of several ways; a second run with the same HOME reads them back.
// Normal endings must keep everything. The shell killed outright is only
// measured: what survives is printed, not asserted.

#include "app/application.hpp"
#include "tests/gtk/backend/harness.hpp"
#include "tests/gtk/backend/shell_under_test.hpp"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include <glib.h>
#include <gtk/gtk.h>

namespace tavrin::gtk_tests {
namespace {

using Json = nlohmann::json;

constexpr const char* k_data_id = "com.tavrinone.datatest.desktop";

support::TestDashboard* g_dashboard = nullptr;

std::string json_string(const std::string& text) {
    return Json(text).dump();
}

// ---- processes ----

struct ProcessInfo {
    pid_t pid = 0;
    pid_t parent = 0;
    std::string name;
};

std::vector<ProcessInfo> all_processes() {
    std::vector<ProcessInfo> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        return found;
    }
    while (dirent* entry = readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream stat("/proc/" + name + "/stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid ...: comm may hold spaces, so cut at the last ')'.
        const auto open = line.find('(');
        const auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) {
            continue;
        }
        ProcessInfo info;
        info.pid = static_cast<pid_t>(std::stol(name));
        info.name = line.substr(open + 1, close - open - 1);
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        long parent = 0;
        rest >> state >> parent;
        info.parent = static_cast<pid_t>(parent);
        found.push_back(info);
    }
    closedir(proc);
    return found;
}

// Every descendant of `root` whose name starts with `prefix` (the kernel
// keeps 15 characters: "WebKitWebProces", "WebKitNetworkPr").
std::vector<pid_t> descendants_named(pid_t root, const std::string& prefix) {
    const auto processes = all_processes();
    std::vector<pid_t> family{root};
    std::vector<pid_t> matches;
    for (std::size_t i = 0; i < family.size(); ++i) {
        for (const auto& process : processes) {
            if (process.parent == family[i]) {
                family.push_back(process.pid);
                if (process.name.rfind(prefix, 0) == 0) {
                    matches.push_back(process.pid);
                }
            }
        }
    }
    return matches;
}

// Running, not a zombie waiting to be reaped.
bool alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// ---- the child: one run of the shell ----

void say(const Json& line) {
    std::printf("%s\n", line.dump().c_str());
    std::fflush(stdout);
}

[[noreturn]] void fail(const std::string& what) {
    say({{"failed", what}});
    std::_Exit(3);
}

long long now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Writes the three values, then ends as told.
void write_then_end(WebKitWebView* view, const std::string& value, const std::string& ending) {
    if (!eval_until(view, "window.__stored !== undefined", "true")) {
        fail("the page did not load");
    }
    // The server's cookie: a same-origin fetch whose response sets it.
    const std::string fetch = "fetch('/storage/write?v=" + value +
                              "').then(r => r.text()).then(() => { window.__fetched = true; }); 1";
    if (!eval_json(view, fetch) || !eval_until(view, "window.__fetched === true", "true")) {
        fail("the server's cookie was not set");
    }
    const std::string write =
        "document.cookie = 'tavrin_js=" + value +
        "; Max-Age=86400; Path=/; Secure; SameSite=Lax';"
        "localStorage.setItem('tavrin_js', " +
        json_string(value) + "); localStorage.setItem('tavrin_big', (" + json_string(value + ";") +
        ").repeat(65536)); window.__beforeEnd = true;"
        "[document.cookie.includes('tavrin_js=" +
        value + "'), localStorage.getItem('tavrin_js'), localStorage.getItem('tavrin_big').length]";
    const std::string big_length = std::to_string((value.size() + 1) * 65536);
    if (eval_json(view, write) != "[true," + json_string(value) + "," + big_length + "]") {
        fail("the page could not write");
    }
    const long long written = now_ms();
    const pid_t self = getpid();
    std::vector<pid_t> engine = descendants_named(self, "WebKit");

    if (ending == "kill-web") {
        const auto web = descendants_named(self, "WebKitWebProces");
        if (web.empty()) {
            fail("no web content process found");
        }
        for (pid_t pid : web) {
            kill(pid, SIGKILL);
        }
        // The shell reloads the page in a new content process.
        if (!eval_until(view, "window.__beforeEnd === undefined && window.__stored !== undefined", "true")) {
            fail("the page did not come back after its process was killed");
        }
        engine = descendants_named(self, "WebKit");
    }
    const bool killed = ending == "kill-shell" || ending == "kill-all" || ending == "kill-all-at-once";
    if (ending == "kill-shell" || ending == "kill-all") {
        bool waited = false;
        g_timeout_add(
            1000,
            +[](gpointer flag) {
                *static_cast<bool*>(flag) = true;
                return G_SOURCE_REMOVE;
            },
            &waited);
        spin_until([&] { return waited; });
    }
    say({{"write_to_end_ms", now_ms() - written}, {"engine_processes", engine}});
    if (ending == "kill-all" || ending == "kill-all-at-once") {
        // As a power cut would: the engine's processes go with the shell.
        for (pid_t pid : engine) {
            kill(pid, SIGKILL);
        }
    }
    if (killed) {
        kill(self, SIGKILL);
    }
    press(ending == "close" ? "<Control>w" : "<Control>q");
}

int child_main(int argc, char** argv) {
    const std::string phase = argument(argc, argv, "--phase");
    const std::string ending = argument(argc, argv, "--end");
    const std::string value = argument(argc, argv, "--value");
    auto platform = make_shell_platform(k_data_id, read_certificate(argument(argc, argv, "--cert")));
    auto on_event = [&](app::Application& application, const bridge::RunEvent& event) {
        if (event.kind != bridge::RunEvent::Kind::Ready) {
            return;
        }
        auto* controller = application.web_view("main");
        WebKitWebView* view = dynamic_cast<platform::gtk::GtkWebViewImpl&>(controller->native()).native();
        if (phase == "write") {
            write_then_end(view, value, ending);
            return;
        }
        if (!eval_until(view, "window.__stored !== undefined", "true")) {
            fail("the page did not load");
        }
        auto stored = eval_json(view, "({cookie: document.cookie, local: localStorage.getItem('tavrin_js'), "
                                      "big: (localStorage.getItem('tavrin_big') || '').length, "
                                      "bigStart: (localStorage.getItem('tavrin_big') || '').split(';')[0]})");
        say({{"stored", Json::parse(stored.value_or("null"), nullptr, false)}});
        press("<Control>q");
    };
    run_shell(*platform, k_data_id, argument(argc, argv, "--origin") + "/storage/read", on_event);
    return 4; // the shell ends the process itself
}

// ---- the parent ----

Json field(const ChildRun& run, const std::string& name) {
    for (const auto& line : run.lines) {
        if (line.contains(name)) {
            return line[name];
        }
    }
    return nullptr;
}

struct Case {
    const char* name;
    const char* ending;
    // Normal endings keep the data; the shell killed outright is measured.
    bool must_survive;
    int writer_status;
};

const Case kCases[] = {
    {"Quit right after the write", "quit", true, 0},
    {"window closed right after the write", "close", true, 0},
    {"web content process killed after the write, then Quit", "kill-web", true, 0},
    {"shell SIGKILLed 1 s after the write", "kill-shell", false, 128 + SIGKILL},
    {"shell and its engine processes SIGKILLed 1 s after the write", "kill-all", false, 128 + SIGKILL},
    {"shell and its engine processes SIGKILLed right after the write", "kill-all-at-once", false,
     128 + SIGKILL},
};

TEST(DataSurvival, SiteDataWrittenJustBeforeTheEndIsThereAfterARestart) {
    char* base = g_dir_make_tmp("tavrin-data-XXXXXX", nullptr);
    ASSERT_NE(base, nullptr);
    const std::string root = base;
    g_free(base);
    const std::string origin = g_dashboard->origin();
    const std::string cert = g_dashboard->certificate().certificate_path;
    std::string table =
        "| case | write to end | cookie (script) | cookie (Set-Cookie) | localStorage | "
        "large localStorage | engine processes left at restart |\n|---|---|---|---|---|---|---|\n";
    int index = 0;
    for (const Case& row : kCases) {
        SCOPED_TRACE(row.name);
        // A HOME of its own per case, kept for the restart.
        const std::string home = root + "/case" + std::to_string(index++);
        std::filesystem::create_directories(home);
        const std::string value = std::string(row.ending) + "-" + std::to_string(getpid());

        ChildRun writer = run_this_program(
            {"--phase", "write", "--end", row.ending, "--origin", origin, "--cert", cert, "--value", value},
            home);
        ASSERT_EQ(writer.status, row.writer_status)
            << writer.err << (writer.lines.empty() ? "" : writer.lines.back().dump());
        ASSERT_TRUE(field(writer, "failed").is_null()) << field(writer, "failed");
        const Json ended_after = field(writer, "write_to_end_ms");
        // The engine's processes of the first run see it go; a restart need
        // not wait for them, but the killed shell's are left to finish so
        // the figure is about what reached the disk, not about a race.
        std::size_t engine_left = 0;
        for (const auto& pid : field(writer, "engine_processes")) {
            engine_left += alive(pid.get<pid_t>()) ? 1 : 0;
        }
        if (!row.must_survive) {
            for (const auto& pid : field(writer, "engine_processes")) {
                spin_until([&] { return !alive(pid.get<pid_t>()); }, 10);
            }
        }

        ChildRun reader = run_this_program(
            {"--phase", "read", "--end", "quit", "--origin", origin, "--cert", cert, "--value", value}, home);
        ASSERT_EQ(reader.status, 0) << reader.err;
        const Json stored = field(reader, "stored");
        ASSERT_TRUE(stored.is_object()) << reader.err;
        const std::string cookie = stored.value("cookie", "");
        const bool script_cookie = cookie.find("tavrin_js=" + value) != std::string::npos;
        const bool server_cookie = cookie.find("tavrin_test=" + value) != std::string::npos;
        const bool local = stored["local"] == value;
        // A value of a megabyte or so, written in the same moment.
        const bool big = stored["big"] == (value.size() + 1) * 65536 && stored["bigStart"] == value;
        if (row.must_survive) {
            EXPECT_TRUE(script_cookie) << cookie;
            EXPECT_TRUE(server_cookie) << cookie;
            EXPECT_TRUE(local) << stored.dump();
            EXPECT_TRUE(big) << stored.dump();
        }
        const auto yes_no = [](bool kept) { return kept ? "kept" : "lost"; };
        table += std::string("| ") + row.name + " | " + ended_after.dump() + " ms | " +
                 yes_no(script_cookie) + " | " + yes_no(server_cookie) + " | " + yes_no(local) + " | " +
                 yes_no(big) + " | " + std::to_string(engine_left) + " |\n";
    }
    std::printf("[data]\n%s", table.c_str());
    std::filesystem::remove_all(root);
}

} // namespace
} // namespace tavrin::gtk_tests

int main(int argc, char** argv) {
    using namespace tavrin::gtk_tests;
    if (argc > 1 && std::string(argv[1]) == "--phase") {
        return child_main(argc, argv);
    }
    return run_tests_beside_dashboard(argc, argv, g_dashboard);
}

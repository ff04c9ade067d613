// The real shell on GTK under a burst of bridge calls from a page: a local
// page (allowed) and the loopback dashboard (refused), over the custom
// scheme and the script message. Every call of a full burst is answered
// exactly once; then the window closes while a second burst is under way,
// and the process still ends with status 0. Each run is a child process,
// because closing the window ends it.

#include "app/application.hpp"
#include "tests/gtk/backend/harness.hpp"
#include "tests/gtk/backend/shell_under_test.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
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

// Identifier for the child shell, passed to both make_shell_platform and run_shell.
constexpr const char* k_load_id = "com.tavrinone.loadtest.desktop";
// Not const: child_main replaces it with TAVRIN_GTK_LOAD_CALLS when that variable is set.
int k_calls = 10'000;

// Set by run_tests_beside_dashboard; gives the dashboard URL and the certificate path passed to
// each child.
support::TestDashboard* g_dashboard = nullptr;

// The page's side: `n` calls of plugin:window|title over one transport, each
// noting its answer in window[tag]: how many came back ok, as errors, more
// than once, or not at all (a fetch that failed). With a `chunk`, the calls
// go out that many per task, so the burst lasts while the page keeps going.
constexpr const char* k_burst_script = R"js(
window.__burst = function (transport, n, key, tag, chunk) {
  const I = window.__SHELL_INTERNALS__;
  const st = { ok: 0, err: 0, twice: 0, failed: 0, seen: new Uint8Array(n) };
  window[tag] = st;
  const send = (i) => {
    const done = (ok) => () => {
      if (st.seen[i]) st.twice++;
      st.seen[i] = 1;
      if (ok) st.ok++; else st.err++;
    };
    if (transport === "scheme") {
      fetch("ipc://localhost/plugin%3Awindow%7Ctitle", {
        method: "POST",
        headers: { "Content-Type": "application/json", "Shell-Invoke-Key": key,
                   "Shell-Callback": "1", "Shell-Error": "2" },
        body: "{}",
      }).then((r) => r.text().then(done(r.headers.get("Shell-Response") === "ok")),
              () => { st.failed++; });
    } else {
      const ok = I.transformCallback(done(true), true);
      const err = I.transformCallback(done(false), true);
      window.ipc.postMessage(JSON.stringify({ cmd: "plugin:window|title", callback: ok, error: err,
                                              payload: {}, invokeKey: key }));
    }
  };
  if (!chunk) {
    for (let i = 0; i < n; i++) send(i);
    return n;
  }
  let next = 0;
  const tick = () => {
    for (const end = Math.min(next + chunk, n); next < end; next++) send(next);
    if (next < n) setTimeout(tick, 0);
  };
  tick();
  return n;
};
1
)js";

// The second field of /proc/<pid>/statm counts resident pages; multiplying by the page size in KiB
// gives KiB (1000 pages of 4096 bytes give 4000 KiB). For pid 0 the file is missing, so the read
// fails and the result is 0.
long resident_kib(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    long total = 0;
    long resident = 0;
    statm >> total >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The web content process of this shell (a descendant named WebKitWebProcess).
pid_t web_process() {
    // Both vectors are filled in the same order, so index p in one refers to the same pid in the
    // other.
    std::vector<std::pair<pid_t, pid_t>> parents; // (pid, parent)
    std::vector<std::pair<pid_t, std::string>> names;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            const std::string name = entry->d_name;
            // Only all-digit /proc entries are processes.
            if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            std::ifstream stat("/proc/" + name + "/stat");
            std::string line;
            std::getline(stat, line);
            // The process name in parentheses may contain spaces or ')', so the last ')' marks its
            // end; state and parent pid follow it.
            const auto open = line.find('(');
            const auto close = line.rfind(')');
            if (open == std::string::npos || close == std::string::npos || close < open) {
                continue;
            }
            std::istringstream rest(line.substr(close + 1));
            std::string state;
            long parent = 0;
            rest >> state >> parent;
            const auto pid = static_cast<pid_t>(std::stol(name));
            parents.emplace_back(pid, static_cast<pid_t>(parent));
            names.emplace_back(pid, line.substr(open + 1, close - open - 1));
        }
        closedir(proc);
    }
    // Breadth-first walk over descendants: family grows as children are found, and the first whose
    // name starts with "WebKitWebProces" is returned (the kernel truncates names to 15
    // characters). Returns 0 when there is none.
    std::vector<pid_t> family{getpid()};
    for (std::size_t i = 0; i < family.size(); ++i) {
        for (std::size_t p = 0; p < parents.size(); ++p) {
            if (parents[p].second != family[i]) {
                continue;
            }
            family.push_back(parents[p].first);
            if (names[p].second.rfind("WebKitWebProces", 0) == 0) {
                return parents[p].first;
            }
        }
    }
    return 0;
}

// One JSON object per line, flushed at once so the parent still reads it when the process ends
// through _Exit, which does not flush stdio.
void say(const Json& line) {
    std::printf("%s\n", line.dump().c_str());
    std::fflush(stdout);
}

// Status 3 together with a "failed" line, which the parent test treats as a failure; _Exit skips
// destructors.
[[noreturn]] void fail(const std::string& what) {
    say({{"failed", what}});
    std::_Exit(3);
}

std::string burst_call(const std::string& transport, int n, const std::string& key, const std::string& tag,
                       int chunk = 0) {
    // Strings go through JSON encoding so they arrive as JS literals; chunk 0 makes the page send
    // every call at once.
    return "window.__burst(" + Json(transport).dump() + ", " + std::to_string(n) + ", " + Json(key).dump() +
           ", " + Json(tag).dump() + ", " + std::to_string(chunk) + ")";
}

// Counts every answer, duplicates included, plus failed fetches, so the count reaches n once each
// call resolves at least once.
std::string answered(const std::string& tag) {
    return "(window." + tag + ".ok + window." + tag + ".err + window." + tag + ".failed)";
}

// Waits while answers keep coming: each wait of the harness ends only when
// nothing has arrived for its whole length.
bool wait_for_answers(WebKitWebView* view, const std::string& count, int expected) {
    // Each eval_until gives up only after a quiet period, so progress since the last round means
    // answers are still flowing. For example, 4000 then 9000 then 10000 succeeds, while 9000 twice
    // fails. An evaluation error reads as -1 and fails at once.
    long last = -1;
    while (true) {
        if (eval_until(view, count + " >= " + std::to_string(expected), "true")) {
            return true;
        }
        const long now = std::stol(eval_json(view, count).value_or("-1"));
        if (now <= last) {
            return false;
        }
        last = now;
    }
}

void run_bursts(app::Application& application, WebKitWebView* view, const std::string& url) {
    // At the ready event the view still shows about:blank.
    if (!eval_until(view, "location.href === " + Json(url).dump() + " && document.readyState === 'complete'",
                    "true") ||
        !eval_json(view, k_burst_script)) {
        fail("the page did not load");
    }
    // The application's bridge key travels with every call as the invoke key.
    const std::string key = application.bridge_key();
    // Scheme runs first, then message; each writes its counters to window.__scheme or
    // window.__message.
    for (const std::string transport : {"scheme", "message"}) {
        const std::string tag = "__" + transport;
        const long ui_before = resident_kib(getpid());
        const long web_before = resident_kib(web_process());
        const auto started = std::chrono::steady_clock::now();
        // An unchunked burst: every call is sent in one task.
        if (!eval_json(view, burst_call(transport, k_calls, key, tag))) {
            fail("the burst did not start");
        }
        if (!wait_for_answers(view, answered(tag), k_calls)) {
            fail(transport + ": not every call was answered: " +
                 eval_json(view, "JSON.stringify({ok: window." + tag + ".ok, err: window." + tag +
                                     ".err, failed: window." + tag + ".failed})")
                     .value_or("?"));
        }
        // Time runs until the last answer arrived, before the settle below.
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                .count();
        // Settling first lets any late duplicate answer show up in twice before the figures are
        // read.
        settle(view);
        auto figures = Json::parse(eval_json(view, "({ok: window." + tag + ".ok, err: window." + tag +
                                                       ".err, twice: window." + tag +
                                                       ".twice, failed: window." + tag + ".failed})")
                                       .value_or("null"),
                                   nullptr, false);
        figures["transport"] = transport;
        figures["ms"] = ms;
        // Resident memory as [before, after] pairs for this process and the web process.
        figures["ui_rss_kib"] = {ui_before, resident_kib(getpid())};
        figures["web_rss_kib"] = {web_before, resident_kib(web_process())};
        say({{"burst", figures}});
    }
    // A second burst over both transports; the window closes while its
    // answers are still on their way.
    constexpr int chunk = 100;
    // Two chunked bursts of k_calls each run at once, 2 * k_calls calls in all.
    if (!eval_json(view, burst_call("scheme", k_calls, key, "__closing_scheme", chunk)) ||
        !eval_json(view, burst_call("message", k_calls, key, "__closing_message", chunk))) {
        fail("the closing burst did not start");
    }
    const std::string both = answered("__closing_scheme") + " + " + answered("__closing_message");
    // The window closes once half of k_calls answers have arrived across both bursts, so many are
    // still pending.
    if (!wait_for_answers(view, both, k_calls / 2)) {
        fail("the closing burst got no answers");
    }
    say({{"closing_after", Json::parse(eval_json(view, both).value_or("0"), nullptr, false)},
         {"closing_of", 2 * k_calls}});
    // Closing the window ends the process; the parent checks for status 0.
    press("<Control>w");
}

int child_main(int argc, char** argv) {
    if (const char* calls = std::getenv("TAVRIN_GTK_LOAD_CALLS")) {
        k_calls = std::atoi(calls);
    }
    auto platform = make_shell_platform(k_load_id, read_certificate(argument(argc, argv, "--cert")));
    // Ready starts the bursts from inside the event handler; each Exit event is logged so the
    // parent can check there is exactly one.
    auto on_event = [&](app::Application& application, const bridge::RunEvent& event) {
        if (event.kind == bridge::RunEvent::Kind::Exit) {
            say({{"exit_event", true}});
        }
        if (event.kind != bridge::RunEvent::Kind::Ready) {
            return;
        }
        auto* controller = application.web_view("main");
        run_bursts(application, dynamic_cast<platform::gtk::GtkWebViewImpl&>(controller->native()).native(),
                   argument(argc, argv, "--url"));
    };
    run_shell(*platform, k_load_id, argument(argc, argv, "--url"), on_event);
    // Reached only if run_shell returns, and the parent then sees status 4 instead of 0.
    return 4; // the shell ends the process itself
}

ChildRun run_child(const std::string& url) {
    // Reruns this same executable as a child with the URL and the dashboard's certificate path.
    return run_this_program({"--child", "--url", url, "--cert", g_dashboard->certificate().certificate_path});
}

TEST(GtkLoad, BurstsAreAnsweredOnceAndClosingMidBurstEndsWithStatusZero) {
    struct Row {
        const char* name;
        std::string url;
        bool allowed;
    };
    // The local page may call the bridge, so every call must come back ok; the dashboard is
    // refused, so every call must come back as an error.
    const Row rows[] = {
        {"local page", "shell://localhost/", true},
        {"dashboard", g_dashboard->url("/dashboard"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ChildRun run = run_child(row.url);
        // The child must exit with 0 although its window closed during the second burst.
        EXPECT_EQ(run.status, 0) << run.err;
        int bursts = 0;
        int exit_events = 0;
        for (const Json& line : run.lines) {
            EXPECT_FALSE(line.contains("failed")) << line.dump() << run.err;
            if (line.contains("exit_event")) {
                ++exit_events;
            }
            if (!line.contains("burst")) {
                continue;
            }
            ++bursts;
            const Json& burst = line["burst"];
            SCOPED_TRACE(burst.dump());
            EXPECT_EQ(burst["twice"], 0);
            EXPECT_EQ(burst["failed"], 0);
            // Each unchunked burst must resolve all k_calls calls on the expected side.
            EXPECT_EQ(burst[row.allowed ? "ok" : "err"], k_calls);
            std::printf("[gtk-load] %s: %s\n", row.name, burst.dump().c_str());
        }
        // Exactly one line for each transport's full burst.
        EXPECT_EQ(bursts, 2);
        EXPECT_EQ(exit_events, 1);
        // The closing figures are only printed, not asserted.
        for (const Json& line : run.lines) {
            if (line.contains("closing_after")) {
                std::printf("[gtk-load] %s: window closed after %s of %s answers of the closing burst, exit "
                            "status %d\n",
                            row.name, line["closing_after"].dump().c_str(), line["closing_of"].dump().c_str(),
                            run.status);
            }
        }
    }
}

} // namespace
} // namespace tavrin::gtk_tests

int main(int argc, char** argv) {
    using namespace tavrin::gtk_tests;
    // Run as the child shell when the first argument is --child; otherwise run the tests next to
    // the dashboard.
    if (argc > 1 && std::string(argv[1]) == "--child") {
        return child_main(argc, argv);
    }
    return run_tests_beside_dashboard(argc, argv, g_dashboard);
}

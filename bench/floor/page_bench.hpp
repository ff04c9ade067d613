#pragma once

// The measurements both programs make once their page has loaded, in the
// same order and with the same page loops, so the shell and the floor differ
// only in what they are: settle, memory, 10 s idle, command round trips from
// the dashboard and from a local page, local-origin fetches. Each program
// says how a page calls a command (a JS `call(cmd, payload)` returning a
// promise) and how to reach its local page.

#include "bench/floor/process_figures.hpp"

#include <functional>
#include <memory>
#include <string>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace tavrin::bench {

inline void spin_for(unsigned milliseconds) {
    bool done = false;
    g_timeout_add(
        milliseconds,
        +[](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &done);
    while (!done) {
        g_main_context_iteration(nullptr, TRUE);
    }
}

// Runs the loop until `done` holds or the time is up; true when it held.
inline bool spin_until(const std::function<bool()>& done, unsigned timeout_ms) {
    auto expired = std::make_shared<bool>(false);
    auto* holder = new std::shared_ptr<bool>(expired);
    guint source = g_timeout_add_full(
        G_PRIORITY_DEFAULT, timeout_ms,
        +[](gpointer flag) -> gboolean {
            **static_cast<std::shared_ptr<bool>*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        holder, +[](gpointer flag) { delete static_cast<std::shared_ptr<bool>*>(flag); });
    while (!done() && !*expired) {
        g_main_context_iteration(nullptr, TRUE);
    }
    if (!*expired) {
        g_source_remove(source);
    }
    return done();
}

// Runs `body` as an async function in the page's main world and gives its
// result as text; empty on error or time-out (the reason goes to stderr).
inline std::string run_page_function(WebKitWebView* view, const std::string& body, unsigned timeout_ms) {
    struct State {
        bool done = false;
        std::string text;
    };
    auto state = std::make_shared<State>();
    auto* holder = new std::shared_ptr<State>(state);
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::shared_ptr<State>> held(static_cast<std::shared_ptr<State>*>(data));
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                                    result, &error);
            if (value != nullptr) {
                char* text = jsc_value_to_string(value);
                (*held)->text = text != nullptr ? text : "";
                g_free(text);
                g_object_unref(value);
            } else {
                std::fprintf(stderr, "page function failed: %s\n", error != nullptr ? error->message : "?");
                g_clear_error(&error);
            }
            (*held)->done = true;
        },
        holder);
    if (!spin_until([&] { return state->done; }, timeout_ms)) {
        std::fprintf(stderr, "page function timed out\n");
        return {};
    }
    return state->text;
}

inline bool load_and_wait(WebKitWebView* view, const std::string& url) {
    webkit_web_view_load_uri(view, url.c_str());
    return spin_until(
        [&] {
            const char* now = webkit_web_view_get_uri(view);
            return now != nullptr && url == now && !webkit_web_view_is_loading(view);
        },
        30000);
}

struct PageProgram {
    WebKitWebView* view = nullptr;
    // Defines `async function call(cmd, payload)` in the page: resolves with
    // the answer, rejects with a refusal.
    std::string call_by_scheme;
    std::string call_by_message;
    std::string local_page_url;  // a page of the program's own local origin
    std::string local_asset_url; // what the fetch loop asks for
    std::function<void()> quit;
    // The shell refuses the dashboard's calls; the floor answers every one.
    bool dashboard_refused = false;
};

struct LoopCounts {
    int small_calls = 2000;
    int mib_calls = 10;
    int fetches = 2000;
};

// Awaits `call(cmd, payload)` n times in sequence; records calls (or MiB)
// per second under `name` and says when the answers were not all as expected.
inline void call_loop(const PageProgram& program, const std::string& name, const std::string& setup,
                      const std::string& payload, int n, bool expect_refusal) {
    std::string body =
        setup +
        "\nconst bytes = new Uint8Array(1048576);\n"
        "for (let i = 0; i < bytes.length; i++) bytes[i] = i & 255;\n"
        "const n = " +
        std::to_string(n) +
        ", cmd = 'plugin:app|version'; let ok = 0, refused = 0, last = '';\n"
        "const t0 = performance.now();\n"
        "for (let i = 0; i < n; i++) {\n"
        "  try { last = await call(cmd, " +
        payload +
        "); ok++; } catch (e) { last = e; refused++; }\n"
        "}\n"
        "return (performance.now() - t0) + ' ' + ok + ' ' + refused + ' ' + JSON.stringify(last);";
    std::string result = run_page_function(program.view, body, 600000);
    double ms = 0;
    int ok = 0;
    int refused = 0;
    if (std::sscanf(result.c_str(), "%lf %d %d", &ms, &ok, &refused) != 3 || ms <= 0) {
        std::fprintf(stderr, "%s: no result (%s)\n", name.c_str(), result.c_str());
        return;
    }
    if ((expect_refusal ? refused : ok) != n) {
        std::fprintf(stderr, "%s: unexpected answers: %s\n", name.c_str(), result.c_str());
        return;
    }
    figure(name, n / (ms / 1000.0));
}

inline void fetch_loop(const PageProgram& program, const std::string& name, int n) {
    std::string body = "const n = " + std::to_string(n) + ", url = " + "'" + program.local_asset_url +
                       "'; let bytes = 0;\n"
                       "const t0 = performance.now();\n"
                       "for (let i = 0; i < n; i++) {\n"
                       "  const r = await fetch(url, {cache: 'no-store'});\n"
                       "  if (!r.ok) throw new Error('status ' + r.status);\n"
                       "  bytes += (await r.arrayBuffer()).byteLength;\n"
                       "}\n"
                       "return (performance.now() - t0) + ' ' + bytes;";
    std::string result = run_page_function(program.view, body, 600000);
    double ms = 0;
    double bytes = 0;
    if (std::sscanf(result.c_str(), "%lf %lf", &ms, &bytes) != 2 || ms <= 0 || bytes <= 0) {
        std::fprintf(stderr, "%s: no result (%s)\n", name.c_str(), result.c_str());
        return;
    }
    figure(name, n / (ms / 1000.0));
}

// Waits until a 2-s window passes with at most `quiet` wake-ups (bounded at
// 40 s), then reports memory and the next 10 s of idle.
inline void settle_then_idle(long quiet) {
    const double start = ms_since_process_start();
    for (int window = 0; window < 20; ++window) {
        long before = voluntary_switches();
        spin_for(2000);
        if (voluntary_switches() - before <= quiet) {
            break;
        }
    }
    figure("settle_ms", ms_since_process_start() - start);
    figure("peak_rss_mib", static_cast<double>(peak_rss_kib()) / 1024.0);
    figure("settled_rss_mib", static_cast<double>(resident_kib()) / 1024.0);

    const double cpu_before = cpu_ms();
    const long switches_before = voluntary_switches();
    spin_for(10000);
    figure("idle_cpu_ms", cpu_ms() - cpu_before);
    figure("idle_wakeups", static_cast<double>(voluntary_switches() - switches_before));
}

inline void run_page_measurements(const PageProgram& program, const LoopCounts& counts) {
    // The loop's own timer wakes the main thread once per window.
    settle_then_idle(2);

    call_loop(program, "rt_dashboard_scheme_calls_per_s", program.call_by_scheme, "{}", counts.small_calls,
              program.dashboard_refused);
    call_loop(program, "rt_dashboard_message_calls_per_s", program.call_by_message, "{}", counts.small_calls,
              program.dashboard_refused);
    call_loop(program, "rt_dashboard_scheme_1mib_mib_per_s", program.call_by_scheme, "bytes",
              counts.mib_calls, program.dashboard_refused);
    call_loop(program, "rt_dashboard_message_1mib_mib_per_s", program.call_by_message, "bytes",
              counts.mib_calls, program.dashboard_refused);

    if (!load_and_wait(program.view, program.local_page_url)) {
        std::fprintf(stderr, "local page %s did not load\n", program.local_page_url.c_str());
    } else {
        call_loop(program, "rt_local_scheme_calls_per_s", program.call_by_scheme, "{}", counts.small_calls,
                  false);
        call_loop(program, "rt_local_message_calls_per_s", program.call_by_message, "{}", counts.small_calls,
                  false);
        call_loop(program, "rt_local_scheme_1mib_mib_per_s", program.call_by_scheme, "bytes",
                  counts.mib_calls, false);
        call_loop(program, "rt_local_message_1mib_mib_per_s", program.call_by_message, "bytes",
                  counts.mib_calls, false);
        fetch_loop(program, "local_origin_fetch_per_s", counts.fetches);
    }
    program.quit();
}

} // namespace tavrin::bench

// Bridge calls by the hundred thousand over both transports, allowed and
// refused, while the page holds channels and native objects open; then a
// burst during which the window closes. Every call gets one answer, no
// answer reaches a page that is gone, memory comes back to where it was and
// the process ends with status 0.
//
// TAVRIN_LOAD_CALLS sets the calls per burst (100000 by default; the
// sanitizer build runs fewer). Each row prints its figures.

#include "bridge/wire_names.hpp"
#include "shell_harness.hpp"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string_view>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define TAVRIN_LOAD_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVRIN_LOAD_UNDER_ASAN 1
#endif
#endif

namespace tavrin::testing {
namespace {

using Json = nlohmann::json;

constexpr const char* kLocalPage = "shell://localhost/";
constexpr const char* kDashboardPage = "https://dashboard.test/dashboard";
// Answers are pumped after this many calls, as a busy page would find them.
constexpr std::size_t kPumpEvery = 64;
// Channel ids the page holds, far above the ids of the calls.
constexpr std::uint32_t kFirstHeldChannel = 4'000'000'000u;

std::size_t calls_per_burst() {
    if (const char* text = std::getenv("TAVRIN_LOAD_CALLS")) {
        std::size_t count = 0;
        const std::string_view view(text);
        if (std::from_chars(view.data(), view.data() + view.size(), count).ec == std::errc() && count >= 100)
            return count;
    }
    return 100'000;
}

// Resident set size of this process, in KiB.
long resident_kib() {
    std::ifstream statm("/proc/self/statm");
    long pages_total = 0;
    long pages_resident = 0;
    statm >> pages_total >> pages_resident;
    return pages_resident * (sysconf(_SC_PAGESIZE) / 1024);
}

enum class Transport { Scheme, Message };

struct Row {
    const char* name;
    Transport transport;
    const char* page;
    bool allowed;
};

const Row kRows[] = {
    {"custom scheme, local page", Transport::Scheme, kLocalPage, true},
    {"custom scheme, dashboard", Transport::Scheme, kDashboardPage, false},
    {"script message, local page", Transport::Message, kLocalPage, true},
    {"script message, dashboard", Transport::Message, kDashboardPage, false},
};

// The commands of a burst, in turn: answered at once, answered with the
// shell's state, and one that sends to the channels the page holds.
struct Command {
    const char* name;
    const char* percent_encoded;
    const char* arguments;
};
const Command kCommands[] = {
    {"plugin:window|title", "plugin%3Awindow%7Ctitle", R"({"label":"main"})"},
    {"plugin:app|version", "plugin%3Aapp%7Cversion", "{}"},
    {"plugin:event|emit", "plugin%3Aevent%7Cemit", R"({"event":"load-tick","payload":1})"},
};

// One page calling as fast as it can. Call i uses callback 2i+1 and error
// callback 2i+2, so every answer names its call and its outcome.
class LoadPage {
public:
    LoadPage(ShellHarness& shell, const Row& row, std::size_t capacity)
        : m_shell(shell), m_row(row), m_answers(capacity, 0), m_failed(capacity, 0) {
        shell.platform.app().set_script_observer([this](const std::string& script) { observe(script); });
    }
    ~LoadPage() { m_shell.platform.app().set_script_observer(nullptr); }

    // The live web view, or null once it has gone.
    HeadlessWebView* view() const {
        auto views = m_shell.platform.web_views();
        return views.empty() ? nullptr : views.front();
    }

    // Sends call `index`; false when there is no page left to send it.
    bool send(std::size_t index) {
        HeadlessWebView* page = view();
        if (!page)
            return false;
        const Command& command = kCommands[index % std::size(kCommands)];
        const auto callback = static_cast<std::uint32_t>(2 * index + 1);
        if (m_row.transport == Transport::Scheme) {
            platform::SchemeRequest request;
            request.method = "POST";
            request.url = std::string("ipc://localhost/") + command.percent_encoded;
            request.headers = {{"Content-Type", "application/json"},
                               {"Origin", m_row.page},
                               {std::string(bridge::wire::CallbackHeader), std::to_string(callback)},
                               {std::string(bridge::wire::ErrorCallbackHeader), std::to_string(callback + 1)},
                               {std::string(bridge::wire::KeyHeader), m_shell.application().bridge_key()}};
            const std::string_view body = command.arguments;
            request.body.assign(body.begin(), body.end());
            page->send_scheme_request("ipc", std::move(request), [this, index](platform::SchemeResponse r) {
                bool ok = false;
                for (const auto& [name, value] : r.headers) {
                    if (name == bridge::wire::ResponseHeader)
                        ok = value == "ok";
                }
                answered(index, ok && r.status == 200);
            });
            // Every 32nd call the page also loads from the local origin,
            // whose answers come back from the task runtime's threads.
            if (index % 32 == 0) {
                platform::SchemeRequest get{"GET", "shell://localhost/", {}, {}};
                ++m_local_origin_sent;
                page->send_scheme_request("shell", std::move(get), [this](platform::SchemeResponse r) {
                    if (r.status == 200)
                        ++m_local_origin_answered;
                });
            }
        } else {
            const Json message = {{"cmd", command.name},
                                  {"callback", callback},
                                  {"error", callback + 1},
                                  {"payload", Json::parse(command.arguments)},
                                  {"options", nullptr},
                                  {std::string(bridge::wire::KeyField), m_shell.application().bridge_key()}};
            page->post_script_message(message.dump(), m_row.page);
        }
        ++m_sent;
        return true;
    }

    void pump() {
        m_shell.platform.app().run_until_idle();
        if (HeadlessWebView* page = view())
            page->forget_evaluated_scripts();
    }

    std::size_t sent() const { return m_sent; }
    std::size_t local_origin_sent() const { return m_local_origin_sent; }
    std::size_t local_origin_answered() const { return m_local_origin_answered; }
    std::size_t channel_messages() const { return m_channel_messages; }
    // Calls in [from, to) with exactly one answer of the expected outcome.
    std::size_t answered_once(std::size_t from, std::size_t to) const {
        std::size_t count = 0;
        for (std::size_t i = from; i < to; ++i) {
            if (m_answers[i] == 1 && (m_failed[i] == 0) == m_row.allowed)
                ++count;
        }
        return count;
    }
    std::size_t answered_more_than_once() const {
        return static_cast<std::size_t>(
            std::count_if(m_answers.begin(), m_answers.end(), [](auto n) { return n > 1; }));
    }
    std::size_t answers() const {
        std::size_t total = 0;
        for (auto n : m_answers)
            total += n;
        return total;
    }

private:
    static constexpr std::string_view kPrefix = "window.__SHELL_INTERNALS__.runCallback(";

    void observe(const std::string& script) {
        if (!script.starts_with(kPrefix))
            return;
        std::uint32_t id = 0;
        const char* begin = script.data() + kPrefix.size();
        if (std::from_chars(begin, script.data() + script.size(), id).ec != std::errc())
            return;
        if (id >= kFirstHeldChannel) {
            ++m_channel_messages;
            return;
        }
        if (id == 0 || (id - 1) / 2 >= m_answers.size())
            return;
        answered((id - 1) / 2, id % 2 == 1);
    }

    void answered(std::size_t index, bool ok) {
        if (index >= m_answers.size())
            return;
        if (m_answers[index] < 255)
            ++m_answers[index];
        if (!ok)
            m_failed[index] = 1;
    }

    ShellHarness& m_shell;
    const Row& m_row;
    std::vector<std::uint8_t> m_answers;
    std::vector<std::uint8_t> m_failed;
    std::size_t m_sent = 0;
    std::size_t m_channel_messages = 0;
    std::size_t m_local_origin_sent = 0;
    std::size_t m_local_origin_answered = 0;
};

// One call from the local page, answered before it returns.
Json local_call(ShellHarness& shell, const std::string& command, const Json& arguments) {
    HeadlessWebView* view = shell.main_web_view();
    std::optional<Json> answer;
    const Json message = {{"cmd", command},
                          {"callback", 1},
                          {"error", 2},
                          {"payload", arguments},
                          {std::string(bridge::wire::KeyField), shell.application().bridge_key()}};
    const std::size_t before = view->evaluated_scripts().size();
    view->post_script_message(message.dump(), kLocalPage);
    shell.platform.app().run_until_idle();
    for (std::size_t i = before; i < view->evaluated_scripts().size(); ++i) {
        const std::string& script = view->evaluated_scripts()[i];
        const std::string ok = "window.__SHELL_INTERNALS__.runCallback(1, ";
        if (script.starts_with(ok))
            answer = Json::parse(script.substr(ok.size(), script.size() - ok.size() - 1), nullptr, false);
    }
    return answer.value_or(Json());
}

// What the page holds through the whole test: listeners on channels (some
// of them hear every emit of the burst), an application listener, images
// and menus in the web view's resource table.
std::size_t hold_channels_and_resources(ShellHarness& shell) {
    for (std::uint32_t i = 0; i < 8; ++i) {
        const char* event = i < 4 ? "load-tick" : "load-idle";
        EXPECT_TRUE(
            local_call(shell, "plugin:event|listen", {{"event", event}, {"handler", kFirstHeldChannel + i}})
                .is_number());
    }
    EXPECT_TRUE(local_call(shell, "plugin:app|register_listener",
                           {{"event", "reopen"},
                            {"handler", "__SHELL_CHANNEL__:" + std::to_string(kFirstHeldChannel + 8)}})
                    .is_number());
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(
            local_call(shell, "plugin:image|new", {{"rgba", {0, 0, 0, 255}}, {"width", 1}, {"height", 1}})
                .is_number());
    }
    for (int i = 0; i < 4; ++i) {
        const Json menu = local_call(
            shell, "plugin:menu|new",
            {{"kind", "Menu"},
             {"handler",
              "__SHELL_CHANNEL__:" + std::to_string(kFirstHeldChannel + 9 + static_cast<unsigned>(i))},
             {"options", {{"items", {{{"kind", "MenuItem"}, {"text", "Item"}, {"id", "item"}}}}}}});
        EXPECT_TRUE(menu.is_object()) << menu.dump();
    }
    return shell.application().web_view_resources("main")->size();
}

TEST(Load, BurstsOverBothTransportsThenTheWindowClosesInTheMiddleOfOne) {
    const std::size_t calls = calls_per_burst();
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        ShellHarness shell;
        shell.start_and_launch();
        ASSERT_TRUE(shell.main_web_view());
        shell.main_web_view()->commit_load(kLocalPage);
        const std::size_t held = hold_channels_and_resources(shell);
        ASSERT_GE(held, 20u);

        // Burst 1: the full count with the window open. The first calls warm
        // the allocator; the level is taken after them.
        LoadPage page(shell, row, 2 * calls);
        const std::size_t warm_up = calls / 10;
        for (std::size_t i = 0; i < warm_up; ++i) {
            ASSERT_TRUE(page.send(i));
            if (i % kPumpEvery == kPumpEvery - 1)
                page.pump();
        }
        page.pump();
        const long rss_before = resident_kib();
        const auto started = std::chrono::steady_clock::now();
        for (std::size_t i = warm_up; i < warm_up + calls; ++i) {
            ASSERT_TRUE(page.send(i));
            if (i % kPumpEvery == kPumpEvery - 1)
                page.pump();
        }
        page.pump();
        ASSERT_TRUE(shell.platform.app().spin_until(
            [&] { return page.local_origin_answered() == page.local_origin_sent(); }));
        const auto burst_ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                .count();
        const long rss_after = resident_kib();
        const std::size_t first_end = warm_up + calls;
        EXPECT_EQ(page.answered_once(0, first_end), first_end);
        EXPECT_EQ(page.answered_more_than_once(), 0u);
        EXPECT_EQ(shell.application().web_view_resources("main")->size(), held);
        // Every third call emits (index % 3 == 2); four listeners hear each
        // allowed emit, and a refused one reaches nobody.
        const std::size_t emits = first_end / std::size(kCommands);
        EXPECT_EQ(page.channel_messages(), row.allowed ? 4 * emits : 0u);

        // Burst 2: the window closes halfway through; the page keeps calling
        // for as long as it exists.
        const std::size_t local_origin_first = page.local_origin_sent();
        const std::size_t second_end = first_end + calls;
        const std::size_t close_at = first_end + calls / 2;
        std::size_t sent_before_close = 0;
        std::size_t index = first_end;
        for (; index < second_end; ++index) {
            if (index == close_at) {
                sent_before_close = page.sent();
                ASSERT_TRUE(shell.main_window());
                shell.main_window()->click_close_button();
            }
            if (!page.send(index))
                break;
            if (index % kPumpEvery == kPumpEvery - 1)
                page.pump();
        }
        const std::size_t sent_total = page.sent();
        ASSERT_TRUE(shell.run_until_stopped());
        shell.finish();
        const long rss_closed = resident_kib();

        // The calls made before the close was asked for were all answered once.
        EXPECT_EQ(page.answered_once(first_end, close_at), close_at - first_end);
        EXPECT_EQ(page.answered_more_than_once(), 0u);
        EXPECT_LE(page.answers(), sent_total);
        // Nothing reached a page after its web view ended.
        const auto& deliveries = shell.platform.app().deliveries();
        const auto at_end = shell.platform.app().deliveries_when_last_web_view_ended();
        ASSERT_TRUE(at_end.has_value());
        const std::size_t after_close =
            (deliveries.scripts - at_end->scripts) + (deliveries.scheme_answers - at_end->scheme_answers);
        EXPECT_EQ(after_close, 0u);
        EXPECT_EQ(shell.exit_statuses, std::vector<int>{0});
        EXPECT_EQ(shell.shell->loop().exit_sequences_run(), 1);
        EXPECT_EQ(shell.count(RunEvent::Kind::Exit), 1u);
#ifndef TAVRIN_LOAD_UNDER_ASAN
        // A generous bound: a leak of even a few bytes per call would pass it
        // only at small counts, which the full run does not use.
        EXPECT_LT(rss_after - rss_before, 64 * 1024) << "KiB";
#endif
        std::printf("[load] %s: %zu calls in %lld ms; answered once %zu of %zu; RSS %ld KiB before, "
                    "%ld KiB after (%+ld); channel messages %zu\n",
                    row.name, calls, static_cast<long long>(burst_ms), page.answered_once(0, first_end),
                    first_end, rss_before, rss_after, rss_after - rss_before, page.channel_messages());
        std::printf("[load] %s, closing mid-burst: %zu sent (%zu before the close), %zu answered, "
                    "%zu local-origin loads (%zu answered), %zu scheme answers dropped for the gone page, "
                    "%zu replies after close, exit %d; RSS after exit %ld KiB\n",
                    row.name, sent_total - first_end, sent_before_close - first_end,
                    page.answered_once(first_end, index), page.local_origin_sent() - local_origin_first,
                    page.local_origin_answered() - local_origin_first, deliveries.scheme_answers_dropped,
                    after_close, shell.exit_statuses.empty() ? -1 : shell.exit_statuses.front(), rss_closed);
    }
}

} // namespace
} // namespace tavrin::testing

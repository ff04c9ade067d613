/*
 * Tests Bridge::handle_command_request end to end: the key on the request, then the ACL decision
 * from the table that build_permission_table returns, then dispatch to the group named between
 * "plugin:" and "|", which must answer through a single Reply. Shell connects one Bridge to a
 * table, a CommandGroupStore of FakeGroups plus a ChannelGroup, and a diagnostics sink. Its call()
 * returns whatever that Reply delivered as a Captured. The tests cross the five Callers with every
 * known command and with misspellings and wrong keys. They also cover groups that answer late,
 * refuse, drop the call or record what they receive, and they check constant_time_equals.
 */
#include "bridge/bridge.hpp"
#include "bridge/channel.hpp"
#include "bridge/wire_names.hpp"
#include "expected_grants.hpp"
#include "fake_groups.hpp"

#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace tavrin::bridge {
namespace {

using testing::Captured;
using testing::capturing_reply;
using testing::expected_grants;
using testing::FakeGroup;
using testing::full_command;

// The key the Bridge is built with. request_from puts it on every request, and the wrong-key test
// derives altered copies from it.
constexpr const char* Key = "rT0}x.9Lm#Qa+W7v=Ke/";

// The shell's registration, with fake groups in place of the real ones: the
// eight groups know exactly their granted commands; tray stays unregistered.
struct Shell {
    // The Bridge reads this same object rather than a copy.
    // AppTableSendsUnprefixedCommandsThroughTheAcl sets app_table after construction and expects a
    // different answer.
    PermissionTable table;
    CommandGroupStore groups;
    // The ChannelGroup holds this same queue, so tests push payloads here and fetch them through
    // the bridge.
    std::shared_ptr<ChannelPayloadQueue> queue = std::make_shared<ChannelPayloadQueue>();
    // Every line passed to the Bridge's diagnostic sink. A valid key must leave this empty, and a
    // wrong key must add exactly one line.
    std::vector<std::string> diagnostics;
    // Held by pointer so it can be built last, in the constructor body, once the table and all
    // groups are in place.
    std::unique_ptr<Bridge> bridge;

    Shell() {
        auto built = build_permission_table();
        EXPECT_TRUE(built.ok());
        table = std::move(built).value();
        // Eight ids, with tray left out. Granted tray commands therefore pass the ACL but find no
        // group, which gives "plugin tray not found".
        for (const char* id : {"path", "event", "window", "webview", "app", "resources", "image", "menu"}) {
            std::set<std::string> known;
            // Each FakeGroup knows exactly the expected grants for its id, so every granted
            // command it receives answers "ok".
            for (const auto& group : expected_grants()) {
                if (group.group == id)
                    known.insert(group.commands.begin(), group.commands.end());
            }
            EXPECT_TRUE(groups.register_group(std::make_shared<FakeGroup>(id, known)).ok());
        }
        // The channel group registers under "__channel__", which the fetch tests address as
        // plugin:__channel__|fetch.
        EXPECT_TRUE(groups.register_group(std::make_shared<ChannelGroup>(queue)).ok());
        // The sink captures this, so a Shell has to stay where it was constructed for diagnostics
        // to land in its own vector.
        bridge = std::make_unique<Bridge>(table, groups, Key,
                                          [this](std::string_view line) { diagnostics.emplace_back(line); });
    }

    // calls in the result is 0 when the bridge never replied, as with a wrong key, and 1 when it
    // replied once.
    Captured call(CommandRequest request) {
        Captured captured;
        bridge->handle_command_request(std::move(request), capturing_reply(captured));
        return captured;
    }
};

// One origin for a request: the page URL, window label and webview label.
struct Caller {
    const char* name;
    const char* url; // nullptr: no usable URL
    const char* window;
    const char* webview;
    bool granted; // the caller gets the table's grants
};

// Only the first entry is granted, and other tests use Callers[0] as the granted caller. The other
// four each differ from it in one way: the window label, a remote URL or no URL.
const Caller Callers[] = {
    {"local page of main", "shell://localhost/index.html", "main", "main", true},
    {"local page of another window", "shell://localhost/index.html", "settings", "settings", false},
    {"dashboard", "https://app.tavrinone.com/dashboard", "main", "main", false},
    {"another remote site", "https://example.com/", "main", "main", false},
    {"no usable origin", nullptr, "main", "main", false},
};

// Every request built here carries the right Key. A caller without a URL leaves origin_url at its
// default.
CommandRequest request_from(const Caller& caller, std::string command) {
    CommandRequest request;
    request.command = std::move(command);
    request.key = Key;
    if (caller.url) {
        auto url = base::Url::parse(caller.url);
        EXPECT_TRUE(url.ok());
        request.origin_url = std::move(url).value();
    }
    request.window_label = caller.window;
    request.webview_label = caller.webview;
    return request;
}

// The answer as one text: "ok" for the fake groups' success, else the error.
std::string answer_of(const Captured& captured) {
    // Exactly one reply is required. Returning "<no reply>" keeps a failing comparison readable
    // instead of reading an empty response.
    EXPECT_EQ(captured.calls, 1);
    if (captured.calls != 1)
        return "<no reply>";
    // FakeGroup replies with the string "ok", and errors carry their text as a string, so both
    // cases read as one string.
    EXPECT_TRUE(captured.response.value.is_string());
    return (captured.response.is_error() ? "error: " : "") + captured.response.value.get<std::string>();
}

TEST(HandleCommandRequest, EveryKnownCommandFromEveryCaller) {
    Shell shell;
    std::set<std::string> known;
    // Collects every command that any manifest allows, whether or not it is granted, as full
    // "plugin:group|name" strings.
    for (const auto& [name, manifest] : shell.table.manifests) {
        for (const auto& [identifier, permission] : manifest.permissions) {
            // name.substr(5) drops the manifest name's first five characters to get the group id
            // passed to full_command.
            for (const auto& command : permission.allowed_commands)
                known.insert(full_command(name.substr(5), command));
        }
    }
    // The manifests allow 163 distinct commands. expected_grants lists 92 names
    // (8+4+5+22+8+1+12+4+28), the ones this build grants.
    ASSERT_EQ(known.size(), 163u);

    for (const Caller& caller : Callers) {
        for (const std::string& command : known) {
            SCOPED_TRACE(std::string(caller.name) + ": " + command);
            // By default a command is refused. Only the granted caller with a listed command
            // passes. That gives "ok", except tray, which has no registered group.
            std::string expected = "error: Command " + command + " not allowed by ACL";
            if (caller.granted && testing::is_expected_grant(command))
                expected = command.starts_with("plugin:tray|") ? "error: plugin tray not found" : "ok";
            EXPECT_EQ(answer_of(shell.call(request_from(caller, command))), expected);
        }
    }
    // No request here carried a wrong key, so nothing should have been logged.
    EXPECT_TRUE(shell.diagnostics.empty());
}

// Each row gives the answer for the granted caller. The elsewhere column is the answer for others,
// and null means an ACL refusal that names the command.
TEST(HandleCommandRequest, UnknownAndMisspelledCommands) {
    Shell shell;
    struct Row {
        const char* command;
        const char* local_main; // answer for the local page of main
        const char* elsewhere;  // answer for every other caller; nullptr: "not allowed by ACL"
    };
    const Row rows[] = {
        // command                        local page of main                               elsewhere
        {"title", "error: Command title not found", nullptr},
        {"", "error: Command  not found", nullptr},
        {"plugin:window", "error: Command plugin:window not allowed by ACL", nullptr},
        {"plugin:", "error: Command plugin: not allowed by ACL", nullptr},
        {"plugin:window|", "error: Command plugin:window| not allowed by ACL", nullptr},
        {"plugin:window|nope", "error: Command plugin:window|nope not allowed by ACL", nullptr},
        {"plugin:nope|title", "error: Command plugin:nope|title not allowed by ACL", nullptr},
        {"plugin:window|set_title", "error: Command plugin:window|set_title not allowed by ACL", nullptr},
        {"plugin:Window|title", "error: Command plugin:Window|title not allowed by ACL", nullptr},
        {"plugin:window|Title", "error: Command plugin:window|Title not allowed by ACL", nullptr},
        {"Plugin:window|title", "error: Command Plugin:window|title not found", nullptr},
        {"plugin:window|title|x", "error: Command plugin:window|title|x not allowed by ACL", nullptr},
        {"plugin:tray|new", "error: plugin tray not found", nullptr},
        {"plugin:__channel__|fetch", "error: missing channel id header", "error: missing channel id header"},
        {"plugin:__channel__|other", "error: Command plugin:__channel__|other not allowed by ACL", nullptr},
        {"plugin:__channel__|Fetch", "error: Command plugin:__channel__|Fetch not allowed by ACL", nullptr},
    };
    for (const auto& row : rows) {
        for (const Caller& caller : Callers) {
            SCOPED_TRACE(std::string(caller.name) + ": \"" + row.command + "\"");
            // The __channel__ fetch row is the only one where every caller gets the same answer:
            // fetch is not refused for any origin, and without a header it fails on the missing
            // channel id.
            std::string expected = row.elsewhere
                                       ? row.elsewhere
                                       : "error: Command " + std::string(row.command) + " not allowed by ACL";
            // A command without "plugin:" reaches the application's own
            // handler from any local page, whatever its window.
            const bool local = caller.url && std::string_view(caller.url).starts_with("shell:");
            // Example: "title" from the settings window is a local page without the "plugin:"
            // prefix, so it gets "Command title not found" like main. "Plugin:window|title" is
            // treated the same way because the prefix check is case-sensitive.
            if (caller.granted || (local && !std::string_view(row.command).starts_with("plugin:")))
                expected = row.local_main;
            EXPECT_EQ(answer_of(shell.call(request_from(caller, row.command))), expected);
        }
    }
}

// With app_table set, an unprefixed command goes through the ACL too. "title" is not granted
// there, so even the granted caller is refused.
TEST(HandleCommandRequest, AppTableSendsUnprefixedCommandsThroughTheAcl) {
    Shell shell;
    shell.table.app_table = true;
    EXPECT_EQ(answer_of(shell.call(request_from(Callers[0], "title"))),
              "error: Command title not allowed by ACL");
}

TEST(HandleCommandRequest, AWrongKeyGetsNoReplyAndOneLineWithoutTheKeys) {
    const std::string key = Key;
    std::string last_changed = key;
    // Swapping to 'a', or to 'b' when the character already is 'a', guarantees the key really
    // changes at that position.
    last_changed.back() = key.back() == 'a' ? 'b' : 'a';
    std::string first_changed = key;
    first_changed.front() = key.front() == 'a' ? 'b' : 'a';
    struct Row {
        const char* name;
        std::string key;
    };
    const Row rows[] = {
        {"last character differs", last_changed},
        {"first character differs", first_changed},
        {"one character short", key.substr(0, key.size() - 1)},
        {"one character more", key + "x"},
        {"empty", ""},
        {"upper-cased",
         [&] {
             std::string upper = key;
             for (char& c : upper)
                 c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             return upper;
         }()},
    };
    // A fresh Shell for each row and caller keeps the diagnostics count per request.
    for (const auto& row : rows) {
        for (const Caller& caller : Callers) {
            SCOPED_TRACE(std::string(row.name) + ", " + caller.name);
            Shell shell;
            CommandRequest request = request_from(caller, "plugin:window|title");
            request.key = row.key;
            const Captured captured = shell.call(std::move(request));
            // A wrong key gets no reply at all, not even an error, whatever the caller.
            EXPECT_EQ(captured.calls, 0);
            ASSERT_EQ(shell.diagnostics.size(), 1u);
            const std::string& line = shell.diagnostics.front();
            // The one diagnostic line must be a single line and must contain neither the real key
            // nor the presented one.
            EXPECT_EQ(line.find('\n'), std::string::npos);
            EXPECT_EQ(line.find(key), std::string::npos);
            // Skipped for the empty key because find("") always matches at position 0.
            if (!row.key.empty()) {
                EXPECT_EQ(line.find(row.key), std::string::npos);
            }
        }
    }
}

TEST(HandleCommandRequest, ChannelFetchWorksForEveryCaller) {
    for (const Caller& caller : Callers) {
        SCOPED_TRACE(caller.name);
        Shell shell;
        // Channel 7 holds JSON and channel 8 holds raw bytes, so one run covers both reply kinds.
        shell.queue->push(7, nlohmann::json{{"n", 1}});
        shell.queue->push(8, Bytes{1, 2, 3});

        CommandRequest json_fetch = request_from(caller, std::string(wire::ChannelFetchCommand));
        json_fetch.headers.append(std::string(wire::ChannelIdHeader), "7");
        Captured json_answer = shell.call(std::move(json_fetch));
        ASSERT_EQ(json_answer.calls, 1);
        // A JSON payload comes back as a Json reply, and a byte payload as a Raw reply carrying
        // the bytes.
        EXPECT_EQ(json_answer.response.kind, CommandResponse::Kind::Json);
        EXPECT_EQ(json_answer.response.value, (nlohmann::json{{"n", 1}}));

        CommandRequest raw_fetch = request_from(caller, std::string(wire::ChannelFetchCommand));
        raw_fetch.headers.append("shell-channel-id", "8"); // header names ignore case
        Captured raw_answer = shell.call(std::move(raw_fetch));
        ASSERT_EQ(raw_answer.calls, 1);
        EXPECT_EQ(raw_answer.response.kind, CommandResponse::Kind::Raw);
        EXPECT_EQ(raw_answer.response.bytes, (Bytes{1, 2, 3}));

        // Fetched payloads are gone.
        CommandRequest again = request_from(caller, std::string(wire::ChannelFetchCommand));
        again.headers.append(std::string(wire::ChannelIdHeader), "7");
        // take removes a payload, so a second fetch of channel 7 fails and the queue ends empty.
        EXPECT_EQ(answer_of(shell.call(std::move(again))), "error: data not found");
        EXPECT_EQ(shell.queue->size(), 0u);
    }
}

// A group that looks at the table's lock while it runs, and then answers from
// another thread, as a group finishing its work on the task runtime would.
class LockProbeGroup : public CommandGroup {
public:
    explicit LockProbeGroup(const PermissionTable& table) : m_table(table) {}
    std::string_view identifier() const override { return "window"; }
    bool handle(std::string_view, Invocation&& invocation) override {
        // try_lock succeeds only if nothing holds the table's mutex while handle runs. The result
        // is sent back as the reply's value.
        const bool lock_free = m_table.mutex().try_lock();
        if (lock_free)
            m_table.mutex().unlock();
        // The Reply is moved into the thread and answered after handle has returned, so the bridge
        // must accept a reply that arrives later.
        worker = std::thread(
            [reply = std::move(invocation.reply), lock_free]() mutable { std::move(reply).ok(lock_free); });
        return true;
    }
    // The test joins this thread. Destroying a joinable std::thread terminates the program.
    std::thread worker;

private:
    const PermissionTable& m_table;
};

TEST(HandleCommandRequest, RunsTheCommandWithoutTheTableLockAndMayAnswerLater) {
    auto table = build_permission_table();
    ASSERT_TRUE(table.ok());
    CommandGroupStore groups;
    // Only this group is registered, under "window", so plugin:window|title from the granted
    // caller reaches it.
    auto probe = std::make_shared<LockProbeGroup>(*table);
    ASSERT_TRUE(groups.register_group(probe).ok());
    Bridge bridge(*table, groups, Key, [](std::string_view) {});

    Captured captured;
    bridge.handle_command_request(request_from(Callers[0], "plugin:window|title"), capturing_reply(captured));
    ASSERT_TRUE(probe->worker.joinable());
    // Joined before checking, so the reply has certainly been delivered. true means the table lock
    // was free during handle.
    probe->worker.join();
    ASSERT_EQ(captured.calls, 1);
    EXPECT_EQ(captured.response.value, true);
}

// A group that is registered but knows no command at all.
class EmptyGroup : public CommandGroup {
public:
    std::string_view identifier() const override { return "window"; }
    // Returning false tells the bridge that the command is unknown. The bridge then answers
    // "Command title not found", with the bare command name.
    bool handle(std::string_view, Invocation&&) override { return false; }
};

// A group that claims the command but never answers.
class SilentGroup : public CommandGroup {
public:
    std::string_view identifier() const override { return "window"; }
    // Claims the command and drops the Invocation. The reply's own destructor then sends "command
    // produced no reply".
    bool handle(std::string_view, Invocation&&) override { return true; }
};

TEST(HandleCommandRequest, GroupsThatDoNotAnswer) {
    struct Row {
        const char* name;
        std::shared_ptr<CommandGroup> group;
        const char* answer;
    };
    const Row rows[] = {
        {"group does not know the command", std::make_shared<EmptyGroup>(), "error: Command title not found"},
        {"group claims it and drops the call", std::make_shared<SilentGroup>(),
         "error: command produced no reply"},
    };
    auto table = build_permission_table();
    ASSERT_TRUE(table.ok());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh store and Bridge per row, since both groups register under "window".
        CommandGroupStore groups;
        ASSERT_TRUE(groups.register_group(row.group).ok());
        Bridge bridge(*table, groups, Key, [](std::string_view) {});
        Captured captured;
        bridge.handle_command_request(request_from(Callers[0], "plugin:window|title"),
                                      capturing_reply(captured));
        EXPECT_EQ(answer_of(captured), row.answer);
    }
}

TEST(HandleCommandRequest, HandsTheCallToTheGroupIntact) {
    struct Recorder : CommandGroup {
        std::string_view identifier() const override { return "path"; }
        bool handle(std::string_view name, Invocation&& invocation) override {
            seen_name = std::string(name);
            // The invocation is kept so its fields can be checked after the call. The reply is
            // then answered from the stored copy.
            seen = std::move(invocation);
            std::move(seen.reply).ok(nullptr);
            return true;
        }
        std::string seen_name;
        Invocation seen;
    };
    auto table = build_permission_table();
    ASSERT_TRUE(table.ok());
    CommandGroupStore groups;
    auto recorder = std::make_shared<Recorder>();
    ASSERT_TRUE(groups.register_group(recorder).ok());
    Bridge bridge(*table, groups, Key, [](std::string_view) {});

    CommandRequest request = request_from(Callers[0], "plugin:path|join");
    request.arguments = nlohmann::json{{"paths", {"a", "b"}}};
    request.headers.append("X-Extra", "1");
    request.webview_label = "main";
    Captured captured;
    bridge.handle_command_request(std::move(request), capturing_reply(captured));
    EXPECT_EQ(captured.calls, 1);
    EXPECT_EQ(recorder->seen_name, "join");
    EXPECT_EQ(recorder->seen.command, "plugin:path|join");
    EXPECT_EQ(recorder->seen.command_name, "join");
    EXPECT_EQ(std::get<nlohmann::json>(recorder->seen.arguments), (nlohmann::json{{"paths", {"a", "b"}}}));
    // Header lookup ignores case: "X-Extra" went in and is found as "x-extra".
    ASSERT_NE(recorder->seen.headers.find("x-extra"), nullptr);
    EXPECT_EQ(recorder->seen.window_label, "main");
    EXPECT_EQ(recorder->seen.origin.kind, Origin::Kind::Local);
}

TEST(ConstantTimeEquals, ComparesBytes) {
    struct Row {
        std::string_view a, b;
        bool equal;
    };
    // Rows cover different lengths in both directions, bytes after an embedded NUL (explicit
    // length 3) and case, which counts.
    const Row rows[] = {
        {"", "", true},
        {"abc", "abc", true},
        {"abc", "abd", false},
        {"abc", "ab", false},
        {"ab", "abc", false},
        {"", "a", false},
        {std::string_view("a\0b", 3), std::string_view("a\0c", 3), false},
        {"ABC", "abc", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " vs " + std::string(row.b));
        EXPECT_EQ(constant_time_equals(row.a, row.b), row.equal);
    }
}

} // namespace
} // namespace tavrin::bridge

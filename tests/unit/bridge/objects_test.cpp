/*
 * Tests the parts that Bridge builds on. Reply must answer once. ResourceTable draws ids, chooses
 * where to close and clears in order. ChannelPayloadQueue and ChannelGroup are tested, and so are
 * CommandGroupStore registration and make_bridge_key. Ids and keys come from an EntropySource, a
 * callable that fills a byte span, so scripted_ids and failing_source let tests fix or break the
 * randomness. LoggedResource records into a shared CloseLog, so tests can check which objects were
 * closed and in what order.
 */
#include "bridge/bridge_key.hpp"
#include "bridge/channel.hpp"
#include "bridge/command_group_store.hpp"
#include "bridge/resource_table.hpp"
#include "fake_groups.hpp"

#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <thread>

namespace tavrin::bridge {
namespace {

using testing::Captured;
using testing::capturing_reply;

// Answers the queued 32-bit values in turn, then fails.
EntropySource scripted_ids(std::deque<std::uint32_t> ids) {
    // Shared so that every copy of the returned function drains the same queue.
    auto queue = std::make_shared<std::deque<std::uint32_t>>(std::move(ids));
    return [queue](std::span<std::uint8_t> bytes) -> base::Result<void> {
        // It also fails when asked for anything but 4 bytes, so tables built on it must draw ids
        // of exactly 32 bits.
        if (queue->empty() || bytes.size() != sizeof(std::uint32_t))
            return base::Error{"entropy", "scripted source exhausted"};
        // Copied in host byte order, so the drawn id equals the queued value.
        std::memcpy(bytes.data(), &queue->front(), sizeof(std::uint32_t));
        queue->pop_front();
        return {};
    };
}

// Always fails. It is used to show that ResourceTable::add and make_bridge_key pass the error on.
EntropySource failing_source() {
    return [](std::span<std::uint8_t>) -> base::Result<void> {
        return base::Error{"entropy", "no randomness"};
    };
}

// Notes, in order, which objects were closed.
struct CloseLog {
    std::vector<std::string> closed;
};

class LoggedResource : public Resource {
public:
    // The log is held by reference and must outlive the resource.
    LoggedResource(CloseLog& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void close() override { m_log.closed.push_back(m_name); }

private:
    CloseLog& m_log;
    std::string m_name;
};

TEST(Reply, AnswersExactlyOnce) {
    struct Row {
        const char* name;
        std::function<void(Reply&)> act;
        CommandResponse::Kind kind;
        nlohmann::json value;
    };
    // Each row is checked for exactly one delivery with the given kind and value. Raw rows skip
    // the value check.
    const Row rows[] = {
        {"ok", [](Reply& r) { std::move(r).ok(5); }, CommandResponse::Kind::Json, 5},
        {"error", [](Reply& r) { std::move(r).error("bad"); }, CommandResponse::Kind::Error, "bad"},
        {"raw", [](Reply& r) { std::move(r).raw({1}); }, CommandResponse::Kind::Raw, nullptr},
        {"dropped", [](Reply&) {}, CommandResponse::Kind::Error, "command produced no reply"},
        {"moved then dropped", [](Reply& r) { Reply taken = std::move(r); }, CommandResponse::Kind::Error,
         "command produced no reply"},
        {"moved then answered",
         [](Reply& r) {
             Reply taken = std::move(r);
             std::move(taken).ok(1);
         },
         CommandResponse::Kind::Json, 1},
        {"answered from another thread",
         [](Reply& r) { std::thread([reply = std::move(r)]() mutable { std::move(reply).ok(2); }).join(); },
         CommandResponse::Kind::Json, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Captured captured;
        {
            Reply reply = capturing_reply(captured);
            EXPECT_TRUE(reply.pending());
            row.act(reply);
        }
        EXPECT_EQ(captured.calls, 1);
        EXPECT_EQ(captured.response.kind, row.kind);
        if (row.kind != CommandResponse::Kind::Raw) {
            EXPECT_EQ(captured.response.value, row.value);
        }
    }
}

TEST(Reply, AbandonSendsNothingAndOverwritingAnswersTheOldCall) {
    Captured abandoned;
    {
        Reply reply = capturing_reply(abandoned);
        // An abandoned Reply stays silent, even when it is destroyed.
        std::move(reply).abandon();
    }
    EXPECT_EQ(abandoned.calls, 0);

    Captured first;
    Captured second;
    {
        Reply reply = capturing_reply(first);
        // Assigning over a pending Reply first answers the old one with "command produced no
        // reply". The new one then stays pending.
        reply = capturing_reply(second);
        EXPECT_EQ(first.calls, 1);
        EXPECT_EQ(first.response.value, "command produced no reply");
        std::move(reply).ok(true);
    }
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.response.value, true);
}

TEST(ReplyDeathTest, AnsweringTwiceIsABug) {
    // Fatal only in debug builds. Without debug checks, EXPECT_DEBUG_DEATH just runs the
    // statement.
    EXPECT_DEBUG_DEATH(
        {
            Reply reply([](CommandResponse) {});
            std::move(reply).ok(1);
            std::move(reply).ok(2); // NOLINT(bugprone-use-after-move): the fault under test
        },
        "answered twice");
}

TEST(ResourceTable, DrawsFreshIdsAndRedrawsTakenOnes) {
    CloseLog log;
    // The script holds exactly four draws, so a table that drew more than it needed would run out
    // and fail the second add.
    ResourceTable table(scripted_ids({7, 7, 7, 9}));
    auto first = table.add(std::make_shared<LoggedResource>(log, "a"));
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(*first, 7u);
    auto second = table.add(std::make_shared<LoggedResource>(log, "b"));
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(*second, 9u); // two collisions with 7, then a free id
    EXPECT_EQ(table.size(), 2u);
    // The two ids map to different objects.
    EXPECT_NE(table.get(7), table.get(9));
}

TEST(ResourceTable, BrokenSourcesFailInsteadOfSpinning) {
    struct Row {
        const char* name;
        EntropySource source;
        bool prefill; // put one object in first, so the stuck id is taken
    };
    const Row rows[] = {
        {"failing source", failing_source(), false},
        {"source stuck on a taken id",
         [](std::span<std::uint8_t> bytes) -> base::Result<void> {
             // Always yields id 0. With id 0 already taken by the prefilled object, add has to
             // stop redrawing and fail, or the test never ends.
             std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
             return {};
         },
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CloseLog log;
        ResourceTable table(row.source);
        if (row.prefill) {
            ASSERT_TRUE(table.add(std::make_shared<LoggedResource>(log, "first")).ok());
        }
        const std::size_t before = table.size();
        const auto added = table.add(std::make_shared<LoggedResource>(log, "x"));
        EXPECT_FALSE(added.ok());
        // A failed add leaves nothing behind in the table.
        EXPECT_EQ(table.size(), before);
    }
}

TEST(ResourceTable, CloseLooksInWebviewThenWindowThenApplication) {
    struct Row {
        const char* name;
        std::vector<const char*> holders; // tables holding id 5
        const char* closed;               // object closed; nullptr: error
    };
    const Row rows[] = {
        {"all three", {"webview", "window", "application"}, "webview"},
        {"window and application", {"window", "application"}, "window"},
        {"application only", {"application"}, "application"},
        {"webview only", {"webview"}, "webview"},
        {"none", {}, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CloseLog log;
        std::map<std::string, std::unique_ptr<ResourceTable>> tables;
        for (const char* name : {"webview", "window", "application"}) {
            bool holds = std::find_if(row.holders.begin(), row.holders.end(), [&](const char* h) {
                             return std::string_view(h) == name;
                         }) != row.holders.end();
            // A holding table draws 5. A table that holds nothing gets an empty script, which it
            // never uses.
            tables[name] = std::make_unique<ResourceTable>(
                scripted_ids(holds ? std::deque<std::uint32_t>{5} : std::deque<std::uint32_t>{}));
            if (holds) {
                ASSERT_TRUE(tables[name]->add(std::make_shared<LoggedResource>(log, name)).ok());
            }
        }
        const auto closed = close_resource(*tables["webview"], *tables["window"], *tables["application"], 5);
        if (!row.closed) {
            ASSERT_FALSE(closed.ok());
            // When no table holds the id, nothing is closed and the error text names the id.
            EXPECT_EQ(closed.error().message, "The resource id 5 is invalid.");
            EXPECT_TRUE(log.closed.empty());
            continue;
        }
        ASSERT_TRUE(closed.ok());
        EXPECT_EQ(log.closed, std::vector<std::string>{row.closed});
        EXPECT_EQ(tables[row.closed]->get(5), nullptr);
        // Closing again reaches the next table that holds the id, if any.
        EXPECT_EQ(row.holders.size() > 1,
                  close_resource(*tables["webview"], *tables["window"], *tables["application"], 5).ok());
    }
    // The text prints the id as unsigned, including the largest 32-bit value.
    EXPECT_EQ(invalid_resource_text(4294967295u), "The resource id 4294967295 is invalid.");
}

// An object whose close() gives another object back to the same table.
class ReentrantResource : public Resource {
public:
    ReentrantResource(ResourceTable& table, ResourceId other) : m_table(table), m_other(other) {}
    // Calls back into the same table from inside close.
    void close() override { closed_other = m_table.close(m_other); }
    bool closed_other = false;

private:
    ResourceTable& m_table;
    ResourceId m_other;
};

TEST(ResourceTable, ClosingMayReachBackIntoTheTable) {
    CloseLog log;
    ResourceTable table(scripted_ids({1, 2}));
    ASSERT_TRUE(table.add(std::make_shared<LoggedResource>(log, "child")).ok());
    auto parent = std::make_shared<ReentrantResource>(table, 1);
    ASSERT_TRUE(table.add(parent).ok());
    // Closing 2 closes 1 from inside ReentrantResource::close, so the table has to accept a
    // close() made while another close is running.
    EXPECT_TRUE(table.close(2));
    EXPECT_TRUE(parent->closed_other);
    EXPECT_EQ(table.size(), 0u);
}

TEST(ResourceTable, ClearAllGoesApplicationWindowsWebviews) {
    CloseLog log;
    std::uint32_t next = 100;
    auto counter = [&next](std::span<std::uint8_t> bytes) -> base::Result<void> {
        // Each copy of counter refers to the same next, so the ids are unique across all five
        // tables.
        const std::uint32_t id = next--; // descending ids: clearing follows id order within a table
        std::memcpy(bytes.data(), &id, sizeof id);
        return {};
    };
    // Ids in the order added: webview a 100, window b 99, app 2 98, app 1 97, window a 96, webview
    // b 95. App is cleared first, by ascending id (97 before 98), then the windows and webviews in
    // array order.
    ResourceTable app(counter), window_a(counter), window_b(counter), webview_a(counter), webview_b(counter);
    ASSERT_TRUE(webview_a.add(std::make_shared<LoggedResource>(log, "webview a")).ok());
    ASSERT_TRUE(window_b.add(std::make_shared<LoggedResource>(log, "window b")).ok());
    ASSERT_TRUE(app.add(std::make_shared<LoggedResource>(log, "app 2")).ok());
    ASSERT_TRUE(app.add(std::make_shared<LoggedResource>(log, "app 1")).ok());
    ASSERT_TRUE(window_a.add(std::make_shared<LoggedResource>(log, "window a")).ok());
    ASSERT_TRUE(webview_b.add(std::make_shared<LoggedResource>(log, "webview b")).ok());

    ResourceTable* windows[] = {&window_a, &window_b};
    ResourceTable* webviews[] = {&webview_a, &webview_b};
    clear_all_in_order(app, windows, webviews);
    EXPECT_EQ(log.closed,
              (std::vector<std::string>{"app 1", "app 2", "window a", "window b", "webview a", "webview b"}));
    for (ResourceTable* table : {&app, &window_a, &window_b, &webview_a, &webview_b})
        EXPECT_EQ(table->size(), 0u);
}

TEST(ChannelPayloadQueue, TakesEachPayloadOnce) {
    ChannelPayloadQueue queue;
    queue.push(1, nlohmann::json("first"));
    // Pushing to an id that is already queued replaces its payload, so only two entries remain.
    queue.push(1, nlohmann::json("replaced"));
    queue.push(4294967295u, Bytes{9});
    EXPECT_EQ(queue.size(), 2u);

    auto one = queue.take(1);
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(std::get<nlohmann::json>(*one), "replaced");
    EXPECT_FALSE(queue.take(1).has_value());
    EXPECT_FALSE(queue.take(2).has_value());
    // The largest 32-bit value is a valid channel id.
    auto last = queue.take(4294967295u);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(std::get<Bytes>(*last), Bytes{9});
    EXPECT_EQ(queue.size(), 0u);
}

TEST(ChannelGroup, FetchNamesItsChannelInAHeader) {
    struct Row {
        const char* name;
        std::optional<std::string> header;
        const char* answer; // error text; nullptr: the payload
    };
    // A missing, empty, non-numeric, negative or out-of-range header all give the same error. A
    // valid id with nothing queued gives "data not found".
    const Row rows[] = {
        {"queued channel", "3", nullptr},
        {"missing header", std::nullopt, "missing channel id header"},
        {"empty header", "", "missing channel id header"},
        {"not a number", "three", "missing channel id header"},
        {"negative", "-3", "missing channel id header"},
        {"above u32", "4294967299", "missing channel id header"},
        {"nothing queued", "4", "data not found"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto queue = std::make_shared<ChannelPayloadQueue>();
        queue->push(3, nlohmann::json{{"x", 1}});
        ChannelGroup group(queue);
        EXPECT_EQ(group.identifier(), "__channel__");

        Captured captured;
        Invocation invocation;
        // Mixed case again, which shows that the header lookup ignores case.
        if (row.header)
            invocation.headers.append("Shell-Channel-Id", *row.header);
        invocation.reply = capturing_reply(captured);
        ASSERT_TRUE(group.handle("fetch", std::move(invocation)));
        ASSERT_EQ(captured.calls, 1);
        if (row.answer) {
            EXPECT_TRUE(captured.response.is_error());
            EXPECT_EQ(captured.response.value, row.answer);
            // A failed fetch leaves the queued payload where it is.
            EXPECT_EQ(queue->size(), 1u);
        } else {
            EXPECT_EQ(captured.response.kind, CommandResponse::Kind::Json);
            EXPECT_EQ(captured.response.value, (nlohmann::json{{"x", 1}}));
            EXPECT_EQ(queue->size(), 0u);
        }
    }

    ChannelGroup group(std::make_shared<ChannelPayloadQueue>());
    Captured untouched;
    Invocation other;
    other.reply = capturing_reply(untouched);
    // Only "fetch" is handled. handle takes Invocation&&, so std::move here only casts, and other
    // keeps its reply unless the group moves from it.
    EXPECT_FALSE(group.handle("push", std::move(other)));
    EXPECT_TRUE(other.reply.pending()); // NOLINT(bugprone-use-after-move): a refusing group leaves it alone
}

// A group whose initialisation can fail, and which records what it sees.
class RecordingGroup : public CommandGroup {
public:
    RecordingGroup(std::string id, bool fail, std::vector<std::string>& log)
        : m_id(std::move(id)), m_fail(fail), m_log(log) {}
    std::string_view identifier() const override { return m_id; }
    base::Result<void> initialize(const nlohmann::json& settings) override {
        // The log shows what the store passed as settings. Every group in this test sees null.
        m_log.push_back("init " + m_id + " " + settings.dump());
        if (m_fail)
            return base::Error{"test", "no luck"};
        return {};
    }
    std::optional<std::string> page_script() const override {
        // "quiet" offers no page script, so page_scripts must skip it.
        if (m_id == "quiet")
            return std::nullopt;
        return "/* " + m_id + " */";
    }
    bool handle(std::string_view, Invocation&&) override { return false; }
    void on_event(const RunEvent& event) override {
        m_log.push_back("event " + m_id + " " + std::to_string(static_cast<int>(event.kind)));
    }

private:
    std::string m_id;
    bool m_fail;
    std::vector<std::string>& m_log;
};

TEST(CommandGroupStore, RegistersInOrderAndKeepsFailuresOut) {
    std::vector<std::string> log;
    CommandGroupStore store;
    ASSERT_TRUE(store.register_group(std::make_shared<RecordingGroup>("path", false, log)).ok());
    // The failed group's initialize still runs and is logged, but the group is not stored. The
    // error names the quoted id and the cause.
    const auto failed = store.register_group(std::make_shared<RecordingGroup>("event", true, log));
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.error().message.find("\"event\""), std::string::npos) << failed.error().message;
    EXPECT_NE(failed.error().message.find("no luck"), std::string::npos) << failed.error().message;
    ASSERT_TRUE(store.register_group(std::make_shared<RecordingGroup>("quiet", false, log)).ok());
    ASSERT_TRUE(store.register_group(std::make_shared<RecordingGroup>("window", false, log)).ok());
    // A null group is rejected.
    EXPECT_FALSE(store.register_group(nullptr).ok());

    EXPECT_EQ(store.find("event"), nullptr);
    ASSERT_NE(store.find("window"), nullptr);
    EXPECT_EQ(store.find("window")->identifier(), "window");
    // Lookup by id is case-sensitive.
    EXPECT_EQ(store.find("Window"), nullptr);
    ASSERT_EQ(store.groups().size(), 3u);
    // Scripts follow registration order and leave out groups that returned nullopt.
    EXPECT_EQ(store.page_scripts(), (std::vector<std::string>{"/* path */", "/* window */"}));

    RunEvent exit;
    exit.kind = RunEvent::Kind::Exit;
    store.dispatch_event(exit);
    // Each stored group gets the event in registration order. The group that failed to initialise
    // gets none.
    EXPECT_EQ(log, (std::vector<std::string>{"init path null", "init event null", "init quiet null",
                                             "init window null", "event path 3", "event quiet 3",
                                             "event window 3"}));
}

TEST(BridgeKey, IsTwentyZ85CharactersOfSixteenBytes) {
    // The Z85 reference vector 86 4F D2 6F B5 59 F7 5B is "HelloWorld".
    const EntropySource hello = [](std::span<std::uint8_t> bytes) -> base::Result<void> {
        const std::uint8_t vector[] = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
        // make_bridge_key has to request exactly 16 bytes, or this source fails.
        if (bytes.size() != 16)
            return base::Error{"test", "expected 16 bytes"};
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = vector[i % 8];
        return {};
    };
    auto fixed = make_bridge_key(hello);
    ASSERT_TRUE(fixed.ok()) << fixed.error().message;
    // 16 bytes encode to 20 characters, five for each four bytes.
    EXPECT_EQ(*fixed, "HelloWorldHelloWorld");

    // An entropy failure comes back as an error, not as a key.
    EXPECT_FALSE(make_bridge_key(failing_source()).ok());

    // The 85 characters a key may contain.
    const std::string alphabet =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
    auto first = make_bridge_key();
    auto second = make_bridge_key();
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(second.ok());
    for (const std::string& key : {*first, *second}) {
        EXPECT_EQ(key.size(), BridgeKeyLength);
        EXPECT_EQ(key.find_first_not_of(alphabet), std::string::npos) << key;
    }
    // Two keys drawn from the default source should differ.
    EXPECT_NE(*first, *second);
}

} // namespace
} // namespace tavrin::bridge

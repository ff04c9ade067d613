// Releasing a JSON value empties every container in it, however it nests,
// and leaves scalars and raw bytes as they were.

#include "bridge/json_release.hpp"

#include <gtest/gtest.h>

namespace tavrin::bridge {
namespace {

// One input to release_json and the value it must be equal to afterwards.
struct ReleaseCase {
    const char* name;
    nlohmann::json value;
    nlohmann::json expected;
};

TEST(JsonRelease, EmptiesContainersAndKeepsScalars) {
    nlohmann::json deep = nlohmann::json::array();
    nlohmann::json* inner = &deep;
    // deep starts as one array and each of the 511 pushes adds a level, which makes 512 nested
    // arrays with 7 at the bottom.
    for (int level = 0; level < 511; ++level) {
        inner->push_back(nlohmann::json::array());
        inner = &inner->back();
    }
    inner->push_back(7);
    nlohmann::json wide = nlohmann::json::array();
    // A flat array of 100000 small integers, which must also end up empty.
    for (int i = 0; i < 100000; ++i)
        wide.push_back(i & 255);

    const ReleaseCase cases[] = {
        {"number", 5, 5},
        {"string", "text", "text"},
        {"null", nullptr, nullptr},
        {"flat array", wide, nlohmann::json::array()},
        {"object of mixed values",
         {{"a", 1}, {"b", {1, {2, {3}}}}, {"c", {{"d", {{"e", nullptr}}}}}},
         nlohmann::json::object()},
        {"array of objects", nlohmann::json::parse(R"([{"x": [1, 2]}, {"y": {}}, 3])"),
         nlohmann::json::array()},
        {"512 levels", deep, nlohmann::json::array()},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Copied because the cases are const and release_json changes its argument in place.
        nlohmann::json value = row.value;
        release_json(value);
        // A released container keeps its type: objects become {} and arrays become [].
        EXPECT_EQ(value, row.expected);
    }
}

TEST(JsonRelease, ArgumentsOfRawBytesAreLeftAlone) {
    Arguments bytes = Bytes{1, 2, 3};
    // Raw byte arguments are left as they were, while JSON arguments are emptied like
    // release_json.
    release_arguments(bytes);
    EXPECT_EQ(std::get<Bytes>(bytes), (Bytes{1, 2, 3}));

    Arguments json = nlohmann::json{{"bytes", {1, 2, 3}}};
    release_arguments(json);
    EXPECT_EQ(std::get<nlohmann::json>(json), nlohmann::json::object());
}

} // namespace
} // namespace tavrin::bridge

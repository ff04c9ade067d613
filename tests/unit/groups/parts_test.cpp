// Path texts with "/" semantics, the directories pages can ask for, menu
// accelerators and PNG decoding: tables with hostile rows.

#include "bridge/groups/accelerator.hpp"
#include "bridge/groups/path_group.hpp"
#include "bridge/groups/path_text.hpp"
#include "bridge/groups/png_decode.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace tavrin::bridge::groups {
namespace {

// One row per input path, holding the expected result of each of the four path_text functions.
struct PathRow {
    const char* input;
    const char* normalized;
    const char* dirname;
    const char* basename;
    const char* extname;
};

// Worked row: "a//b/./c/.." normalizes to "a/b", because "//" collapses, "." drops and ".."
// cancels "c". Dirname and basename work on the raw text, giving "a//b/./c" and "..". Extname
// takes only the last dot, so "x.tar.gz" gives ".gz", while a leading dot (".bashrc") or a
// trailing one ("file.") gives none.
TEST(PathText, OnePathAtATime) {
    const PathRow rows[] = {
        // input             normalize      dirname   basename     extname
        {"", ".", ".", "", ""},
        {"/", "/", "/", "", ""},
        {"//", "/", "/", "", ""},
        {"a", "a", ".", "a", ""},
        {"/a/b/c", "/a/b/c", "/a/b", "c", ""},
        {"/a/b/", "/a/b/", "/a", "b", ""},
        {"a//b/./c/..", "a/b", "a//b/./c", "..", ""},
        {"../../a", "../../a", "../..", "a", ""},
        {"/../../a", "/a", "/../..", "a", ""},
        {"a/..", ".", "a", "..", ""},
        {"a/../", "./", "a", "..", ""},
        {"./x.tar.gz", "x.tar.gz", ".", "x.tar.gz", ".gz"},
        {"/home/.bashrc", "/home/.bashrc", "/home", ".bashrc", ""},
        {"file.", "file.", ".", "file.", ""},
        {"..", "..", ".", "..", ""},
        {"/a/b.c/d", "/a/b.c/d", "/a/b.c", "d", ""},
        {"name with space.txt", "name with space.txt", ".", "name with space.txt", ".txt"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(path_text::normalize(row.input), row.normalized);
        EXPECT_EQ(path_text::dirname(row.input), row.dirname);
        EXPECT_EQ(path_text::basename(row.input), row.basename);
        EXPECT_EQ(path_text::extname(row.input), row.extname);
        // is_absolute is checked against a plain leading "/" test on the raw input.
        EXPECT_EQ(path_text::is_absolute(row.input), std::string_view(row.input).starts_with("/"));
    }
}

struct ListRow {
    std::vector<std::string> segments;
    const char* joined;
    const char* resolved; // against "/base/dir"
};

// join drops empty segments and normalizes, so {"", ""} gives ".". In resolve an absolute segment
// restarts the result: {"a", "/abs", "x"} resolves to "/abs/x" while join keeps "a/abs/x". A ".."
// past the root stays at "/", so four ".." from "/base/dir" give "/".
TEST(PathText, JoinAndResolve) {
    const ListRow rows[] = {
        {{}, ".", "/base/dir"},
        {{"", ""}, ".", "/base/dir"},
        {{"a", "b"}, "a/b", "/base/dir/a/b"},
        {{"a/", "/b/"}, "a/b/", "/b"},
        {{"/a", "b", "../c"}, "/a/c", "/a/c"},
        {{"a", "/abs", "x"}, "a/abs/x", "/abs/x"},
        {{"..", "..", "..", ".."}, "../../../..", "/"},
        {{"/", ".."}, "/", "/"},
        {{"a", "", "b"}, "a/b", "/base/dir/a/b"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.segments));
        EXPECT_EQ(path_text::join(row.segments), row.joined);
        EXPECT_EQ(path_text::resolve(row.segments, "/base/dir"), row.resolved);
    }
}

// The suffix is cut only when it matches and something is left. ".txt" minus ".txt" would leave
// nothing, so the name stays. The trailing "/" is ignored first, so "b.txt/" minus "txt" gives
// "b.".
TEST(PathText, BasenameCutsAGivenExtensionOnlyWhenSomethingRemains) {
    EXPECT_EQ(path_text::basename("/a/b.txt", ".txt"), "b");
    EXPECT_EQ(path_text::basename("/a/.txt", ".txt"), ".txt");
    EXPECT_EQ(path_text::basename("/a/b.txt", ".png"), "b.txt");
    EXPECT_EQ(path_text::basename("/a/b.txt/", "txt"), "b.");
}

// Names are case-sensitive ("AppData" is unknown), and unknown or empty names give nullopt. The
// app* names append the identifier, appLog adds "logs" after it, and "temp" ignores the home and
// gives "/tmp".
TEST(Directories, AppDirectoriesAreTheIdentifierUnderTheUsualPlaces) {
    struct Row {
        const char* name;
        const char* home;
        const char* expected; // nullptr: unknown
    };
    const Row rows[] = {
        {"appConfig", "/h", "/h/.config/id.x.desktop"},
        {"appData", "/h", "/h/.local/share/id.x.desktop"},
        {"appLocalData", "/h", "/h/.local/share/id.x.desktop"},
        {"appCache", "/h", "/h/.cache/id.x.desktop"},
        {"appLog", "/h", "/h/.local/state/id.x.desktop/logs"},
        {"home", "/h", "/h"},
        {"desktop", "/h", "/h/Desktop"},
        {"document", "/h", "/h/Documents"},
        {"download", "/h", "/h/Downloads"},
        {"picture", "/h", "/h/Pictures"},
        {"audio", "/h", "/h/Music"},
        {"video", "/h", "/h/Videos"},
        {"temp", "/h", "/tmp"},
        // A home at the root does not double the slash.
        {"config", "/", "/.config"},
        {"home", "/", "/"},
        {"runtime", "/h", nullptr},
        {"AppData", "/h", nullptr},
        {"", "/h", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " in " + row.home);
        // The identifier "id.x.desktop" is what the app* rows expect to see appended.
        const auto found = resolve_directory(row.name, row.home, "id.x.desktop");
        if (row.expected)
            EXPECT_EQ(found, std::optional<std::string>(row.expected));
        else
            EXPECT_EQ(found, std::nullopt);
    }
}

// Modifiers come first, joined by "+", and one key comes last, lowercased in the result.
// "CmdOrCtrl", "commandorcontrol" and "Super" give kCommand, while "Alt" and "Option" give
// kOption. An empty part, "F1", an unknown modifier or a non-ASCII key is refused.
TEST(Accelerator, ModifiersAndOneKey) {
    struct Row {
        const char* text;
        char key; // 0: refused
        std::uint32_t modifiers;
    };
    const Row rows[] = {
        {"CmdOrCtrl+S", 's', menu::kCommand},
        {"commandorcontrol+shift+z", 'z', menu::kCommand | menu::kShift},
        {"Ctrl+Alt+1", '1', menu::kControl | menu::kOption},
        {"Option+Super+Q", 'q', menu::kOption | menu::kCommand},
        {"K", 'k', 0},
        {"", 0, 0},
        {"Ctrl+", 0, 0},
        {"+A", 0, 0},
        {"Ctrl++", 0, 0},
        {"Ctrl+F1", 0, 0},
        {"Hyper+A", 0, 0},
        {"Ctrl+é", 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const auto parsed = parse_accelerator(row.text);
        // A key of 0 marks a row that must fail, so only the failure is checked there.
        if (!row.key) {
            EXPECT_FALSE(parsed.ok());
            continue;
        }
        ASSERT_TRUE(parsed.ok()) << parsed.error().message;
        EXPECT_EQ(parsed.value().key, row.key);
        EXPECT_EQ(parsed.value().modifiers, row.modifiers);
    }
}

// If the file cannot be opened the stream yields nothing and the vector is empty, which the
// ASSERT_GT in the test catches.
std::vector<std::uint8_t> icon_bytes() {
    std::ifstream in(std::string(TAVRIN_SOURCE_DIR) + "/resources/icons/32x32.png", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The real icon must decode to 32 by 32 RGBA, which is 4096 bytes. After that, each damaged
// variant must be refused.
TEST(Png, DecodesTheIconAndRefusesDamage) {
    const auto good = icon_bytes();
    ASSERT_GT(good.size(), 64u);
    const auto decoded = decode_png(good);
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    EXPECT_EQ(decoded.value().width, 32u);
    EXPECT_EQ(decoded.value().height, 32u);
    EXPECT_EQ(decoded.value().rgba.size(), 4096u);

    struct Row {
        const char* scenario;
        std::vector<std::uint8_t> bytes;
    };
    auto truncated = good;
    // Halving keeps the signature but loses the rest of the data.
    truncated.resize(good.size() / 2);
    auto corrupted = good;
    // Flipping every seventh byte from offset 40 on leaves the first 40 bytes untouched, so the
    // damage lies past the signature and the start.
    for (std::size_t i = 40; i < corrupted.size(); i += 7)
        corrupted[i] ^= 0x5a;
    // A header claiming 100000 by 100000 pixels: refused before any allocation.
    std::vector<std::uint8_t> huge = {0x89, 'P', 'N',  'G',  '\r', '\n', 0x1a, '\n', 0,    0,
                                      0,    13,  'I',  'H',  'D',  'R',  0,    1,    0x86, 0xa0,
                                      0,    1,   0x86, 0xa0, 8,    6,    0,    0,    0};
    const Row rows[] = {
        {"empty", {}},
        {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}},
        {"signature only", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}},
        {"cut in half", truncated},
        {"bytes flipped", corrupted},
        {"too large", huge},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.scenario);
        // Only refusal is checked here, not which error each case gives.
        EXPECT_FALSE(decode_png(row.bytes).ok());
    }
}

} // namespace
} // namespace tavrin::bridge::groups

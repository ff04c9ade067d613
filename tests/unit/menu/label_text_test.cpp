// How stored menu texts become shown texts.

#include "menu/label_text.hpp"
#include "menu/menu_id.hpp"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace tavrin::menu {
namespace {

TEST(MenuText, MnemonicRule) {
    struct Row {
        const char* stored;
        const char* shown;
    };
    // Ampersands are read left to right: "&&" collapses to one "&", and a single "&" is dropped
    // while the character after it is kept, so "C&lose" shows as "Close".
    const Row rows[] = {
        {"C&lose Window", "Close Window"},
        {"Cu&t", "Cut"},
        {"Select &All", "Select All"},
        {"Tom && Jerry", "Tom & Jerry"},
        {"&&&", "&"}, // "&&" then a lone "&"
        {"&&&&", "&&"},
        {"a&", "a"}, // trailing lone ampersand
        {"&", ""},
        {"", ""},
        {"Plain", "Plain"},
        {"R&&D &Tools", "R&D Tools"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        EXPECT_EQ(apply_mnemonic(row.stored), row.shown);
    }
}

// The name is trimmed of white space at both ends, including U+00A0 given as UTF-8, and is then
// joined to the verb with one space. When nothing is left, the verb stands alone.
TEST(MenuText, LabelsWithTheAppName) {
    struct Row {
        const char* verb;
        const char* app_name;
        const char* label;
    };
    const Row rows[] = {
        {"About", "Tavrin One", "About Tavrin One"},
        {"Hide", "", "Hide"},                             // no reported name: no trailing space
        {"Quit", "  Tavrin One \t", "Quit   Tavrin One"}, // inner space kept, ends trimmed
        {"Quit", "\xC2\xA0", "Quit"},                     // a no-break space is white space too
        {"About", "Caf\xC3\xA9", "About Caf\xC3\xA9"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.app_name);
        EXPECT_EQ(label_with_app_name(row.verb, row.app_name), row.label);
    }
}

// The id sequence continues from wherever other tests left it. Only the form of each id is checked
// (decimal digits, no leading zero) and that none repeats within these 100 draws.
TEST(MenuIds, AreDistinctDecimalNumbers) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        auto id = next_menu_id();
        ASSERT_FALSE(id.empty());
        EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;
        EXPECT_NE(id[0], '0') << id;
        EXPECT_TRUE(seen.insert(id).second) << id;
    }
}

} // namespace
} // namespace tavrin::menu

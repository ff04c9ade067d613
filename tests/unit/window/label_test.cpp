// The label rule of windows and web views.

#include "window/label.hpp"

#include <gtest/gtest.h>

namespace tavrin::window {
namespace {

TEST(Label, Rule) {
    struct Row {
        const char* label;
        bool valid;
    };
    const Row rows[] = {
        {"main", true},
        {"Main-2/b:c_d", true},
        {"", true},                         // nothing breaks the rule
        {"fen\xC3\xAAtre", true},           // é: a letter
        {"\xE7\xAA\x97\xE5\x8F\xA3", true}, // 窗口
        {"\xD9\xA3", true},                 // Arabic-Indic digit three
        {"okno\xD0\x96", true},             // Cyrillic Zhe
        {"main window", false},             // space
        {"main.1", false},
        {"a\\b", false},
        {"tab\t", false},
        {"\xE2\x80\x94", false},     // em dash: punctuation
        {"\xF0\x9F\x98\x80", false}, // emoji
        {"\xC3", false},             // truncated sequence
        {"\xC0\xAF", false},         // overlong "/"
        {"\xED\xA0\x80", false},     // UTF-16 surrogate
        {"\xF4\x90\x80\x80", false}, // past U+10FFFF
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(is_valid_label(row.label), row.valid);
    }
}

TEST(Label, AnEmbeddedNulBreaksTheRule) {
    using namespace std::string_view_literals;
    EXPECT_FALSE(is_valid_label("ma\0in"sv));
}

} // namespace
} // namespace tavrin::window

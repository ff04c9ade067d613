// The toolkit-free translations of the GTK backend. A wrong accelerator
// string silently loses a shortcut; a bad scheme name would shadow one the
// engine serves itself.

#include "platform/gtk/accelerator.hpp"
#include "platform/gtk/page_glue.hpp"
#include "platform/menu.hpp"

#include <gtest/gtest.h>

namespace tavrin::platform::gtk {
namespace {

TEST(GtkGlue, AcceleratorFor) {
    struct Row {
        const char* key;
        std::uint64_t mask;
        const char* expected;
    };
    const Row rows[] = {
        // key, modifiers,                          GTK accelerator
        {"q", kModifierCommand, "<Control>q"},
        {"z", kModifierCommand | kModifierShift, "<Shift><Control>z"},
        {"h", kModifierCommand | kModifierOption, "<Control><Alt>h"},
        {"f", kModifierCommand | kModifierControl, "<Control><Super>f"},
        {"W", kModifierCommand, "<Control>w"}, // key equivalents are lower case
        {"1", kModifierCommand, "<Control>1"},
        {"m", 0, "m"},
        {"", kModifierCommand, ""},         // no key, no shortcut
        {"ww", kModifierCommand, ""},       // not one key
        {"<", kModifierCommand, ""},        // would break the accelerator syntax
        {"\xc3\xa9", kModifierCommand, ""}, // non-ASCII
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(accelerator_for(row.key, row.mask), row.expected);
    }
}

TEST(GtkGlue, MenuLabelKeepsUnderscoresLiteral) {
    struct Row {
        const char* title;
        const char* expected;
    };
    const Row rows[] = {
        {"Close Window", "Close Window"},
        {"Tavrin_One", "Tavrin__One"},
        {"__", "____"},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        EXPECT_EQ(menu_label_for(row.title), row.expected);
    }
}

TEST(GtkGlue, RegistrableSchemes) {
    struct Row {
        const char* scheme;
        bool ok;
    };
    const Row rows[] = {
        {"shell", true}, {"ipc", true},    {"my-app+x.1", true}, {"", false},      {"1ipc", false},
        {"IPC", false},  {"ip c", false},  {"ipc:", false},      {"https", false}, {"http", false},
        {"file", false}, {"about", false}, {"data", false},      {"blob", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scheme);
        EXPECT_EQ(is_registrable_scheme(row.scheme), row.ok);
    }
}

TEST(GtkGlue, RelayScriptsQuoteTheHandlerName) {
    // A name is always a JS string literal, never code.
    const std::string hostile = "a\"];alert(1);//\\";
    for (const std::string& script : {page_world_shim(hostile), relay_world_script(hostile)}) {
        EXPECT_NE(script.find(R"("a\"];alert(1);//\\")"), std::string::npos) << script;
        EXPECT_EQ(script.find("@NAME@"), std::string::npos);
        EXPECT_EQ(script.find("@READY@"), std::string::npos);
    }
}

} // namespace
} // namespace tavrin::platform::gtk

/*
 * Checks the page scripts that are compiled into the program against their source files and checks
 * how they are rendered. The embedded constants are compared byte for byte with the files under
 * TAVRIN_SOURCE_DIR. The offline banner is pinned by its size, some fragments of its text and the
 * order of its listeners. The bridge transport and metadata renderers are checked for how they
 * write string literals and for their errors. render_bridge_scripts is checked for the order it
 * returns the scripts in, and command_group_script for which group names it looks up.
 */
#include "webview/scripts/page_scripts.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <string_view>

namespace tavrin::webview {
namespace {

// Reads in binary mode so line endings are not translated. A missing file yields an empty string,
// which the caller's ASSERT_FALSE then reports.
std::string read_source(std::string_view name) {
    std::ifstream in(std::string(TAVRIN_SOURCE_DIR) + "/webview/scripts/" + std::string(name),
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Restarts one byte past each hit, so overlapping matches are counted; for example, count("aaa",
// "aa") is 2.
std::size_t count(std::string_view text, std::string_view needle) {
    std::size_t n = 0;
    for (auto at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1)) {
        ++n;
    }
    return n;
}

struct EmbeddedCase {
    std::string_view file;
    std::string_view embedded;
};

// The build copies each file into a raw string literal; a lost trailing
// newline, a mangled ';' or '\' would show here.
TEST(PageScripts, EmbeddedTextIsTheFileByteForByte) {
    const EmbeddedCase cases[] = {
        {"ipc_entry.js", IpcEntryScript},
        {"shell_marker.js", ShellMarkerScript},
        {"bridge_transport.js", BridgeTransportTemplate},
        {"metadata.js", MetadataTemplate},
        {"bridge_core.js", BridgeCoreScript},
        {"group_path.js", PathGroupScript},
        {"group_event.js", EventGroupScript},
        {"group_window.js", WindowGroupScript},
        {"group_webview.js", WebviewGroupScript},
        {"offline_banner.js", OfflineBannerScript},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file));
        const std::string source = read_source(c.file);
        ASSERT_FALSE(source.empty());
        EXPECT_EQ(c.embedded, source);
    }
}

// The exact length pins the whole text, so any edit to the script has to update this number as
// well.
TEST(OfflineBannerScript, IsTheFixedTextOf978Bytes) {
    EXPECT_EQ(OfflineBannerScript.size(), 978u);
    EXPECT_TRUE(OfflineBannerScript.starts_with("(function () {"));
    EXPECT_TRUE(OfflineBannerScript.ends_with("})();\n"));

    // The three adjacent raw literals in the style entry join into one needle, so the whole style
    // attribute must appear unbroken.
    const std::string_view exact[] = {
        R"("tavrin-offline-banner")",
        R"("You are offline. Tavrin One will reconnect when your connection returns.")",
        R"(setAttribute("style", "position:fixed;left:0;right:0;bottom:0;z-index:2147483647;)"
        R"(background:#8F6F31;color:#FBF8F3;font:600 13px system-ui,-apple-system,sans-serif;)"
        R"(text-align:center;padding:9px 14px;box-shadow:0 -2px 10px rgba(0,0,0,.25);"))",
        R"(createElement("div"))",
        "document.body.appendChild(",
        "parentNode.removeChild(",
    };
    for (const auto text : exact) {
        SCOPED_TRACE(std::string(text));
        EXPECT_NE(OfflineBannerScript.find(text), std::string_view::npos);
    }
    // The three listeners, registered in this order and once each.
    const auto offline = OfflineBannerScript.find(R"(addEventListener("offline")");
    const auto online = OfflineBannerScript.find(R"(addEventListener("online")");
    const auto loaded = OfflineBannerScript.find(R"(addEventListener("DOMContentLoaded")");
    // npos is the largest size_t, so a missing "offline" or "online" listener makes one of the two
    // ordering checks fail.
    ASSERT_NE(loaded, std::string_view::npos);
    EXPECT_LT(offline, online);
    EXPECT_LT(online, loaded);
    // Together with the ordering checks, this rules out a fourth listener or a listener registered
    // twice.
    EXPECT_EQ(count(OfflineBannerScript, "addEventListener("), 3u);
}

TEST(BridgeTransportScript, CarriesTheKeyAsAStringLiteral) {
    const std::string key = "rJ8m<}}b^3y@Pk-g2F[q";
    auto script = render_bridge_transport_script(key);
    ASSERT_TRUE(script.ok()) << script.error().message;
    EXPECT_EQ(script->find("__SHELL_INVOKE_KEY__"), std::string::npos);
    EXPECT_NE(script->find(R"(var invokeKey = "rJ8m\u003c}}b^3y@Pk-g2F[q";)"), std::string::npos);
    // Everything else is the template as written.
    EXPECT_EQ(script->size(), BridgeTransportTemplate.size() -
                                  std::string_view("__SHELL_INVOKE_KEY__").size() +
                                  std::string_view(R"("rJ8m\u003c}}b^3y@Pk-g2F[q")").size());
}

TEST(BridgeTransportScript, RefusesKeysOfTheWrongForm) {
    const std::string_view cases[] = {
        "",
        "rJ8m<}}b^3y@Pk-g2F[",   // 19 characters
        "rJ8m<}}b^3y@Pk-g2F[qq", // 21 characters
        "rJ8m<}}b^3y@Pk-g2F[\"", // a quote is not Z85
        "rJ8m<}}b^3y@Pk-g2F[\\", // nor a backslash
        "rJ8m<}}b^3y@Pk-g2F[ ",  // nor a space
        "rJ8m<}}b^3y@Pk-g2F[~",  // nor a tilde
        "%%%%%%%%%%%%%%%%%%%%",  // Z85 characters, but groups past 32 bits
        "0123456789abcde",       // decodes, but to 12 bytes
    };
    // Each kind of wrong key, whatever its cause, gives the same single message.
    for (const auto key : cases) {
        SCOPED_TRACE(std::string(key));
        auto script = render_bridge_transport_script(key);
        ASSERT_FALSE(script.ok());
        EXPECT_EQ(script.error().message, "Page scripts: the bridge key must be 20 Z85 characters");
    }
}

struct MetadataCase {
    std::string_view window_label;
    std::string_view webview_label;
    std::string_view window_literal;
    std::string_view webview_literal;
};

TEST(MetadataScript, WritesBothLabelsAsStringLiterals) {
    const MetadataCase cases[] = {
        {"main", "main", R"("main")", R"("main")"},
        {"settings/panel:2", "side_view-1", R"("settings/panel:2")", R"("side_view-1")"},
        {"fen\xC3\xAAtre", "\xE7\xAA\x97", "\"fen\xC3\xAAtre\"", "\"\xE7\xAA\x97\""},
        // Labels are checked elsewhere; whatever arrives here still cannot
        // break out of the literal.
        {"a\"}); alert(1); ({\"", "b\\", R"("a\"}); alert(1); ({\"")", R"("b\\")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.window_label));
        auto script = render_metadata_script(c.window_label, c.webview_label);
        ASSERT_TRUE(script.ok()) << script.error().message;
        EXPECT_NE(script->find("currentWindow: { label: " + std::string(c.window_literal) + " }"),
                  std::string::npos);
        EXPECT_NE(script->find("currentWebview: { label: " + std::string(c.webview_literal) + " }"),
                  std::string::npos);
        // This passes when the first "__SHELL_" is where "__SHELL_INTERNALS__" begins, or when
        // neither occurs. So a leftover placeholder placed before it fails the check.
        EXPECT_EQ(script->find("__SHELL_"), script->find("__SHELL_INTERNALS__"));
    }
}

TEST(MetadataScript, RefusesEmptyOrBrokenLabels) {
    struct Case {
        std::string_view window_label;
        std::string_view webview_label;
        std::string_view message;
    };
    const Case cases[] = {
        {"", "main", "Page scripts: the window label is empty"},
        {"main", "", "Page scripts: the web view label is empty"},
        {"ma\xFFin", "main", "Page scripts: the window label is not valid UTF-8"},
        {"main", "\xC0\x80", "Page scripts: the web view label is not valid UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.message));
        // The message names the label that was refused, and an empty window label is reported even
        // when the web view label is fine.
        auto script = render_metadata_script(c.window_label, c.webview_label);
        ASSERT_FALSE(script.ok());
        EXPECT_EQ(script.error().message, c.message);
    }
}

TEST(BridgeScripts, ComeRenderedInInjectionOrder) {
    auto scripts = render_bridge_scripts("rJ8m<}}b^3y@Pk-g2F[q", "main", "main");
    ASSERT_TRUE(scripts.ok()) << scripts.error().message;
    ASSERT_EQ(scripts->size(), 5u);
    EXPECT_EQ((*scripts)[0], IpcEntryScript);
    EXPECT_EQ((*scripts)[1], ShellMarkerScript);
    // Rendering the pieces on their own must give the same text as the combined call. These calls
    // are assumed to succeed, since the same inputs succeeded above.
    EXPECT_EQ((*scripts)[2], *render_bridge_transport_script("rJ8m<}}b^3y@Pk-g2F[q"));
    EXPECT_EQ((*scripts)[3], *render_metadata_script("main", "main"));
    EXPECT_EQ((*scripts)[4], BridgeCoreScript);

    // An error in any one piece makes the whole call fail.
    EXPECT_FALSE(render_bridge_scripts("short", "main", "main").ok());
    EXPECT_FALSE(render_bridge_scripts("rJ8m<}}b^3y@Pk-g2F[q", "", "main").ok());
}

TEST(CommandGroupScript, OnlyTheFourGroupsWithAPageSideHaveOne) {
    struct Case {
        std::string_view group;
        std::string_view script; // empty: none
    };
    const Case cases[] = {
        {"path", PathGroupScript},
        {"event", EventGroupScript},
        {"window", WindowGroupScript},
        {"webview", WebviewGroupScript},
        {"menu", {}},
        {"app", {}},
        {"resources", {}},
        {"image", {}},
        {"Path", {}},
        {"", {}},
        {"__channel__", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.group));
        const auto script = command_group_script(c.group);
        if (c.script.empty()) {
            EXPECT_FALSE(script.has_value());
        } else {
            ASSERT_TRUE(script.has_value());
            // Comparing data() pointers checks that the result views the embedded constant itself
            // and is not a copy. The "Path" case shows that the lookup is case-sensitive.
            EXPECT_EQ(script->data(), c.script.data());
        }
    }
}

} // namespace
} // namespace tavrin::webview

// The packaging metadata generated from the build settings: the desktop entry,
// the AppStream metainfo and the macOS bundle must name the same product, the
// same identifier and the same version as the program itself.

#include "config/build_constants.hpp"
#include "metadata_readers.hpp"
#include "xml_reader.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>

namespace tavrin::packaging {
namespace {

namespace fs = std::filesystem;

// A failed open records a test failure but returns an empty string, so the caller goes on and
// fails on the content instead of stopping here.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot open " << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Used to build an over-deep chain of elements for the nesting row.
std::string repeated(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// std::string copies of the build constants, so that rows can concatenate them, as in kIdentifier
// + ".desktop".
const std::string kIdentifier(config::kIdentifier);
const std::string kProductName(config::kProductName);
const std::string kVersion(config::kVersionText);

TEST(DesktopEntry, IsNamedAfterTheIdentifier) {
    // Only the file name of the generated entry's path is compared.
    EXPECT_EQ(fs::path(TAVRIN_DESKTOP_ENTRY).filename(), kIdentifier + ".desktop");
}

TEST(DesktopEntry, DescribesTheProgramUnderItsIdentifier) {
    // The reader keeps only the [Desktop Entry] keys, so the rows check the main group alone.
    auto entry = read_desktop_entry(read_file(TAVRIN_DESKTOP_ENTRY));
    ASSERT_TRUE(entry.ok()) << entry.error().render();

    struct Row {
        const char* key;
        std::string value;
    };
    const Row rows[] = {
        {"Type", "Application"},
        // The name the menu's About, Hide and Quit labels carry on Linux.
        {"Name", kProductName},
        // Looked up in PATH, so the entry works under any install prefix.
        {"Exec", TAVRIN_EXECUTABLE_NAME},
        {"TryExec", TAVRIN_EXECUTABLE_NAME},
        {"Icon", kIdentifier},
        {"Terminal", "false"},
        {"Categories", "Office;"},
        // The GtkApplication id and program class are the identifier.
        {"StartupNotify", "true"},
        {"StartupWMClass", kIdentifier},
    };
    // Each row is looked up on its own, so extra keys in the entry do not fail this test, unlike
    // the Info.plist check, which also compares the count.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        auto found = entry->find(row.key);
        ASSERT_NE(found, entry->end());
        EXPECT_EQ(found->second, row.value);
    }
}

TEST(Metainfo, NamesTheSameProductIdentifierAndVersion) {
    EXPECT_EQ(fs::path(TAVRIN_METAINFO).filename(), kIdentifier + ".metainfo.xml");
    // The root element must be <component type="desktop-application">.
    auto component = parse_xml(read_file(TAVRIN_METAINFO));
    ASSERT_TRUE(component.ok()) << component.error().render();
    EXPECT_EQ(component->name, "component");
    EXPECT_EQ(component->attribute("type"), "desktop-application");

    // Follows first_child by name from the root along path and returns the last element's text. A
    // missing step returns "<missing name>", which the row's comparison then shows, instead of
    // dereferencing null.
    auto text_of = [&](std::initializer_list<std::string_view> path) -> std::string {
        const XmlElement* at = &*component;
        for (auto step : path) {
            at = at->first_child(step);
            if (at == nullptr) {
                return "<missing " + std::string(step) + ">";
            }
        }
        return at->text;
    };
    struct Row {
        std::initializer_list<std::string_view> path;
        std::string value;
    };
    const Row rows[] = {
        {{"id"}, kIdentifier},
        {{"name"}, kProductName},
        {{"launchable"}, kIdentifier + ".desktop"},
        {{"provides", "binary"}, TAVRIN_EXECUTABLE_NAME},
        {{"metadata_license"}, "CC0-1.0"},
        {{"project_license"}, "LicenseRef-proprietary"},
        // The package's authors.
        {{"developer_name"}, "Tavrin One"},
    };
    for (const auto& row : rows) {
        // Only the first step names the trace, e.g. "provides" for provides/binary.
        SCOPED_TRACE(*row.path.begin());
        EXPECT_EQ(text_of(row.path), row.value);
    }
    // The ASSERT ensures the next line dereferences a non-null launchable.
    ASSERT_NE(component->first_child("launchable"), nullptr);
    EXPECT_EQ(component->first_child("launchable")->attribute("type"), "desktop-id");

    const XmlElement* releases = component->first_child("releases");
    ASSERT_NE(releases, nullptr);
    // Exactly one <release> must exist, and its version attribute must equal the program's version
    // text.
    auto release = releases->children_named("release");
    ASSERT_EQ(release.size(), 1u);
    EXPECT_EQ(release[0]->attribute("version"), kVersion);
}

TEST(MacosBundle, InfoPlistCarriesTheBuildSettings) {
    // The strict reader refuses any value type other than a string or a flag, so such a value
    // fails the test before any row is checked.
    auto plist = read_plist_dictionary(read_file(fs::path(TAVRIN_BUNDLE_DIR) / "Contents" / "Info.plist"));
    ASSERT_TRUE(plist.ok()) << plist.error().render();

    struct Row {
        const char* key;
        // PlistValue compares the held type as well as the value, so <string>true</string> would
        // not equal the flag true.
        PlistValue value;
    };
    const Row rows[] = {
        {"CFBundleName", kProductName},
        {"CFBundleDisplayName", kProductName},
        {"CFBundleIdentifier", kIdentifier},
        {"CFBundleShortVersionString", kVersion},
        {"CFBundleVersion", kVersion},
        {"CFBundleExecutable", std::string(TAVRIN_EXECUTABLE_NAME)},
        {"CFBundleIconFile", std::string("icon.icns")},
        {"CFBundlePackageType", std::string("APPL")},
        {"CFBundleInfoDictionaryVersion", std::string("6.0")},
        {"NSHighResolutionCapable", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        auto found = plist->find(row.key);
        ASSERT_NE(found, plist->end());
        EXPECT_EQ(found->second, row.value);
    }
    // Nothing beyond the rows: in particular no LSApplicationCategoryType,
    // since the build configures no category.
    EXPECT_EQ(plist->size(), std::size(rows));
    // A direct check that names the key which must stay absent.
    EXPECT_EQ(plist->count("LSApplicationCategoryType"), 0u);
}

TEST(MacosBundle, HoldsOnlyTheMetadataAndTheIcon) {
    const fs::path bundle(TAVRIN_BUNDLE_DIR);
    EXPECT_EQ(bundle.filename(), kProductName + ".app");
    std::set<std::string> found;
    // The iterator lists directories as well as files, which is why Contents, Contents/MacOS and
    // Contents/Resources appear in the expected set; generic_string gives '/' separators on every
    // platform.
    for (const auto& entry : fs::recursive_directory_iterator(bundle)) {
        found.insert(fs::relative(entry.path(), bundle).generic_string());
    }
    // Contents/MacOS is expected to exist and to hold nothing.
    const std::set<std::string> expected = {
        "Contents",           "Contents/Info.plist",          "Contents/MacOS",
        "Contents/Resources", "Contents/Resources/icon.icns",
    };
    EXPECT_EQ(found, expected);
    // The bundled icon must match the source icon byte for byte.
    EXPECT_EQ(read_file(bundle / "Contents/Resources/icon.icns"),
              read_file(fs::path(TAVRIN_SOURCE_DIR) / "resources/icons/icon.icns"));
}

// The readers above must refuse what they cannot read, or the checks would
// pass on a broken file.
TEST(MetadataReaders, RefuseMalformedPropertyLists) {
    // Wraps a body in a valid prologue, root and <dict>, so that each row differs from a good
    // document only in its body.
    auto plist = [](std::string_view body) {
        return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + std::string(body) + "</dict></plist>";
    };
    struct Row {
        const char* what;
        std::string document;
        const char* reason; // part of the error message
    };
    // reason is matched as a substring of the message, so each row names only the distinctive
    // part, e.g. "root is not".
    const Row rows[] = {
        {"key without value", plist("<key>A</key>"), "key A has no value"},
        {"value without key", plist("<string>x</string>"), "<string> where a <key> belongs"},
        {"repeated key", plist("<key>A</key><string>1</string><key>A</key><string>2</string>"),
         "key A appears twice"},
        {"unsupported value", plist("<key>A</key><integer>1</integer>"), "unsupported value <integer>"},
        {"text in a flag", plist("<key>A</key><true>yes</true>"), "unsupported value <true>"},
        {"unknown entity", plist("<key>A</key><string>&nbsp;</string>"), "unknown entity &nbsp;"},
        {"mismatched end tag", plist("<key>A</key><string>x</key>"), "<string> closed by </key>"},
        {"unclosed element", "<plist version=\"1.0\"><dict><key>A</key><string>x</string></dict>",
         "not closed"},
        {"second root", plist("") + "<plist/>", "content after the root"},
        {"wrong root", "<dict/>", "root is not"},
        {"wrong version", "<plist version=\"2.0\"><dict/></plist>", "root is not"},
        {"two dictionaries", "<plist version=\"1.0\"><dict/><dict/></plist>", "exactly one <dict>"},
        {"internal DTD subset", "<!DOCTYPE plist [<!ENTITY x \"y\">]><plist version=\"1.0\"><dict/></plist>",
         "internal subset"},
        {"CDATA section", plist("<key>A</key><string><![CDATA[x]]></string>"), "unsupported markup"},
        {"unquoted attribute", "<plist version=1.0><dict/></plist>", "not quoted"},
        {"repeated attribute", "<plist version=\"1.0\" version=\"1.0\"><dict/></plist>", "repeated"},
        {"surrogate reference", plist("<key>A</key><string>&#xD800;</string>"), "out of range"},
        {"bare ampersand", plist("<key>A</key><string>a & b</string>"), "entity"},
        {"deep nesting", plist(repeated("<a>", 100)), "nested too deeply"},
        {"empty document", "", "no root element"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Several reasons, such as those for entities, CDATA and nesting, come from parse_xml
        // rather than from the dictionary walk, because read_plist_dictionary returns parse errors
        // unchanged.
        auto result = read_plist_dictionary(row.document);
        ASSERT_FALSE(result.ok());
        EXPECT_NE(result.error().message.find(row.reason), std::string::npos) << result.error().render();
    }
}

TEST(MetadataReaders, DecodeEntitiesAndKeepFlags) {
    // A DOCTYPE with an external identifier, a comment, single-quoted attributes, entity
    // references and decimal and hex character references must all be accepted, with the
    // references coming out as UTF-8 bytes.
    auto plist = read_plist_dictionary(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<!-- c -->"
        "<plist version='1.0'><dict><key>A&amp;B</key><string>&lt;&#233;&#x1F600;&gt;"
        "</string><key>F</key><false/><key>T</key><true/></dict></plist>\n");
    ASSERT_TRUE(plist.ok()) << plist.error().render();
    EXPECT_EQ(plist->at("A&B"), PlistValue(std::string("<\xC3\xA9\xF0\x9F\x98\x80>")));
    // The empty elements <false/> and <true/> become bool values.
    EXPECT_EQ(plist->at("F"), PlistValue(false));
    EXPECT_EQ(plist->at("T"), PlistValue(true));
}

TEST(MetadataReaders, DesktopEntryGroupsAndEscapes) {
    struct Row {
        const char* what;
        const char* document;
        bool ok;
        const char* name; // value of Name when ok
    };
    const Row rows[] = {
        {"plain", "[Desktop Entry]\nName=A\n", true, "A"},
        {"escapes", "# c\n[Desktop Entry]\nName = A\\sB\\\\\n", true, "A B\\"},
        {"other group ignored", "[Desktop Entry]\nName=A\n[Desktop Action x]\nName=B\n", true, "A"},
        {"key before group", "Name=A\n[Desktop Entry]\n", false, ""},
        {"other first group", "[Other]\nName=A\n", false, ""},
        {"repeated key", "[Desktop Entry]\nName=A\nName=B\n", false, ""},
        {"line without =", "[Desktop Entry]\nName\n", false, ""},
        {"trailing backslash", "[Desktop Entry]\nName=A\\\n", false, ""},
        {"no group", "", false, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto entry = read_desktop_entry(row.document);
        // Failing rows compare only ok; their messages are not checked here.
        ASSERT_EQ(entry.ok(), row.ok);
        if (row.ok) {
            EXPECT_EQ(entry->at("Name"), row.name);
        }
    }
}

} // namespace
} // namespace tavrin::packaging
